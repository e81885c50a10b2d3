#pragma once

#include <cmath>

namespace fenwip::dsp
{
// Unchanged up to -1 dBFS, then a tanh knee that never exceeds 1 and meets
// the straight part with slope 1. Non-finite samples become silence, so a
// fault upstream never reaches the host as NaN or a full-scale spike.
inline float softClip(float x) noexcept
{
    constexpr float threshold = 0.8912509f; // nearest float to 10^(-1/20)
    constexpr float knee = 0.10874909f;     // 1 - threshold
    if (!std::isfinite(x))
        return 0.0f;
    const float magnitude = std::fabs(x);
    if (magnitude <= threshold)
        return x;
    const float shaped = std::fmin(1.0f, threshold + knee * std::tanh((magnitude - threshold) / knee));
    return std::copysign(shaped, x);
}
} // namespace fenwip::dsp
