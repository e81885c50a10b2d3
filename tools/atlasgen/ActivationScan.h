#pragma once

#include "OscillationProbe.h"

#include <vector>

namespace atlasgen {

// The tensions scanned at every activation: the range the perform chain
// clamps its tensions to, in equal steps.
struct TensionGrid
{
    double first = -0.3;
    double last = 1.2;
    int steps = 300; // intervals

    int points() const { return steps + 1; }
    double at(int i) const { return first + (last - first) * i / steps; }
};

// The measured frequency of one activation at every tension of the grid,
// NaN where the lips do not sound.
struct ActivationScan
{
    double alpha = 0.0;
    std::vector<double> nu;
};

ActivationScan scanActivation(double alpha, const TensionGrid& grid, const ProbeSettings& probe);

// The tension at which the scan sounds nu: the first grid interval (from the
// lowest tension) whose two ends both sound and straddle nu, interpolated
// linearly; NaN when there is none.
double tensionForNu(const ActivationScan& scan, const TensionGrid& grid, double nu);

// The same crossing, narrowed by probing inside the interval (regula falsi,
// keeping the bracket) before the final interpolation: a tension within a
// small fraction of a cent, where the plain interpolation is off by about a
// cent where the frequency bends fastest. NaN when tensionForNu is.
double refinedTensionForNu(const ActivationScan& scan, const TensionGrid& grid, double nu,
                           const ProbeSettings& probe, int probes);

} // namespace atlasgen
