#pragma once

#include <cmath>

namespace fenwip::dsp
{
// First-order DC blocker, y = (x - x1) + r y1, with a corner frequency set at
// preparation. Before prepare r = 0: it passes differences only.
// A non-finite input gives 0 and leaves the state untouched, so one bad
// sample never sticks in the filter. Outputs that decay below 1e-30 are
// flushed to 0 so a silent voice does not run on denormals.
struct DcBlocker
{
    double r = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    // Message thread. A rate that is not positive counts as 48000.
    void prepare(double cornerHz, double sampleRate) noexcept
    {
        const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
        r = std::exp(-2.0 * 3.14159265358979323846 * cornerHz / rate);
        x1 = 0.0;
        y1 = 0.0;
    }

    // Starts the blocker as if the input had always been x: no step.
    void primeAt(double x) noexcept
    {
        x1 = std::isfinite(x) ? x : 0.0;
        y1 = 0.0;
    }

    double process(double x) noexcept
    {
        if (!std::isfinite(x))
            return 0.0;
        double y = (x - x1) + r * y1;
        if (std::fabs(y) < 1.0e-30)
            y = 0.0;
        x1 = x;
        y1 = y;
        return y;
    }
};
} // namespace fenwip::dsp
