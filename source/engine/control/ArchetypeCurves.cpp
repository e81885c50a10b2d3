/*
 * Draws the curves of one gesture element on a grid of kCurvePoints points in t from 0 to 1: pitch
 * in cents, amplitude in dB, tone and side. fillArchetypeCurves dispatches on the archetype number
 * to a closed-form shape, to the trill's gated repeats or to the buzz's seeded, smoothed random
 * walk. It then sets tone, side and the extras. Amplitude is left unnormalised here;
 * generateArchetype shifts it afterwards with peakNormAmp.
 */
#include "control/ArchetypeCurves.h"

#include "control/NoteSeed.h"
#include "dsp/Rng.h"

#include <algorithm>
#include <cmath>

namespace fenwip::control {

namespace {

constexpr double kPi = 3.141592653589793;
// Buzz vibrato rate in hertz of real time, and its depth in cents.
constexpr double kBuzzVibratoHz = 18.0;
constexpr double kBuzzVibratoCents = 18.0;

using Curve = std::array<double, kCurvePoints>;

// Grid position of point i: 0 for the first point and 1 for the last, so curves include both ends.
double gridT(int i) noexcept
{
    return static_cast<double>(i) / (kCurvePoints - 1);
}

// Pitch and amplitude from per-point functions of t.
template <typename Pitch>
void fillShaped(GestureCurves& curves, Pitch pitch, double rise, double fall) noexcept
{
    // Each point takes its pitch from the shape and its level from a fadeDb envelope whose rise
    // and fall are fractions of the element.
    for (int i = 0; i < kCurvePoints; ++i)
    {
        const double t = gridT(i);
        curves.pitch[static_cast<std::size_t>(i)] = pitch(t);
        curves.amp[static_cast<std::size_t>(i)] = fadeDb(t, rise, fall);
    }
}

// Window of one trill element's pitch: soft ends over a tenth of its phase.
double trillWindow(double phase) noexcept
{
    // Raised-cosine ramps: phase 0 gives 0, 0.05 gives 0.5, and anything from 0.1 to 0.9 gives 1.
    if (phase < 0.1)
        return 0.5 * (1.0 - std::cos(kPi * phase / 0.1));
    if (phase > 0.9)
        return 0.5 * (1.0 - std::cos(kPi * (1.0 - phase) / 0.1));
    return 1.0;
}

void fillTrill(GestureCurves& curves, const ArchetypeValues& v) noexcept
{
    // Number of trill repeats, at least one: a dur of 400 ms at rate 22 gives round(8.8) = 9.
    const double n = std::max(1.0, std::round(v.dur * v.rate / 1000.0));
    for (int i = 0; i < kCurvePoints; ++i)
    {
        const double t = gridT(i);
        const double scaled = n * t;
        // At t = 1 the fraction of an integer would wrap to 0, so the last point is pinned to the
        // end of the final repeat.
        const double phase = t >= 1.0 ? 1.0 : scaled - std::floor(scaled);
        const double u = v.duty <= 1.0e-9 ? 1.0 : phase / v.duty;
        // Within the first duty fraction of each repeat, the sound fades in and out over a tenth
        // of that on-time; the rest is held at -60 dB. A duty near 0 is treated as u = 1 so it is
        // never divided by.
        const double gate = phase <= v.duty ? fadeDb(u, 0.1, 0.1) : -60.0;
        // Each repeat starts at the excursion and falls linearly toward 0, softened at its edges.
        curves.pitch[static_cast<std::size_t>(i)] = v.excursion * (1.0 - phase) * trillWindow(phase);
        // The gate and an overall envelope add in dB, and the sum is floored at -120 dB.
        curves.amp[static_cast<std::size_t>(i)] = std::max(-120.0, gate + fadeDb(t, 0.05, 0.08));
    }
}

// A smoothed random walk of 64 points from the seed, low-passed at 20 Hz (or
// 0.4 of the grid rate for short buzzes) on the grid's own time base.
Curve buzzWalk(double seconds, std::uint64_t seed) noexcept
{
    // A zero seed is replaced by 1 before salting, so seeds 0 and 1 give the same walk.
    dsp::Rng rng(dsp::mix64((seed == 0 ? 1 : seed) + kRngSeedSalt));
    // Points per second. A 200 ms buzz gives 63 / 0.2 = 315, a 20 Hz cutoff, and r =
    // exp(-2π·20/315) ≈ 0.67. The 0.4 factor only takes over when the grid rate is below 50, that
    // is, for buzzes longer than 1.26 s.
    const double gridRate = (kCurvePoints - 1) / std::max(0.0001, seconds);
    const double r = std::exp(-2.0 * kPi * std::min(0.4 * gridRate, 20.0) / gridRate);
    Curve walk{};
    double sum = 0.0;
    double smoothed = 0.0;
    for (double& y : walk)
    {
        sum += static_cast<double>(rng.gaussian());
        // sum is the raw random walk, and smoothed is a one-pole low-pass of it.
        smoothed = (1.0 - r) * sum + r * smoothed;
        y = smoothed;
    }
    return walk;
}

void fillBuzz(GestureCurves& curves, const ArchetypeValues& v, std::uint64_t seed) noexcept
{
    const double seconds = v.dur / 1000.0;
    const Curve walk = buzzWalk(seconds, seed);
    double peak = 0.0;
    for (double y : walk)
        peak = std::max(peak, std::fabs(y));
    // The walk is scaled so its largest swing equals the wobble. A flat walk or a zero wobble
    // leaves the pitch at exactly 0, with no vibrato either.
    const bool wobbles = peak > 1.0e-12 && v.excursion > 0.0;
    for (int i = 0; i < kCurvePoints; ++i)
    {
        const double t = gridT(i);
        // The phase uses real time, so a 200 ms buzz holds 3.6 vibrato cycles.
        const double vibrato = std::sin(2.0 * kPi * kBuzzVibratoHz * seconds * t);
        const std::size_t k = static_cast<std::size_t>(i);
        curves.pitch[k] = wobbles ? v.excursion * walk[k] / peak + kBuzzVibratoCents * vibrato : 0.0;
        // Tremolo follows the vibrato between gains of 0.55 and 1.0, about -5.2 to 0 dB.
        const double tremolo = 0.55 + 0.45 * (0.5 + 0.5 * vibrato);
        curves.amp[k] = 20.0 * std::log10(std::max(0.001, tremolo)) + fadeDb(t, 0.12, 0.28);
    }
}

// Numbers not listed here, the intro among them, take the default decaying curve. The whistle
// peaks at the excursion at t = 0.5. The upsweep climbs from -excursion to 0, and the downsweep
// falls from 0 to -excursion. The two-voice pitch ignores the excursion.
void fillPitchAndAmp(std::int32_t number, const ArchetypeValues& v, std::uint64_t seed, GestureCurves& c) noexcept
{
    const double depth = v.excursion;
    switch (number)
    {
    case kWhistleArchetype: fillShaped(c, [&](double t) { return 4.0 * depth * t * (1.0 - t); }, 0.10, 0.15); break;
    case kUpsweepArchetype:
        fillShaped(c, [&](double t) { return -depth * (1.0 - sweepShape(t, v.curvature)); }, 0.10, 0.15);
        break;
    case kDownsweepArchetype:
        fillShaped(c, [&](double t) { return -depth * sweepShape(t, v.curvature); }, 0.10, 0.15);
        break;
    case kArchArchetype:
        fillShaped(c, [&](double t) { return depth * std::pow(std::max(0.0, std::sin(kPi * t)), v.sharpness); },
                   0.10, 0.15);
        break;
    case kTrillArchetype: fillTrill(c, v); break;
    case kBuzzArchetype: fillBuzz(c, v, seed); break;
    case kStackArchetype: fillShaped(c, [&](double t) { return depth * t; }, 0.12, 0.28); break;
    case kChipArchetype:
        fillShaped(c, [&](double t) { return depth * std::pow(1.0 - t, v.sharpness); }, 0.05, 0.40);
        break;
    case kTwoVoiceArchetype: fillShaped(c, [](double t) { return -40.0 * t; }, 0.15, 0.40); break;
    case kSwitchSweepArchetype: fillShaped(c, [&](double t) { return -depth * t; }, 0.08, 0.12); break;
    default: fillShaped(c, [&](double t) { return depth * (1.0 - t) * (1.0 - t); }, 0.10, 0.30); break;
    }
}

} // namespace

// A normalised exponential: curvature 2 at t = 0.5 gives (1 − e^−1)/(1 − e^−2) ≈ 0.73. A curvature
// near 0 would give 0/0, so t itself is returned instead.
double sweepShape(double t, double curvature) noexcept
{
    const double k = -curvature;
    const double denominator = 1.0 - std::exp(k);
    const double c = std::clamp(t, 0.0, 1.0);
    if (std::fabs(curvature) < 1.0e-6 || std::fabs(denominator) < 1.0e-18)
        return c;
    return (1.0 - std::exp(k * c)) / denominator;
}

// Tone is constant over the element and never negative. Side is -1 except for the two-voice (0)
// and the opening of the switch sweep, which is 1 while t is below the crossover; a crossover of
// 0.5 marks the first 32 of 64 points. Extras other than the ones set here are left as they were.
void fillArchetypeCurves(std::int32_t number, const ArchetypeValues& values, std::uint64_t seed,
                         GestureInstance& element) noexcept
{
    GestureCurves& curves = element.curves;
    fillPitchAndAmp(number, values, seed, curves);
    curves.tone.fill(std::max(0.0, values.tone));
    curves.side.fill(number == kTwoVoiceArchetype ? 0.0 : -1.0);
    if (number == kSwitchSweepArchetype)
        for (int i = 0; i < kCurvePoints && gridT(i) < values.crossover; ++i)
            curves.side[static_cast<std::size_t>(i)] = 1.0;
    if (number == kStackArchetype)
        element.extra[0] = values.oecRatio;
    if (number == kTwoVoiceArchetype)
        element.extra[2] = values.excursion;
}

} // namespace fenwip::control
