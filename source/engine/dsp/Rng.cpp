#include "dsp/Rng.h"

namespace fenwip::dsp {

void Rng::seed(std::uint64_t seedValue) noexcept
{
    if (seedValue == 0)
        seedValue = 1;
    // The second constant is twice the first (mod 2^64), so the two halves of
    // the state come from unrelated points of the splitmix sequence.
    const std::uint64_t a = mix64(seedValue + 0x9e3779b97f4a7c15ULL);
    const std::uint64_t b = mix64(seedValue + 0x3c6ef372fe94f82aULL);
    s[0] = static_cast<std::uint32_t>(a);
    s[1] = static_cast<std::uint32_t>(a >> 32);
    s[2] = static_cast<std::uint32_t>(b);
    s[3] = static_cast<std::uint32_t>(b >> 32);
    if ((s[0] | s[1] | s[2] | s[3]) == 0)
        s[0] = 1;
    cachedGaussian = 0.0f;
    hasCached = false;
}

} // namespace fenwip::dsp
