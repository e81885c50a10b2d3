#pragma once

#include "control/Archetypes.h"

#include <atomic>

namespace fenwip::control {

// How much each archetype's pitch moves with all its defaults: the root mean
// square of the pitch slope in cents per element length. Shared by every
// gesture engine of every instance in the process; filled once by
// ensureGrammarMove() and read-only afterwards.
extern double kGrammarMove[kArchetypeCount];
extern double kGrammarMoveMean;          // arithmetic mean of kGrammarMove
extern double kGrammarMoveGeometricMean; // geometric mean, the scale of the weight bias
extern std::atomic<bool> kGrammarMoveReady;

// Fills the table exactly once per process, whichever threads ask at the same
// time; when it returns the table is complete and visible to the caller.
// Preparation calls it first; after that, a call on the audio thread is a
// single acquire load.
void ensureGrammarMove() noexcept;

// How many times this process computed the table: 0 before, 1 after.
int grammarMoveFills() noexcept;

} // namespace fenwip::control
