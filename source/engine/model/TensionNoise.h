#pragma once

#include "dsp/Rng.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fenwip::model
{
// Low-pass Gaussian noise that jitters one side's lip tension: a one-pole
// filter with a -3 dB corner near bandwidthHz, its input scaled so the output
// keeps unit variance at any bandwidth (the caller's sigma is then the
// standard deviation of the jitter). Its own generator makes a voice's noise
// a pure function of its seed.
//
// Contract:
// - prepare(rate): rate not positive counts as 48000; generator to its
//   default state, filter state 0, coefficient recomputed for bandwidthHz.
// - setBandwidth(hz) is cheap when hz is unchanged (the voice calls it every
//   8th internal sample); callers pass hz >= 1. A non-finite or non-positive
//   hz is ignored.
// - reseed(seed): generator seeded (0 counts as 1), cached deviate and filter
//   state dropped.
// Audio thread apart from prepare: no allocation, no locks.
class TensionNoise
{
public:
    void prepare(double rate) noexcept
    {
        sampleRate = rate > 0.0 ? rate : 48000.0;
        rng = dsp::Rng();
        state = 0.0;
        computeCoefficient(std::max(1.0, bandwidthHz));
    }

    void setBandwidth(double hz) noexcept
    {
        if (hz != bandwidthHz && std::isfinite(hz) && hz > 0.0)
            computeCoefficient(hz);
    }

    void reseed(std::uint64_t seed) noexcept
    {
        rng.seed(seed);
        state = 0.0;
    }

    double process() noexcept { return filter(rng.gaussian()); }

    // One sample from a deviate the caller drew from rng ahead of time
    // (rng.fillGaussian): the same as process() for that draw.
    double filter(float deviate) noexcept
    {
        const double g = static_cast<double>(deviate);
        state = coeff * state + (1.0 - coeff) * (norm * g);
        return state;
    }

    double sampleRate = 48000.0;
    double coeff = 0.0;
    double state = 0.0;
    dsp::Rng rng;
    double bandwidthHz = 300.0;
    double norm = 1.0;

private:
    void computeCoefficient(double hz) noexcept
    {
        bandwidthHz = hz;
        coeff = sampleRate > 0.0
                    ? std::clamp(std::exp(-2.0 * 3.14159265358979323846 * hz / sampleRate), 0.0, 0.999999)
                    : 0.0;
        norm = std::sqrt((1.0 + coeff) / std::max(1.0e-12, 1.0 - coeff));
    }
};
} // namespace fenwip::model
