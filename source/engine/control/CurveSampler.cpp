/*
 * Samples the 64-point gesture curves at a fractional grid position x in 0..63, either linearly or
 * by a monotone cubic Hermite. The cubic's tangents come from neighbouring secants, so it never
 * overshoots the data between points.
 */
#include "control/CurveSampler.h"

#include <algorithm>
#include <cmath>

namespace fenwip::control {

namespace {

constexpr int kLast = kCurvePoints - 1;
constexpr double kStep = 1.0 / kLast;

using Curve = std::array<double, kCurvePoints>;

double secant(const Curve& y, int k) noexcept
{
    return (y[static_cast<std::size_t>(k + 1)] - y[static_cast<std::size_t>(k)]) / kStep;
}

double tangent(const Curve& y, int k) noexcept
{
    if (k == 0)
        return secant(y, 0);
    if (k == kLast)
        return secant(y, kLast - 1);
    const double before = secant(y, k - 1);
    const double after = secant(y, k);
    // A tangent is zero at a local extremum or flat stretch, where the secants differ in sign or
    // one is zero, which keeps the curve monotone.
    if (!(before * after > 0.0))
        return 0.0;
    // Takes the harmonic mean of the two secants: 2 and 6 give 3.
    return 2.0 / (1.0 / before + 1.0 / after);
}

struct Position
{
    int k;
    double f;
};

Position position(double x) noexcept
{
    // Out-of-range x clamps to the ends and NaN reads as 0. For example, 10.25 gives k=10 and
    // f=0.25.
    const double clamped = std::isfinite(x) ? std::clamp(x, 0.0, double(kLast)) : 0.0;
    const int k = static_cast<int>(std::floor(clamped));
    return {k, clamped - k};
}

} // namespace

double sampleMonotone(const Curve& curve, double x) noexcept
{
    const auto [k, f] = position(x);
    // Only x at or past 63 lands here; there is no k+1 point to blend with.
    if (k >= kLast)
        return curve[kLast];
    const double f2 = f * f;
    const double f3 = f2 * f;
    const double y0 = curve[static_cast<std::size_t>(k)];
    const double y1 = curve[static_cast<std::size_t>(k + 1)];
    return (2.0 * f3 - 3.0 * f2 + 1.0) * y0 + (f3 - 2.0 * f2 + f) * kStep * tangent(curve, k) +
           (3.0 * f2 - 2.0 * f3) * y1 + (f3 - f2) * kStep * tangent(curve, k + 1);
}

double sampleLinear(const Curve& curve, double x) noexcept
{
    const auto [k, f] = position(x);
    if (k >= kLast)
        return curve[kLast];
    const double y0 = curve[static_cast<std::size_t>(k)];
    return y0 + (curve[static_cast<std::size_t>(k + 1)] - y0) * f;
}

} // namespace fenwip::control
