#pragma once

#include "dsp/Rng.h"

#include <cstdint>

namespace fenwip::model
{
// Breath noise of a voice: Gaussian white noise through a constant-peak
// band-pass (Q 0.7, unit gain at the centre), run at the internal rate.
//
// Contract:
// - prepare(R): rate R (not positive: 48000), centre min(0.45 R, 4000) Hz,
//   generator to its default state, filter state cleared.
// - setCentre(hz) redesigns only when hz differs from the current centre
//   (the voice calls it every 8th internal sample with min(0.45 R, 4000/s));
//   a non-finite or non-positive hz is ignored.
// - reseed(seed): the generator takes the third splitmix64 value of seed
//   (0 counts as 1), the filter state is cleared.
// - next(): one filtered sample (transposed direct form II).
// Audio thread apart from prepare: no allocation, no locks.
class AspirationNoise
{
public:
    static constexpr double kMaxCentreHz = 4000.0;

    void prepare(double rate) noexcept;
    void setCentre(double hz) noexcept;
    void reseed(std::uint64_t seed) noexcept;

    double next() noexcept { return filter(rng.gaussian()); }

    // One sample from a deviate the caller drew from rng ahead of time
    // (rng.fillGaussian): the same as next() for that draw.
    double filter(float deviate) noexcept
    {
        const double a = static_cast<double>(deviate);
        const double y = b0 * a + s1;
        s1 = b1 * a - a1 * y + s2;
        s2 = b2 * a - a2 * y;
        return y;
    }

    // The highest centre the rate allows: 0.45 R.
    double maxCentreHz() const noexcept { return 0.45 * rate; }

    double rate = 48000.0;
    double centreHz = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;
    dsp::Rng rng;

private:
    void design(double hz) noexcept;
};
} // namespace fenwip::model
