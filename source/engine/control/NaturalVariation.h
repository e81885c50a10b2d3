#pragma once

#include "control/PlayContext.h"

#include <cstdint>

namespace fenwip::control {

struct BankSyllable;

// Duration factor and contour range factor of one syllable.
struct Variation
{
    double stretch = 1.0;
    double rate = 1.0;
};

// The hash root of a singer's n-th syllable (counting from 0).
std::uint64_t syllableSeed(std::uint64_t singerSeed, std::uint32_t counter) noexcept;

// Log-uniform stretch and range factor drawn from the syllable seed; amount
// 0..1 scales both exponents. Hop syllables never widen their range.
Variation naturalVariation(std::uint64_t seed, double amount, const BankSyllable& syllable,
                           const PlayContext& context) noexcept;

// Target pitch w in cents of a singer on note n (6900 = A4).
double pitchTarget(int note, const PlayContext& context, double centreCents) noexcept;

} // namespace fenwip::control
