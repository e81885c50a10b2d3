/*
 * Sets the rate, the band-pass coefficients and the noise state used by the inline next and
 * filter.
 */
#include "model/AspirationNoise.h"

#include <algorithm>
#include <cmath>

namespace fenwip::model
{
void AspirationNoise::prepare(double sampleRate) noexcept
{
    // For example, R = 48000 gives a centre of min(21600, 4000) = 4000 Hz, while R = 8000 gives
    // 3600 Hz.
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    design(std::min(maxCentreHz(), kMaxCentreHz));
    rng = dsp::Rng();
    s1 = 0.0;
    s2 = 0.0;
}

void AspirationNoise::setCentre(double hz) noexcept
{
    // Skipping unchanged values avoids the sin and cos of a redesign on every call.
    if (hz != centreHz && std::isfinite(hz) && hz > 0.0)
        design(hz);
}

void AspirationNoise::reseed(std::uint64_t seed) noexcept
{
    constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;
    // The 3 * kGolden offset differs from the 1 and 2 multiples that BilateralSource adds before
    // calling this, so the streams stay distinct.
    const std::uint64_t s = seed == 0 ? 1 : seed;
    const std::uint64_t third = dsp::mix64(s + 3 * kGolden);
    rng.seed(third == 0 ? 1 : third);
    s1 = 0.0;
    s2 = 0.0;
}

void AspirationNoise::design(double hz) noexcept
{
    centreHz = hz;
    const double w = 2.0 * 3.14159265358979323846 * hz / rate;
    // This is sin(w) / (2Q) with Q = 0.7. The normalisation by 1 + q gives unit gain at the
    // centre.
    const double q = std::sin(w) / 1.4;
    b0 = q / (1.0 + q);
    b1 = 0.0;
    b2 = -q / (1.0 + q);
    a1 = -2.0 * std::cos(w) / (1.0 + q);
    a2 = (1.0 - q) / (1.0 + q);
}
} // namespace fenwip::model
