// The anatomy renderer against a plain transcription of its algorithm:
// chunk gains from the bird's responses, per-sample partials faded out as
// they near the cut at 0.45 of the rate, second voice, rattle, breath and
// tremor, all in double precision with library sines.
#include "control/SyllablePlayer.h"
#include "model/anatomy/Bird.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using fenwip::control::PlayerStart;
using fenwip::control::SyllablePlayer;
using fenwip::model::anatomy::Bird;
using fenwip::model::anatomy::Params;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2.0 * kPi;

// One point per millisecond: a log frequency and an amplitude, indexed together.
struct Contour
{
    std::vector<double> logFreq;
    std::vector<float> amp;
};

enum class Shape
{
    rising,
    sweep, // up and down: upper partials leave and re-enter the range below 0.45 of the rate
    high,  // the fundamental and the second voice themselves fade in and out near the cut
};

// Rising climbs from about 2500 Hz, sweep moves between 1200 and 7200 Hz, and high moves between
// 10000 and 21000 Hz; the amplitudes step through seven levels so the gain changes show.
Contour makeContour(int points, Shape shape)
{
    Contour c;
    for (int k = 0; k < points; ++k)
    {
        const double hz = shape == Shape::sweep  ? 4200.0 + 3000.0 * std::sin(0.12 * k)
                          : shape == Shape::high ? 15500.0 + 5500.0 * std::sin(0.1 * k)
                                                 : 2500.0 + 60.0 * k + 300.0 * std::sin(0.4 * k);
        c.logFreq.push_back(std::log(hz));
        c.amp.push_back(0.3f + 0.5f * static_cast<float>(k % 7) / 6.0f);
    }
    return c;
}

// Every phase increment is positive, so only the upper bound has to be wrapped.
void wrap(double& p)
{
    while (p >= kTwoPi)
        p -= kTwoPi;
}

// 1 up to 0.40 of the rate, smoothstep down to 0 at 0.45 of it and beyond.
double fadeNearCut(double hz, double rate)
{
    // Example at 48 kHz: 1 up to 19200 Hz, 0 from 21600 Hz, and at 20400 Hz t is 0.5, which gives
    // 0.5.
    const double t = std::clamp((0.45 * rate - hz) / (0.05 * rate), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Rebuilds, sample by sample in double precision, what renderShaped should write to the left
// channel; duration must equal the player's duration so that the fade-out lands on the same
// samples.
std::vector<double> reference(const Contour& c, const Bird& b, double rate, double pitchFactor, double cents,
                              std::int32_t serial, long long duration)
{
    const int points = static_cast<int>(c.logFreq.size());
    const double ratio = std::exp2(cents / 1200.0);
    const double level = 0.4;
    // Edge fade length: 2.5 ms of samples (120 at 48 kHz), cut to half the duration for short
    // syllables.
    const int fade = static_cast<int>(std::min<long long>(duration / 2, std::llround(rate * 0.0025)));
    const double offsets[] = {0.6, 0.9, 1.2, 1.5, 1.8, 2.1, 2.4, 2.6999999999999997, 2.9999999999999996};
    // Converts sample q into milliseconds and interpolates linearly between contour points, e.g.
    // at 48 kHz q = 72 falls halfway between points 1 and 2; beyond the last segment it holds the
    // final point.
    auto lookup = [&](long long q, double& logF, double& a) {
        const double t = static_cast<double>(q) / rate * 1000.0;
        long long i = static_cast<long long>(t);
        double frac = t - static_cast<double>(i);
        if (i >= points - 1)
        {
            i = points - 2;
            frac = 1.0;
        }
        logF = (1.0 - frac) * c.logFreq[static_cast<std::size_t>(i)] + frac * c.logFreq[static_cast<std::size_t>(i + 1)];
        a = (1.0 - frac) * c.amp[static_cast<std::size_t>(i)] + frac * c.amp[static_cast<std::size_t>(i + 1)];
    };

    std::vector<double> out;
    double gains[10] = {}, steps[10] = {};
    bool set = false;
    double phase = 0, twin = 0, rattle = 0, tremor = 0, y1 = 0, y2 = 0, a1 = 0, a2 = 0, b0 = 0;
    // The noise generator is seeded from the serial, so the breath noise repeats for a given
    // serial.
    std::uint32_t noise = static_cast<std::uint32_t>(serial) * 0x9e3779b1u ^ 0x9e3779b9u;
    const double limit = 0.45 * rate;
    for (long long q = 0; q < duration;)
    {
        // A chunk is at most 64 samples and never crosses a multiple of 256, matching the
        // 256-sample blocks the test renders in.
        const long long chunk = std::min<long long>(64, 256 - q % 256); // chunks restart with each sub-block
        double logF = 0, a = 0;
        lookup(q, logF, a);
        const double f0 = std::exp(logF) * ratio;
        const auto S = b.currentState(f0), R = b.referenceState(f0);
        double target[10];
        // Fundamental gain from the bird's ratio at this chunk's pitch, capped at 8.
        target[0] = std::min(8.0, b.ratio(f0, S, R) * b.harmonicNorm * b.makeupGain);
        for (int k = 2; k <= 10; ++k)
        {
            const double r = b.response(k * f0, S) / b.response(k * f0, R);
            // Each harmonic's gain follows the ratio of the current to the reference response at
            // its own frequency, raised to 1.8, clamped to 0.03..40, weighted, and capped at 1.2.
            target[k - 1] = std::min(1.2, b.harmonicWeight[k - 2] * b.makeupGain * std::clamp(std::pow(r, 1.8), 0.03, 40.0));
        }
        for (int k = 0; k < 10; ++k)
        {
            // The first chunk starts at its targets with no ramp; each later chunk ramps linearly
            // from the current gains so that it reaches the new targets at its last sample.
            steps[k] = set ? (target[k] - gains[k]) / static_cast<double>(chunk) : 0.0;
            if (!set)
                gains[k] = target[k];
        }
        set = true;
        // Breath filter: a two-pole resonator tuned once per chunk to the pitch with pitchFactor
        // applied, with its angle capped.
        const double theta = std::min(kTwoPi * f0 * pitchFactor / rate, 2.827433388230814);
        a1 = -1.95 * std::cos(theta);
        a2 = 0.9506249999999999;
        b0 = 0.02468750000000003;
        // Inner loop runs per sample, and q advances here, not in the outer loop.
        for (long long j = 0; j < chunk && q < duration; ++j, ++q)
        {
            lookup(q, logF, a);
            double f = std::exp(logF) * ratio * pitchFactor;
            tremor += kTwoPi * b.tremorHz / rate;
            wrap(tremor);
            f *= std::exp(std::sin(tremor) * b.tremorDepth);
            phase += kTwoPi * f / rate;
            wrap(phase);
            double z = 0.0;
            // At or above the cut the sample is zero, and the second voice, rattle and noise
            // states are left where they are, so they resume from the same values when the pitch
            // comes back down.
            if (f < limit)
            {
                z = fadeNearCut(f, rate) * gains[0] * std::sin(phase);
                // Stops at the first harmonic at or above the cut; harmonics with near-zero gain
                // are skipped, offsets included.
                for (int k = 2; k <= 10 && k * f < limit; ++k)
                    if (gains[k - 1] > 1e-5)
                        z += fadeNearCut(k * f, rate) * gains[k - 1] * std::sin(k * phase + offsets[k - 2]);
                // The second voice keeps its own phase at twinRatio times the pitch and carries
                // only harmonics 2 to 4.
                twin += kTwoPi * f * b.twinRatio / rate;
                wrap(twin);
                const double ft = f * b.twinRatio;
                if (ft < limit)
                {
                    double v = fadeNearCut(ft, rate) * gains[0] * std::sin(twin);
                    for (int k = 2; k <= 4 && k * ft < limit; ++k)
                        if (gains[k - 1] > 1e-5)
                            v += fadeNearCut(k * ft, rate) * gains[k - 1] * std::sin(k * twin + offsets[k - 2]);
                    // The main voice is lowered by up to 28% as the second voice fades in, and the
                    // second voice is added at 0.6.
                    z = (1.0 - 0.28 * fadeNearCut(ft, rate)) * z + 0.6 * v;
                }
                const double u = b.params.buzz;
                rattle += kTwoPi * b.rattleHz / rate;
                wrap(rattle);
                const double qq = 0.5 + 0.5 * std::cos(rattle);
                // qq runs from 0 to 1 over each rattle cycle; buzz 0 leaves z unchanged, while
                // buzz 1 gives qq cubed × 1.9.
                z *= (u * qq * qq * qq + 1.0 - u) * (1.0 + 0.9 * u);
                const double e = b.params.breath;
                noise = noise * 1664525u + 1013904223u;
                // Maps the 32-bit state to [-1, 1).
                const double x = noise * (1.0 / 2147483648.0) - 1.0;
                const double y = b0 * x - a1 * y1 - a2 * y2;
                y2 = y1;
                y1 = y;
                // Breath 0 leaves z unchanged; otherwise the tone is lowered by 35% × breath and
                // filtered noise plus a little raw noise is added.
                z = z * (1.0 - 0.35 * e) + (7.0 * y + 0.05 * x) * e;
            }
            double w = 1.0;
            // Raised-cosine fade-in over the first fade samples and fade-out over the last ones;
            // the half-sample offset keeps both ends above zero.
            if (q < fade)
                w = 0.5 - 0.5 * std::cos(kPi * (static_cast<double>(q) + 0.5) / fade);
            else if (q >= duration - fade)
                w = 0.5 - 0.5 * std::cos(kPi * (static_cast<double>(duration - q) - 0.5) / fade);
            // The level matches start.level in the test.
            out.push_back(z * a * level * w);
            for (int k = 0; k < 10; ++k)
                gains[k] += steps[k];
        }
    }
    return out;
}

TEST(ShapedPlayer, MatchesAPlainTranscriptionOfItsAlgorithm)
{
    struct Case
    {
        const char* name;
        Params params;
        double rate;
        double pitchFactor;
        Shape shape;
    };
    Params full;
    full.lips = 1.0;
    full.twin_st = 7.0;
    full.tremor = 0.8;
    full.buzz = 0.6;
    full.breath = 0.5;
    full.size = 1.3;
    Params soft;
    soft.lips = -1.0;
    soft.pouch = 2.5;
    soft.beak_mm = 15.0;
    soft.breath = 0.2;
    soft.buzz = 0.01;
    soft.tremor = 0.01;
    soft.twin_st = -12.0;
    Params highTwin = full;
    highTwin.twin_st = 5.0;
    highTwin.size = 1.0;
    // The high cases carry the fundamental itself into the fade and past the cut, at 21600 Hz for
    // 48 kHz and 19845 Hz for 44.1 kHz.
    const Case cases[] = {{"full anatomy", full, 48000.0, 1.0 / 1.3, Shape::rising},
                          {"soft lips, big pouch, 44.1 kHz", soft, 44100.0, 1.0, Shape::rising},
                          {"full anatomy, 96 kHz", full, 96000.0, 0.9, Shape::rising},
                          {"partials leaving and returning", full, 48000.0, 1.0, Shape::sweep},
                          {"partials leaving and returning, soft lips", soft, 44100.0, 1.0, Shape::sweep},
                          {"fundamental and second voice through the fade", highTwin, 48000.0, 1.0, Shape::high},
                          {"fundamental through the fade, 44.1 kHz", soft, 44100.0, 1.0, Shape::high}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bird bird;
        bird.set(c.params);
        // Rising contours run for 90 ms; sweep and high run for 160 ms so their sines cover enough
        // cycles.
        const int points = c.shape == Shape::rising ? 90 : 160;
        const Contour contour = makeContour(points, c.shape);
        SyllablePlayer p;
        p.prepare(c.rate);
        PlayerStart start;
        start.logFreq = contour.logFreq.data();
        start.amp = contour.amp.data();
        start.points = points;
        start.serial = 7;
        start.pitchCents = 150.0;
        start.level = 0.4;
        // With full left pan the right channel has to stay exactly zero and the left one matches
        // the reference with no pan gain.
        start.pan = -1.0f; // all left, gain 1
        p.start(start);
        const auto expected = reference(contour, bird, c.rate, c.pitchFactor, 150.0, 7, p.duration);
        // The extra 256 samples let the last whole block cover the end of the duration.
        std::vector<float> l(expected.size() + 256, 0.0f), r(l.size(), 0.0f);
        for (std::size_t s0 = 0; s0 < l.size(); s0 += 256)
            p.renderShaped(l.data() + s0, r.data() + s0, 256, bird, c.pitchFactor);
        double worst = 0.0, peak = 0.0;
        for (std::size_t q = 0; q < expected.size(); ++q)
        {
            worst = std::max(worst, std::fabs(expected[q] - l[q]));
            peak = std::max(peak, std::fabs(expected[q]));
            ASSERT_EQ(r[q], 0.0f);
        }
        EXPECT_GT(peak, 0.05);
        // The tolerance is scaled to the peak and leaves room for the player's single precision;
        // the peak check above stops a silent output from passing.
        EXPECT_LT(worst, 2e-5 * std::max(1.0, peak));
    }
}

} // namespace
