#pragma once

#include <cmath>
#include <cstdint>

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
        float second = 0.0f;
        const float first = gaussianPair(second);
        cachedGaussian = second;
        hasCached = true;
        return first;
    }

    // The next n deviates of gaussian(), bit for bit, in one pass: a block
    // renderer draws its noise ahead instead of branching on the cache for
    // every sample.
    void fillGaussian(float* out, int n) noexcept
    {
        int i = 0;
        if (n > 0 && hasCached)
        {
            out[i++] = cachedGaussian;
            hasCached = false;
        }
        if (i + 1 < n)
        {
            // The state in locals: the stores to out cannot then force it
            // back to memory after every step.
            Rng local = *this;
            for (; i + 1 < n; i += 2)
                out[i] = local.gaussianPair(out[i + 1]);
            for (int w = 0; w < 4; ++w)
                s[w] = local.s[w];
        }
        if (i < n)
            out[i] = gaussian();
    }

    std::uint32_t s[4] = {0x89025cc1u, 0x910a2decu, 0x658eec67u, 0xbeeb8da1u};
    float cachedGaussian = 0.0f;
    bool hasCached = false;

private:
    // One accepted polar-method pair: returns the first, stores the second.
    float gaussianPair(float& second) noexcept
    {
        float x = 0.0f;
        float y = 0.0f;
        float r = 0.0f;
        do
        {
            x = 2.0f * uniformFloat() - 1.0f;
            y = 2.0f * uniformFloat() - 1.0f;
            r = x * x + y * y;
        } while (r == 0.0f || r >= 1.0f);
        const float m = std::sqrt(-2.0f * std::log(r) / r);
        second = y * m;
        return x * m;
    }
};

} // namespace fenwip::dsp
