#pragma once

#include "control/Archetypes.h"

#include <array>

namespace fenwip::control {

using ArchetypeWeightTable = std::array<double, kArchetypeCount>;

// Weights of one, two, three and four elements in a composed syllable:
// a busy motion makes longer syllables likelier. motion is clamped to 0..1.
std::array<double, 4> elementCountWeights(double motion) noexcept;

// Chance weights of the archetypes in a composed (non-intro) syllable.
// A busy motion favours archetypes whose pitch moves more, a calm one those
// that move less; a bright tone favours the whistle, a dark one the buzz and
// the stack. The bias is scale-free, exp(k ln(m / G)) with k = 2 motion - 1
// and G the geometric mean of the movement table, so it stays finite for
// every motion and leaves the base weights unchanged at motion 0.5. The
// movement table must be ready (ensureGrammarMove). Inputs are clamped to
// 0..1; every weight is finite and not negative, the intro's is 0.
ArchetypeWeightTable archetypeWeights(double motion, double tone) noexcept;

// The index picked by u in [0, 1) from weights (negative ones count as 0):
// the first i of positive weight whose running sum reaches u times the total.
// -1 when the total is not positive and finite, or u runs past the last
// weight.
int weightedChoice(const double* weights, int count, double u) noexcept;

} // namespace fenwip::control
