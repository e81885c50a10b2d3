#pragma once

#include <algorithm>
#include <cmath>

namespace fenwip::control
{
struct PanGains
{
    float left = 1.0f;
    float right = 1.0f;
};

// A slot's stereo position. With two or more voices slot k sits at the
// fractional part of k times the golden ratio plus a half across the field,
// spread scaling the distance from the centre, under a constant-power law;
// slot 0 is the centre. A single voice plays at full gain on both sides.
inline PanGains slotPan(int slot, float spread, bool polyphonic) noexcept
{
    if (!polyphonic)
        return {};
    const double p = (double) slot * 0.6180339887498948 + 0.5;
    const double f = p - std::trunc(p);
    const double angle = (1.0 + (double) spread * (2.0 * f - 1.0)) * 0.7853981633974483;
    return {(float) std::cos(angle), (float) std::sin(angle)};
}

// Pan gains that follow their target no faster than a full swing in
// fullSamples, so a change of spread or of the voice count (which moves a
// single voice from full gain to the centre's 0.707) never steps. Audio
// thread.
struct PanRamp
{
    PanGains now;
    PanGains target;
    float step = 1.0f; // largest change per sample

    void setRate(int fullSamples) noexcept { step = 1.0f / (float) std::max(1, fullSamples); }

    void jumpTo(PanGains gains) noexcept { now = target = gains; }

    // Advances by one sample and returns the gains of that sample.
    PanGains next() noexcept
    {
        now.left = toward(now.left, target.left);
        now.right = toward(now.right, target.right);
        return now;
    }

private:
    float toward(float value, float goal) const noexcept
    {
        return std::clamp(goal, value - step, value + step);
    }
};
} // namespace fenwip::control
