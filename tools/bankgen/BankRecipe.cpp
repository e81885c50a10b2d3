/*
 * Builds the fixed recipes of the two factory banks and the merged centres the two must give
 * together. Each recipe's totals agree with its type list: in hf_22938 the alarm types give 12 + 5
 * = 17 alarms, the five hop types 28 + 26 + 20 + 22 + 20 = 116 hops, the twelve sweep types 276
 * swipes, and all twenty-three types 436 syllables.
 */
#include "bankgen/BankRecipe.h"

#include "dsp/Rng.h"

namespace bankgen {

namespace {

// The braces follow TypeRecipe's field order (label, kind, hop, count), so hop goes before count
// there even though callers pass count first and may leave hop out.
TypeRecipe type(const char* label, Kind kind, int count, bool hop = false)
{
    return TypeRecipe{label, kind, hop, count};
}

} // namespace

BankRecipe recipeHf22938(std::uint64_t seed)
{
    BankRecipe r;
    r.name = "hf_22938";
    r.fileName = "hf_22938_bank.json";
    // XOR with the bank's number before mixing gives each bank its own seed from one caller seed;
    // the same caller seed always yields the same recipe.
    r.seed = fenwip::dsp::mix64(seed ^ 22938u);
    r.phrases = 36;
    r.syllables = 436;
    r.contourPoints = 46623;
    r.shortestContour = 43;
    r.longestContour = 441;
    r.alarms = 17;
    r.hops = 116;
    r.swipes = 276;
    r.modelled = 231;
    r.earFlags = 11;
    // Sorted: the ninth of seventeen is 61; together with the other bank's
    // gaps the fourteenth of twenty-seven is 60.
    r.alarmGaps = {18, 27, 33, 40, 47, 52, 55, 60, 61, 62, 66, 70, 74, 79, 83, 88, 90};
    r.alarmGapMedian = 61.0;
    r.centres = {10561.2, 10550.4, 10469.9, 10465.1};
    r.types = {
        type("alarm", Kind::Alarm, 12),
        type("alarm_grillon", Kind::Alarm, 5),
        type("swipe", Kind::Swipe, 28, true),
        type("Hswipe", Kind::HookedSwipe, 26, true),
        type("swipe+swipe", Kind::DoubleSwipe, 20, true),
        type("swipe", Kind::Swipe, 30),
        type("swipe", Kind::Swipe, 26),
        type("Hswipe", Kind::HookedSwipe, 24),
        type("swipe+swipe", Kind::DoubleSwipe, 20),
        type("swipe", Kind::Swipe, 22),
        type("Hswipe", Kind::HookedSwipe, 20),
        type("swipe", Kind::Swipe, 22),
        type("swipe+swipe", Kind::DoubleSwipe, 18),
        type("Hswipe", Kind::HookedSwipe, 20),
        type("double", Kind::TwoNote, 22, true),
        type("peep", Kind::Peep, 20, true),
        type("peep", Kind::Peep, 18),
        type("trill", Kind::Trill, 14),
        type("double", Kind::TwoNote, 16),
        type("peep", Kind::Peep, 14),
        type("trill", Kind::Trill, 13),
        type("double", Kind::TwoNote, 14),
        type("peep", Kind::Peep, 12),
    };
    return r;
}

BankRecipe recipeHf22937(std::uint64_t seed)
{
    BankRecipe r;
    r.name = "hf_22937";
    r.fileName = "hf_22937_bank.json";
    r.seed = fenwip::dsp::mix64(seed ^ 22937u);
    // Totals check against the types below: 7 + 3 = 10 alarms, 26 + 24 + 20 + 19 + 18 = 107 hops,
    // 207 sweeps and 358 syllables in all.
    r.phrases = 23;
    r.syllables = 358;
    r.contourPoints = 40902;
    r.shortestContour = 42;
    r.longestContour = 332;
    r.alarms = 10;
    r.hops = 107;
    r.swipes = 207;
    r.modelled = 153;
    r.earFlags = 0;
    // Sorted: the fifth and sixth of ten are 56 and 58 (median 57).
    r.alarmGaps = {22, 35, 44, 51, 56, 58, 63, 71, 80, 88};
    r.alarmGapMedian = 57.0;
    // Centres are ordered rule, steady, landing, average, the order in which measureAnchors
    // returns them.
    r.centres = {10615.5, 10616.1, 10402.8, 10561.5};
    r.types = {
        type("alarm", Kind::Alarm, 7),
        type("alarm_grillon", Kind::Alarm, 3),
        type("swipe", Kind::Swipe, 26, true),
        type("Hswipe", Kind::HookedSwipe, 24, true),
        type("swipe+swipe", Kind::DoubleSwipe, 20, true),
        type("swipe", Kind::Swipe, 24),
        type("swipe", Kind::Swipe, 22),
        type("Hswipe", Kind::HookedSwipe, 20),
        type("swipe+swipe", Kind::DoubleSwipe, 18),
        type("swipe", Kind::Swipe, 20),
        type("Hswipe", Kind::HookedSwipe, 17),
        type("swipe", Kind::Swipe, 16),
        type("double", Kind::TwoNote, 19, true),
        type("peep", Kind::Peep, 18, true),
        type("peep", Kind::Peep, 24),
        type("trill", Kind::Trill, 20),
        type("double", Kind::TwoNote, 22),
        type("peep", Kind::Peep, 20),
        type("trill", Kind::Trill, 18),
    };
    return r;
}

control::RuleValues mergedCentres()
{
    // Per rule each merged value lies strictly between the two banks' centres, e.g. rule 0 between
    // 10561.2 and 10615.5; fitCentres throws otherwise.
    return {10579.2, 10575.5, 10452.05, 10504.7};
}

} // namespace bankgen
