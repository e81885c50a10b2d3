#pragma once

#include <cmath>

namespace fenwip::dsp
{
// A master gain smoothed in decibels by a one-pole filter with a 5 ms time
// constant; silent at or below -100 dB. Audio thread apart from prepare().
class DecibelSmoother
{
public:
    static constexpr float kSilenceDb = -100.0f;

    // Message thread. A rate that is not positive counts as 48000; the
    // smoother starts on its target so a new preparation has no ramp.
    void prepare(double sampleRate, float initialDb) noexcept
    {
        rate = sampleRate > 0.0 ? sampleRate : 48000.0;
        coefficient = (float) (1.0 - std::exp(-1.0 / (0.005 * rate)));
        current = target = sanitise(initialDb, current);
    }

    // A non-finite target keeps the previous one, so a NaN never sticks in
    // the state.
    void setTargetDb(float db) noexcept { target = sanitise(db, target); }

    // Advances one sample and returns the linear gain.
    float nextGain() noexcept
    {
        // A float one-pole stalls short of its target once the step rounds
        // away; land exactly on the target then.
        const float next = current + (target - current) * coefficient;
        current = next == current ? target : next;
        return current > kSilenceDb ? std::pow(10.0f, 0.05f * current) : 0.0f;
    }

    float currentDb() const noexcept { return current; }
    float targetDb() const noexcept { return target; }
    double sampleRate() const noexcept { return rate; }
    float smoothingCoefficient() const noexcept { return coefficient; }

private:
    static float sanitise(float db, float fallback) noexcept { return std::isfinite(db) ? db : fallback; }

    double rate = 48000.0;
    float coefficient = (float) (1.0 - std::exp(-1.0 / (0.005 * 48000.0)));
    float current = 0.0f;
    float target = 0.0f;
};
} // namespace fenwip::dsp
