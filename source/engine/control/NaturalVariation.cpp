/*
 * Derives each syllable's randomness from hashes rather than from a running generator.
 * syllableSeed turns a singer seed and a counter into a seed, and naturalVariation maps that seed
 * to log-uniform stretch and range factors. pitchTarget places a key on the bird's pitch. The same
 * inputs always give the same results.
 */
#include "control/NaturalVariation.h"

#include "control/SyllableBank.h"
#include "dsp/Rng.h"

#include <cmath>
#include <limits>

namespace fenwip::control {

namespace {
constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t kGoldenTwice = 0x3c6ef372fe94f82aULL;

double unitFromHash(std::uint64_t z) noexcept
{
    return static_cast<double>(dsp::mix64(z) >> 11) * (1.0 / 9007199254740992.0); // 2^-53
}

// amount scales the logarithm: amount 1 is log-uniform over lo..hi and amount 0 always gives 1.
// With lo 0.8, hi 1.25 and u 0.5 the result is exactly 1.
double logUniform(double amount, double lo, double hi, double u) noexcept
{
    const double logLo = std::log(lo);
    return std::exp(amount * (logLo + u * (std::log(hi) - logLo)));
}
} // namespace

std::uint64_t syllableSeed(std::uint64_t singerSeed, std::uint32_t counter) noexcept
{
    // Adding 1 keeps counter 0 from zeroing the multiplied term.
    const std::uint64_t n = static_cast<std::uint64_t>(counter) + 1u;
    return dsp::mix64(((n * 0xd1b54a32d192ed03ULL) ^ singerSeed) + kGolden);
}

Variation naturalVariation(std::uint64_t seed, double amount, const BankSyllable& syllable,
                           const PlayContext& context) noexcept
{
    const std::uint64_t z = seed ^ 0x5851f42d4c957f2dULL;
    // Two different offsets give separate values for stretch and rate from a single seed.
    const double u1 = unitFromHash(z + kGolden);
    const double u2 = unitFromHash(z + kGoldenTwice);
    // Swipe syllables take their stretch maximum from the second entry.
    const double hi = context.stretchMax[syllable.isSwipe ? 1 : 0];
    Variation v;
    v.stretch = logUniform(amount, context.stretchMin, hi, u1);
    v.rate = logUniform(amount, context.rateMin, context.rateMax, u2);
    if (syllable.hop && v.rate > 1.0)
        v.rate = 1.0;
    return v;
}

double pitchTarget(int note, const PlayContext& context, double centreCents) noexcept
{
    // Following the keyboard, note 60 with size 0 gives 9600 cents.
    if (context.followKeyboard == 1)
        return (note + 36 + context.sizeSemitones) * 100.0;

    // The key picks the pitch class, the bird's own centre the octave.
    const double centre = centreCents + context.sizeSemitones * 100.0;
    const int pitchClass = ((note % 12) + 12) % 12;
    double best = pitchClass * 100.0;
    double bestDistance = std::numeric_limits<double>::infinity();
    // Tries the pitch class in each octave, up to the first candidate at or above 128, and keeps
    // the one nearest the centre, the lower one on a tie. Note 62 with centre 7850: 7400 is 450
    // away and 8600 is 750 away, so 7400 wins.
    for (int k = 0;; ++k)
    {
        const int candidate = pitchClass + 12 * k;
        const double distance = std::fabs(candidate * 100.0 - centre);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = candidate * 100.0;
        }
        if (candidate >= 128)
            break;
    }
    return best;
}

} // namespace fenwip::control
