#pragma once

// What each synthetic bank must hold: the figures it has to match exactly and
// the syllable types it is sung from.

#include "control/SyllableBank.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bankgen {

namespace control = fenwip::control;

enum class Kind
{
    Swipe,       // down-sweep
    HookedSwipe, // short rise, then a down-sweep
    DoubleSwipe, // two down-sweeps in one syllable
    Peep,        // near-flat note
    TwoNote,     // two steady notes joined by a quick glide
    Trill,       // fast frequency modulation
    Alarm,       // low buzzy call
};

struct TypeRecipe
{
    std::string label;
    Kind kind = Kind::Peep;
    bool hop = false; // renditions carry an abrupt jump and the "hop" flag
    int count = 0;    // renditions in the bank
};

struct BankRecipe
{
    std::string name;
    std::string fileName;
    std::uint64_t seed = 0;
    int phrases = 0;
    int syllables = 0;
    int contourPoints = 0;
    int shortestContour = 0;
    int longestContour = 0;
    int alarms = 0;
    int hops = 0;
    int swipes = 0;
    int modelled = 0;     // syllables that carry a variation model and scores
    int earFlags = 0;     // syllables flagged "ear" (ignored by the reader)
    std::vector<int> alarmGaps; // ms of silence before each alarm
    double alarmGapMedian = 0.0;
    control::RuleValues centres{};
    std::vector<TypeRecipe> types;
};

// The two factory banks; `seed` is mixed into each bank's own seed.
BankRecipe recipeHf22938(std::uint64_t seed);
BankRecipe recipeHf22937(std::uint64_t seed);

// The centres the merge of the two must give (medians over both banks).
control::RuleValues mergedCentres();

} // namespace bankgen
