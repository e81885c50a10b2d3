#pragma once

// How much a fuzz test runs. In the suite: its own fixed count and seed. The
// long run (scripts/fuzz.sh) sets ORVANE_FUZZ_CASES to give every document
// reader that many inputs, split evenly among the reader's fuzz tests, and
// ORVANE_FUZZ_SEED to draw other inputs than the suite's.

#include <cstdint>

namespace fenwip::testing {

// suiteCases, or this test's share of ORVANE_FUZZ_CASES when that holds a
// positive count; testsOfTheReader is how many fuzz tests share it.
int fuzzCases(int suiteCases, int testsOfTheReader);

// suiteSeed, or suiteSeed mixed with ORVANE_FUZZ_SEED when that is set.
std::uint64_t fuzzSeed(std::uint64_t suiteSeed);

} // namespace fenwip::testing
