#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace fenwip::dsp {

// splitmix64 finaliser: every seed of both engines is hashed or derived with it.
inline std::uint64_t mix64(std::uint64_t z) noexcept
{
    z ^= z >> 30;
    z *= 0xbf58476d1ce4e5b9ULL;
    z ^= z >> 27;
    z *= 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return z;
}

// xoshiro128+ over four 32-bit words with 24-bit outputs and a cached
// polar-method Gaussian. Runs must repeat bit for bit on every platform, so
// the order of draws and the precision of every derived value are fixed.
// Never allocates, locks or fails: safe on the audio thread.
class Rng
{
public:
    // The state that seed(1) gives.
    Rng() noexcept = default;

    explicit Rng(std::uint64_t seedValue) noexcept { seed(seedValue); }

    // Starts directly from four state words (all zero becomes s[0] = 1).
    Rng(std::uint32_t s0, std::uint32_t s1, std::uint32_t s2, std::uint32_t s3) noexcept
        : s{s0, s1, s2, s3}
    {
        if ((s0 | s1 | s2 | s3) == 0)
            s[0] = 1;
    }

    // Re-initialises the state and drops a cached deviate; 0 counts as 1.
    void seed(std::uint64_t seedValue) noexcept;

    std::uint32_t nextU32() noexcept
    {
        const std::uint32_t result = s[0] + s[3];
        const std::uint32_t t = s[1] << 9;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = (s[3] << 11) | (s[3] >> 21);
        return result;
    }

    std::uint32_t next24() noexcept { return nextU32() >> 8; }

    // [0, 1); the largest value is 1 - 2^-24.
    double uniform() noexcept { return static_cast<double>(next24()) * (1.0 / 16777216.0); }

    float uniformFloat() noexcept { return static_cast<float>(next24()) * (1.0f / 16777216.0f); }

    // 0..n-1; n below 2 gives 0 but still advances the state by one step.
    int below(int n) noexcept
    {
        const std::uint64_t m = n >= 2 ? static_cast<std::uint64_t>(n) : 1u;
        return static_cast<int>((static_cast<std::uint64_t>(next24()) * m) >> 24);
    }

    // Standard normal deviate; the second of each accepted pair is cached.
    float gaussian() noexcept
    {
        if (hasCached)
        {
            hasCached = false;
            return cachedGaussian;
        }
        float x = 0.0f;
        float y = 0.0f;
        const float r = polarPoint(x, y);
        const float m = std::sqrt(-2.0f * std::log(r) / r);
        cachedGaussian = y * m;
        hasCached = true;
        return x * m;
    }

    // The next n deviates in one pass, for a block renderer: the same draws
    // and cache as n gaussian() calls, with the logarithm from logPositive()
    // instead of the library's, so each deviate is within two float steps
    // of gaussian()'s (almost all are identical) and the generator's state
    // afterwards is the same.
    void fillGaussian(float* out, int n) noexcept
    {
        int i = 0;
        if (n > 0 && hasCached)
        {
            out[i++] = cachedGaussian;
            hasCached = false;
        }
        // The state in locals: the stores to out cannot then force it back
        // to memory after every step.
        Rng local = *this;
        for (; i + 1 < n; i += 2)
            out[i] = local.fastPair(out[i + 1]);
        if (i < n)
        {
            out[i] = local.fastPair(local.cachedGaussian);
            local.hasCached = true;
        }
        *this = local;
    }

    // Natural logarithm of a positive normal float, in double, within 1e-10
    // relative: inline and without the library call, which cost the voice a
    // tenth of its time. value = 2^e m with m in [sqrt(1/2), sqrt(2)), and
    // log m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.172.
    static double logPositive(float value) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        const std::int32_t e = (static_cast<std::int32_t>(bits) - 0x3f3504f3) >> 23;
        const std::uint32_t mantissaBits = bits - (static_cast<std::uint32_t>(e) << 23);
        float mantissa = 0.0f;
        std::memcpy(&mantissa, &mantissaBits, sizeof mantissa);
        const double f = static_cast<double>(mantissa) - 1.0;
        const double s = f / (2.0 + f);
        const double s2 = s * s;
        const double series =
            2.0 * s * (1.0 + s2 * (1.0 / 3.0 + s2 * (1.0 / 5.0 + s2 * (1.0 / 7.0 + s2 * (1.0 / 9.0 + s2 / 11.0)))));
        return static_cast<double>(e) * 0.69314718055994530942 + series;
    }

    std::uint32_t s[4] = {0x89025cc1u, 0x910a2decu, 0x658eec67u, 0xbeeb8da1u};
    float cachedGaussian = 0.0f;
    bool hasCached = false;

private:
    // One accepted point of the polar method: x and y uniform in (-1, 1),
    // r = x^2 + y^2 inside the unit circle and above 0.
    float polarPoint(float& x, float& y) noexcept
    {
        float r = 0.0f;
        do
        {
            x = 2.0f * uniformFloat() - 1.0f;
            y = 2.0f * uniformFloat() - 1.0f;
            r = x * x + y * y;
        } while (r == 0.0f || r >= 1.0f);
        return r;
    }

    // A pair of deviates by logPositive(): returns the first, stores the second.
    float fastPair(float& second) noexcept
    {
        float x = 0.0f;
        float y = 0.0f;
        const float r = polarPoint(x, y);
        const float m = std::sqrt(-2.0f * static_cast<float>(logPositive(r)) / r);
        second = y * m;
        return x * m;
    }
};

} // namespace fenwip::dsp
