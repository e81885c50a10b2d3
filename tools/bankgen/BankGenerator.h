#pragma once

#include "bankgen/BankRecipe.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bankgen {

struct GeneratedBank
{
    BankRecipe recipe;
    std::string text; // the document
};

struct GeneratedSet
{
    std::vector<GeneratedBank> banks; // hf_22938 first, then hf_22937
    std::string manifest;             // statistics of both and of their merge
};

constexpr std::uint64_t kDefaultSeed = 1;

// Generates both documents from one seed (same seed, same bytes), reads them
// back with the plug-in's own reader and merge, and throws unless every figure
// of the recipes holds.
GeneratedSet generateBanks(std::uint64_t seed);

} // namespace bankgen
