#pragma once

#include "dsp/Rng.h"

#include <cstdint>

namespace fenwip::control
{
inline constexpr std::uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ULL;
// Added to a note's or an element's seed before it is hashed into the seed
// of the Rng that draws its gesture.
inline constexpr std::uint64_t kRngSeedSalt = 0x1715609F7C746C69ULL;

// The base of every note seed: the phrase seed when it is set (1 or more),
// else the engine seed (below 0 counts as 0) marked with 0xC50; 0xC51 when
// the engine seed is missing too.
inline std::uint64_t noteSeedBase(bool hasPhraseSeed, std::int64_t phraseSeed, bool hasEngineSeed,
                                  std::int64_t engineSeed) noexcept
{
    if (hasPhraseSeed && phraseSeed >= 1)
        return (std::uint64_t) phraseSeed;
    if (!hasEngineSeed)
        return 0xC51u;
    return (std::uint64_t) (engineSeed > 0 ? engineSeed : 0) ^ 0xC50u;
}

// A note's seed from the note-on count, the note and the base; never 0.
inline std::uint32_t noteSeed(std::uint32_t noteSerial, int note, std::uint64_t base) noexcept
{
    const std::uint64_t x = (std::uint64_t) noteSerial ^ ((std::uint64_t) (std::uint32_t) note << 16) ^ (base << 32);
    std::uint64_t h = dsp::mix64(x + kGoldenGamma);
    if (h == 0)
        h = 1;
    const auto low = (std::uint32_t) (h & 0xFFFFFFFFu);
    return low != 0 ? low : 1u;
}

// The k-th output of a splitmix64 sequence started at seed (0 counts as 1).
inline std::uint64_t splitmixOutput(std::uint64_t seed, std::uint64_t k) noexcept
{
    return dsp::mix64((seed != 0 ? seed : 1u) + k * kGoldenGamma);
}

// Per-note variation of a polyphonic voice: body size within 3 % of the
// settings' and a tone offset within 0.05, both a pure function of the seed.
struct NoteJitter
{
    double body = 1.0;
    double tone = 0.0;
};

inline NoteJitter noteJitter(std::uint32_t seed) noexcept
{
    dsp::Rng rng;
    rng.seed(splitmixOutput(seed, 10));
    NoteJitter j;
    j.body = 1.0 + 0.03 * (2.0 * (double) rng.uniformFloat() - 1.0);
    j.tone = 0.05 * (2.0 * (double) rng.uniformFloat() - 1.0);
    return j;
}
} // namespace fenwip::control
