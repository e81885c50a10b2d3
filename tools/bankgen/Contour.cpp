/*
 * Synthesises one syllable's pitch and amplitude contours from its type, voice, the bank-wide
 * shape knobs and its own jitters, then rounds them as written and measures anchors on the rounded
 * values. renderSyllable builds a cents curve from the shape plus the hop jump and sweep tail, an
 * amplitude tilted by pitch, and hands both to finish, which fills the draft. Anchors go stale
 * after any knob or offset change until the syllable or song is rendered again.
 */
#include "bankgen/Contour.h"

#include "bankgen/RuleAnchors.h"

#include <algorithm>
#include <cmath>

namespace bankgen {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Cubic ease from 0 to 1, flat at both ends; inputs outside [0, 1] clamp, so smoothstep((u - 0.7)
// / 0.3) stays 0 until u reaches 0.7.
double smoothstep(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

bool isSweep(Kind kind)
{
    return kind == Kind::Swipe || kind == Kind::HookedSwipe || kind == Kind::DoubleSwipe;
}

// Falls from +depth/2 at v = 0 to -depth/2 at v = 1; a curve above 1 stays high longer, e.g. depth
// 400, curve 2, v 0.5 gives 400 * (0.5 - 0.25) = 100.
double sweep(double depth, double v, double curve)
{
    return depth * (0.5 - std::pow(std::clamp(v, 0.0, 1.0), curve));
}

// Pitch shape in cents relative to the rendition's base, at point k of n.
double shapeCents(Kind kind, const TypeVoice& voice, const SyllableDraft& s, double curveBias, int k, int n)
{
    // n must be at least 2 or u divides by zero; rateHz * k / 1000 reads k as milliseconds.
    const double u = static_cast<double>(k) / static_cast<double>(n - 1);
    const double depth = voice.depthCents * s.depthScale;
    const double curve = voice.curve * s.curveScale * curveBias;
    const double wobble = std::sin(kTwoPi * (voice.rateHz * k / 1000.0 + s.phase));
    switch (kind)
    {
    case Kind::Swipe:
        return sweep(depth, u, curve) + 0.2 * voice.slopeCents * (u - 0.5);
    case Kind::HookedSwipe:
    {
        const double h = voice.hookAt;
        if (u < h)
        {
            const double rise = 1.0 - u / h;
            return 0.5 * depth - voice.hookCents * rise * rise;
        }
        return sweep(depth, (u - h) / (1.0 - h), curve);
    }
    case Kind::DoubleSwipe:
    {
        // The halves meet through a smoothstep glide over u 0.47 to 0.53, from the first sweep's
        // end at -depth/2 to the second sweep's start at 0.85 * 0.5 + 0.1 = 0.525 of depth.
        const double firstEnd = -0.5 * depth;
        const double secondStart = 0.525 * depth;
        if (u < 0.47)
            return sweep(depth, u / 0.47, curve);
        if (u > 0.53)
            return sweep(0.85 * depth, (u - 0.53) / 0.47, curve) + 0.1 * depth;
        return firstEnd + (secondStart - firstEnd) * smoothstep((u - 0.47) / 0.06);
    }
    case Kind::Peep:
        return voice.slopeCents * (u - 0.5) + 25.0 * std::sin(0.5 * kTwoPi * u);
    case Kind::TwoNote:
    {
        const double first = 0.5 * depth + 20.0 * u;
        const double second = -0.5 * depth - 20.0 * u;
        return first + (second - first) * smoothstep((u - 0.45) / 0.1);
    }
    case Kind::Trill:
        return depth * wobble + voice.slopeCents * (u - 0.5) - 60.0 * u;
    case Kind::Alarm:
        return depth * wobble + 0.5 * voice.slopeCents * (u - 0.5);
    }
    return 0.0;
}

// Amplitude before the overall level: the syllable's body inside a raised
// cosine attack and release, exactly zero at both ends.
double bodyLevel(const TypeRecipe& type, const TypeVoice& voice, const SyllableDraft& s, int k, int n)
{
    const double u = static_cast<double>(k) / static_cast<double>(n - 1);
    const double attack = std::min(voice.attackMs, n / 3.0);
    const double release = std::min(voice.releaseMs, n / 3.0);
    double env = 1.0;
    if (k < attack)
        env = 0.5 * (1.0 - std::cos(0.5 * kTwoPi * k / attack));
    const double fromEnd = static_cast<double>(n - 1 - k);
    if (fromEnd < release)
        env = std::min(env, 0.5 * (1.0 - std::cos(0.5 * kTwoPi * fromEnd / release)));

    const double phase = kTwoPi * (voice.rateHz * k / 1000.0 + s.phase);
    switch (type.kind)
    {
    case Kind::Swipe:
    case Kind::HookedSwipe:
        return env * (1.0 - 0.45 * u);
    case Kind::DoubleSwipe:
        return env * (1.0 - 0.45 * std::fmod(2.0 * u, 1.0)) * (u < 0.5 ? 1.0 : 0.85);
    case Kind::Peep:
        return env;
    case Kind::TwoNote:
        return env * (1.0 - 0.2 * smoothstep((u - 0.45) / 0.1));
    case Kind::Trill:
        return env * (0.75 + 0.25 * std::sin(phase));
    case Kind::Alarm:
        // Gated buzz: smoothstep of 4 sin clamps, so the level sits at 0.15 through each negative
        // half cycle and near 1 for most of the positive one.
        if (type.label == "alarm_grillon")
            return env * (0.15 + 0.85 * smoothstep(4.0 * std::sin(0.5 * phase)));
        return env * (0.55 + 0.45 * std::fabs(std::sin(0.5 * phase)));
    }
    return env;
}

void finish(SyllableDraft& s, const std::vector<double>& cents, std::vector<double> amp, double peak, bool span)
{
    const int n = s.length;
    // The loudest point is scaled to peak, then everything is rounded to 0.0001; an all-zero
    // envelope stays zero.
    const double top = *std::max_element(amp.begin(), amp.end());
    s.fHz.resize(static_cast<std::size_t>(n));
    s.a.resize(static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
    {
        s.fHz[k] = roundTo(centsToHz(cents[k]), 2);
        s.a[k] = top > 0.0 ? roundTo(amp[k] * peak / top, 4) : 0.0;
    }
    s.a.front() = 0.0;
    s.a.back() = 0.0;

    s.hasSpan = span;
    s.spanLo = 0;
    s.spanHi = n;
    if (span)
    {
        // The rule span trims leading and trailing points under a tenth of the peak but always
        // keeps at least one point; without a span it covers all n.
        const double threshold = 0.1 * peak;
        while (s.spanLo < n - 2 && s.a[static_cast<std::size_t>(s.spanLo)] < threshold)
            ++s.spanLo;
        while (s.spanHi > s.spanLo + 1 && s.a[static_cast<std::size_t>(s.spanHi - 1)] < threshold)
            --s.spanHi;
    }
    s.anchors = computeAnchors(s.fHz, s.a, s.spanLo, s.spanHi);

    double step = 0.0;
    for (std::size_t k = 1; k < s.fHz.size(); ++k)
        step = std::max(step, std::fabs(hzToCents(s.fHz[k]) - hzToCents(s.fHz[k - 1])));
    s.maxStepCents = roundTo(step, 1);
}

} // namespace

void renderSyllable(const TypeRecipe& type, const TypeVoice& voice, const ShapeKnobs& knobs,
                    double centreCents, SyllableDraft& s)
{
    const int n = s.length;
    std::vector<double> cents(static_cast<std::size_t>(n));
    std::vector<double> amp(static_cast<std::size_t>(n));
    const double peak = std::pow(10.0, (voice.peakDb + s.levelJitterDb) / 20.0);
    // Only every third syllable of a phrase (index 1, 4, 7, ...) gets a trimmed span, and never an
    // alarm.
    const bool span = type.kind != Kind::Alarm && s.indexInPhrase % 3 == 1;

    const double base = centreCents + voice.baseCents + s.pitchJitter + s.shiftCents;
    // The hop point is clamped to 20 % to 80 % of the syllable, e.g. 0.5 on 101 points gives point
    // 50.
    const int jumpAt = static_cast<int>(std::lround(std::clamp(voice.jumpAt + s.jumpShift, 0.2, 0.8) * (n - 1)));
    for (int k = 0; k < n; ++k)
    {
        const double u = static_cast<double>(k) / static_cast<double>(n - 1);
        double c = base + shapeCents(type.kind, voice, s, knobs.curveBias * s.curveMul, k, n);
        if (type.hop && k >= jumpAt)
            c += voice.jumpCents;
        // Sweeps gain a tail rising over their last 30 % to the full tailCents + tailAdd;
        // calibrateKnobs tunes it to move the landing anchor.
        if (isSweep(type.kind))
            c += (knobs.tailCents + s.tailAdd) * smoothstep((u - 0.7) / 0.3);
        cents[static_cast<std::size_t>(k)] = c;
        amp[static_cast<std::size_t>(k)] = bodyLevel(type, voice, s, k, n);
    }

    // Tilt is taken about the mean pitch: with ampTilt + tiltAdd = 2, a point 600 cents above the
    // mean is scaled by e, about 2.72, one 600 below by about 0.37, which shifts the
    // amplitude-weighted rule anchor.
    double mean = 0.0;
    for (double c : cents)
        mean += c;
    mean /= n;
    for (int k = 0; k < n; ++k)
        amp[static_cast<std::size_t>(k)] *= std::exp((knobs.ampTilt + s.tiltAdd) * (cents[static_cast<std::size_t>(k)] - mean) / 1200.0);

    finish(s, cents, amp, peak, span);
}

void renderSong(const BankRecipe& recipe, double centreCents, SongDraft& song)
{
    for (SyllableDraft& s : song.syllables)
        renderSyllable(recipe.types[static_cast<std::size_t>(s.type)], song.voices[static_cast<std::size_t>(s.type)],
                       song.knobs, centreCents + song.offsetCents, s);
}

} // namespace bankgen
