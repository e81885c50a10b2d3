/*
 * Reads the long-run environment variables, falling back to the suite's own count and seed when
 * they are absent or unusable.
 */
#include "FuzzBudget.h"

#include "dsp/Rng.h"

#include <cstdlib>

namespace fenwip::testing {

int fuzzCases(int suiteCases, int testsOfTheReader)
{
    const char* text = std::getenv("ORVANE_FUZZ_CASES");
    if (text == nullptr)
        return suiteCases;
    char* end = nullptr;
    const long long cases = std::strtoll(text, &end, 10);
    if (end == text || cases <= 0 || cases > 2000000000LL)
        return suiteCases;
    const long long share = testsOfTheReader > 1 ? testsOfTheReader : 1;
    // Rounds up: 10 cases over 3 tests gives each test 4.
    return static_cast<int>((cases + share - 1) / share);
}

std::uint64_t fuzzSeed(std::uint64_t suiteSeed)
{
    const char* text = std::getenv("ORVANE_FUZZ_SEED");
    if (text == nullptr || *text == '\0')
        return suiteSeed;
    // Base 0 accepts decimal, hex or octal text; the suite seed stays mixed in, so each test draws
    // its own inputs.
    return dsp::mix64(suiteSeed ^ dsp::mix64(std::strtoull(text, nullptr, 0)));
}

} // namespace fenwip::testing
