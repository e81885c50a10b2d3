#pragma once

#include <cmath>
#include <cstdint>

namespace fenwip::dsp
{
// Cubic Lagrange weights for reading a delay line `delay` samples back,
// where y(k) is the value written k samples ago (k = 1 the newest). The read
// is w[0] y(first) + w[1] y(first + 1) + w[2] y(first + 2) + w[3] y(first + 3).
// Delays below 1 (and NaN) read as 1: the slot about to be written is never
// read. For 1 <= d < 2 the window starts at the newest sample. Delays are
// capped at 1e9 so the integer part always fits; callers keep them inside
// their line.
struct Lagrange3Weights
{
    int first = 1;
    double w[4] = {1.0, 0.0, 0.0, 0.0};

    static Lagrange3Weights forDelay(double delay) noexcept
    {
        const double d = delay >= 1.0 ? (delay < 1.0e9 ? delay : 1.0e9) : 1.0;
        const double i = std::floor(d);
        const double f = d - i;
        Lagrange3Weights r;
        if (d >= 2.0)
        {
            r.first = static_cast<int>(i) - 1;
            r.w[0] = -f * (f - 1.0) * (f - 2.0) / 6.0;
            r.w[1] = (f + 1.0) * (f - 1.0) * (f - 2.0) / 2.0;
            r.w[2] = -(f + 1.0) * f * (f - 2.0) / 2.0;
            r.w[3] = (f + 1.0) * f * (f - 1.0) / 6.0;
        }
        else
        {
            r.first = 1;
            r.w[0] = -(f - 1.0) * (f - 2.0) * (f - 3.0) / 6.0;
            r.w[1] = f * (f - 2.0) * (f - 3.0) / 2.0;
            r.w[2] = -f * (f - 1.0) * (f - 3.0) / 2.0;
            r.w[3] = f * (f - 1.0) * (f - 2.0) / 6.0;
        }
        return r;
    }

    // base is laid out so that y(k) = base[-k] for every k the weights touch
    // (a mirrored line needs no wrap).
    double read(const double* base) const noexcept
    {
        const double* p = base - first;
        return w[0] * p[0] + w[1] * p[-1] + w[2] * p[-2] + w[3] * p[-3];
    }
};

// The line's value `delay` samples back from a circular buffer of `length`
// slots whose next write goes to `writeIndex`. The delay is limited to
// 1..length - 2 so every slot read lies inside the line, and a writeIndex
// outside the line is wrapped into it. Returns 0 for an empty line.
inline double lagrange3Read(const double* values, std::int32_t length, std::int32_t writeIndex,
                            double delay) noexcept
{
    if (values == nullptr || length < 4)
        return 0.0;
    const double limit = static_cast<double>(length - 2);
    const Lagrange3Weights weights = Lagrange3Weights::forDelay(delay > limit ? limit : delay);
    const std::int32_t j = ((writeIndex % length) + length) % length;
    double sum = 0.0;
    for (int n = 0; n < 4; ++n)
    {
        std::int32_t index = j - (weights.first + n);
        if (index < 0)
            index += length;
        sum += weights.w[n] * values[index];
    }
    return sum;
}
} // namespace fenwip::dsp
