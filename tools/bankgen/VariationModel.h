#pragma once

#include "bankgen/Song.h"

#include <nlohmann/json.hpp>

#include <array>
#include <vector>

namespace bankgen {

constexpr int kModelPoints = 48;
constexpr int kModelModes = 3;

struct VariationFit
{
    nlohmann::ordered_json block;                    // the document's "variation"
    std::vector<std::array<double, kModelModes>> scores; // per syllable (used where hasModel)
};

// Fits each type's statistics on its renditions: note, log duration and peak
// level as [mean, sd]; the mean pitch shape (cents about each rendition's
// mean, resampled to 48 points) and its three principal modes, fitted on the
// renditions that carry a model, whose scores are their coordinates in
// standard deviations along each mode.
VariationFit fitVariation(const BankRecipe& recipe, const SongDraft& song);

} // namespace bankgen
