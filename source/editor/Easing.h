#pragma once

// The two easings the plate animates with.

#include <cmath>

namespace orvane::ui
{

// One step of x following target with time constant tau over dt seconds.
inline double follow(double x, double target, double dt, double tau)
{
    return x + (1.0 - std::exp(-dt / tau)) * (target - x);
}

// 0 at 0, 1 at 1, flat at both ends; x is already within 0..1.
inline double smoothstep(double x)
{
    return (3.0 - 2.0 * x) * x * x;
}

} // namespace orvane::ui
