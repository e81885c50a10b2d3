#pragma once

#include <cmath>

namespace fenwip::dsp
{
// Single-precision one-pole smoother: current += (target - current) * coeff
// each tick, with coeff = 1 - exp(-1 / (rate * time)) (1 when time <= 0).
//
// Contract:
// - It lands exactly on its target: once a tick no longer moves the value
//   (float resolution), or the gap is below 1e-9, current = target. A plain
//   float one-pole stalls short of the target (about a cent for a pitch
//   term) and decays into denormals toward 0; this one does neither, and a
//   settled smoother keeps its value bit for bit (so callers can cache what
//   they derive from it).
// - A non-finite target or jump value is ignored: a NaN never enters state.
// Audio thread apart from prepare; no allocation.
class Smoother
{
public:
    static constexpr float kSnapDistance = 1.0e-9f;

    // Message thread. The current value and the target are kept.
    void prepare(double sampleRate, double timeSeconds) noexcept
    {
        rate = sampleRate;
        time = timeSeconds;
        coeff = time > 0.0 && rate > 0.0 ? static_cast<float>(1.0 - std::exp(-1.0 / (rate * time))) : 1.0f;
    }

    void setTarget(double value) noexcept
    {
        const float v = static_cast<float>(value);
        if (std::isfinite(v))
            target = v;
    }

    void jump(double value) noexcept
    {
        const float v = static_cast<float>(value);
        if (std::isfinite(v))
            current = target = v;
    }

    // Jumps to the target already set.
    void settle() noexcept { current = target; }

    float tick() noexcept
    {
        const float next = current + (target - current) * coeff;
        current = (next == current || std::fabs(target - next) < kSnapDistance) ? target : next;
        return current;
    }

    bool settled() const noexcept { return current == target; }

    double rate = 48000.0;
    double time = 0.0;
    float coeff = 1.0f;
    float current = 0.0f;
    float target = 0.0f;
};
} // namespace fenwip::dsp
