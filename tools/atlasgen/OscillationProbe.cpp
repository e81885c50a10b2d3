/*
 * Runs one labial oscillator at a fixed activation and tension, starting just off its rest point.
 * It lets the oscillator settle, then records x over a window and measures the peak-to-peak swing
 * and the upward crossings of the window's mid-level. The mean spacing of those crossings gives
 * the period, and so nu. A run that reset, swung too little or crossed too few times comes back
 * with sounding false and nu zero.
 */
#include "OscillationProbe.h"

#include "model/LabialOscillator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace atlasgen {

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Crossings
{
    int count = 0;
    double first = 0.0; // fractional sample index
    double last = 0.0;
};

Crossings upwardCrossings(const std::vector<double>& xs, double level)
{
    Crossings result;
    for (std::size_t i = 1; i < xs.size(); ++i)
    {
        // Only rising passes count, from strictly below to at-or-above, so a sample lying exactly
        // on the level starts one crossing, not two.
        if (!(xs[i - 1] < level && xs[i] >= level))
            continue;
        // Linear interpolation inside the step: xs[i-1] = 0.2, xs[i] = 0.6 and level 0.5 give at =
        // (i-1) + 0.75.
        const double at = static_cast<double>(i - 1) + (level - xs[i - 1]) / (xs[i] - xs[i - 1]);
        if (result.count == 0)
            result.first = at;
        result.last = at;
        ++result.count;
    }
    return result;
}

} // namespace

Oscillation probeOscillation(double alpha, double beta, const ProbeSettings& settings)
{
    fenwip::model::LabialOscillator lips;
    lips.prepare(settings.internalRate);
    lips.x = fenwip::model::restDisplacement(alpha, beta) + settings.startOffset;
    lips.v = 0.0;
    const int substeps = fenwip::model::LabialOscillator::substepsFor(settings.gamma, lips.dt);
    for (int i = 0; i < settings.settleSamples; ++i)
        lips.stepSubdivided(alpha, beta, settings.gamma, substeps);

    // At least two samples, so the window always has a pair to take a min/max and crossings from.
    std::vector<double> xs(static_cast<std::size_t>(std::max(settings.windowSamples, 2)));
    for (double& x : xs)
    {
        lips.stepSubdivided(alpha, beta, settings.gamma, substeps);
        x = lips.x;
    }

    Oscillation result;
    const auto [low, high] = std::minmax_element(xs.begin(), xs.end());
    result.swing = *high - *low;
    const Crossings crossings = upwardCrossings(xs, 0.5 * (*low + *high));
    result.crossings = crossings.count;
    if (lips.resetCount != 0 || result.swing < settings.minSwing || crossings.count < settings.minCrossings)
        return result;
    // The first and last crossings span count-1 periods: crossings at 10.0 and 310.0 with count 4
    // give 100 samples per period.
    const double periodSamples = (crossings.last - crossings.first) / (crossings.count - 1);
    // With dt = 1/192000 and gamma 24000, 100 samples per period give nu = 2π/12.5 ≈ 0.503.
    result.nu = kTwoPi / (periodSamples * settings.gamma * lips.dt);
    result.sounding = std::isfinite(result.nu) && result.nu > 0.0;
    return result;
}

} // namespace atlasgen
