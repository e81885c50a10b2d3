#pragma once

#include "bankgen/Song.h"
#include "bankgen/VariationModel.h"

#include <cstdint>
#include <string>

namespace bankgen {

// The bank document as JSON text: top-level keys one per line, one line per
// variation type and per syllable, so that a change shows as a short diff.
std::string writeBankDocument(const BankRecipe& recipe, std::uint64_t seed, int draw, const SongDraft& song,
                              const VariationFit& variation);

} // namespace bankgen
