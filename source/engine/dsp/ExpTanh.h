#pragma once

#include <cmath>

namespace fenwip::dsp
{
// Hyperbolic tangent through one exponential: (1 - e) / (1 + e) with
// e = exp(-2|x|), sign restored. About twice as fast as std::tanh here and
// within 4.5e-16 of it in absolute terms (a few units in the last place near
// +-1; never outside -1..1). NaN gives NaN, +-infinity gives +-1.
// For per-sample shaping where an absolute error of that size is inaudible;
// use std::tanh where results must match it bit for bit.
inline double expTanh(double x) noexcept
{
    const double e = std::exp(-2.0 * std::fabs(x));
    return std::copysign((1.0 - e) / (1.0 + e), x);
}
} // namespace fenwip::dsp
