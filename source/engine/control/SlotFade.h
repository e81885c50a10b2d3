#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fenwip::control
{
// A perform slot's mixing gain: raised-cosine ramps between two gains. A new
// ramp always starts from the gain the slot has at that sample, and lasts in
// proportion to the distance it covers (a full swing takes fullSamples), so
// the gain never moves faster than a full 0-to-1 fade does at its steepest:
// pi / (2 fullSamples) per sample. Plain state; audio thread.
struct SlotFade
{
    std::int32_t pos = 0; // samples since the ramp began
    std::int32_t len = 1; // samples the ramp lasts
    float from = 0.0f;
    float to = 0.0f;

    // The largest change of the gain from one sample to the next.
    static double maxStep(int fullSamples) noexcept
    {
        return 3.14159265358979323846 / (2.0 * (double) std::max(1, fullSamples));
    }

    bool moving() const noexcept { return pos < len && from != to; }
    bool settledAt(float gain) const noexcept { return !moving() && to == gain; }

    // The gain i samples from now.
    float gainAt(int i) const noexcept
    {
        if (from == to || len <= 0)
            return to;
        const double t = std::clamp((double) (pos + i) / (double) len, 0.0, 1.0);
        return (float) ((double) from + ((double) to - (double) from) * 0.5 * (1.0 - std::cos(3.14159265358979323846 * t)));
    }

    float current() const noexcept { return gainAt(0); }

    // Ramps from the present gain to target; fullSamples is the length of a
    // whole 0-to-1 fade.
    void rampTo(float target, int fullSamples) noexcept
    {
        const float start = current();
        const double distance = std::fabs((double) target - (double) start);
        from = start;
        to = target;
        pos = 0;
        len = std::max(1, (int) std::ceil(distance * (double) std::max(1, fullSamples) - 1.0e-9));
    }

    // Straight to a gain, for a slot nobody hears (its gain is 0).
    void jumpTo(float gain) noexcept
    {
        from = to = gain;
        pos = 0;
        len = 1;
    }

    void advance(int samples) noexcept
    {
        pos = (std::int32_t) std::min<std::int64_t>((std::int64_t) pos + samples, (std::int64_t) len);
        if (pos >= len)
            from = to;
    }
};
} // namespace fenwip::control
