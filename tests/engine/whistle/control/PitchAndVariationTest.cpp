/*
 * Checks how the player's pitch choice and its per-syllable random variation come out: pitchTarget
 * places a note from the context's mode and size plus a centre, naturalVariation draws stretch and
 * rate within bounds set by amount, swipe and hop, and syllableSeed gives each syllable of a
 * singer its own seed. Each test builds a fresh PlayContext or BankSyllable, so no state passes
 * between them.
 */
#include "control/NaturalVariation.h"
#include "control/SyllableBank.h"
#include "dsp/Rng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace fenwip::control;

namespace {

// One pitchTarget case; the note, centre and expected target are all in cents, so key 60 is 6000
// and an octave is 1200.
struct TargetCase
{
    const char* name;
    int note;
    int followKeyboard;
    double sizeSemitones;
    double centre;
    double expected;
};

// Worked from the cases: in own mode note 61 has class 100, and with centre 10000 the candidates
// 100 + 1200·n give 9700 (300 away) over 10900 (900 away); size 12 raises the centre to 11200,
// which makes 10900 the nearest. In follow mode key 60 gives 6000 + 3600 = 9600, and size -7 takes
// 700 off that.
TEST(PitchTarget, OwnHeightAndFollowTheKeyboard)
{
    const TargetCase cases[] = {
        {"own: nearest candidate below the centre", 61, 0, 0.0, 10000.0, 9700.0},
        {"own: nearest candidate is the lower octave", 60, 0, 0.0, 10000.0, 9600.0},
        {"own: a tie takes the lower candidate", 66, 0, 0.0, 9600.0, 9000.0},
        {"own: size moves the centre, not the class", 61, 0, 12.0, 10000.0, 10900.0},
        {"own: a centre above every candidate gives the top one", 0, 0, 0.0, 20000.0, 13200.0},
        {"own: a centre below every candidate gives the class itself", 5, 0, -12.0, -3000.0, 500.0},
        {"follow: three octaves above the key", 60, 1, 0.0, 10000.0, 9600.0},
        {"follow: size adds semitones", 60, 1, -7.0, 10000.0, 8900.0},
        {"follow: top key at size +12", 127, 1, 12.0, 10000.0, 17500.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayContext context;
        context.followKeyboard = c.followKeyboard;
        context.sizeSemitones = c.sizeSemitones;
        EXPECT_DOUBLE_EQ(pitchTarget(c.note, context, c.centre), c.expected);
    }
}

struct VariationCase
{
    const char* name;
    double amount;
    bool swipe;
    bool hop;
    // Bounds expected for the drawn stretch and rate; at amount 1 stretch spans 0.8 to 1.6 and
    // rate 0.6 to 1.6.
    double stretchLo, stretchHi, rateLo, rateHi;
};

TEST(NaturalVariation, RangesFollowAmountSwipeAndHop)
{
    // A swipe lifts the stretch bound to 2.0, a hop caps the rate at 1.0, and amount 0.5 raises
    // each bound to the power 0.5.
    const VariationCase cases[] = {
        {"ordinary, full amount", 1.0, false, false, 0.8, 1.6, 0.6, 1.6},
        {"swipe stretches further", 1.0, true, false, 0.8, 2.0, 0.6, 1.6},
        {"hop never widens", 1.0, false, true, 0.8, 1.6, 0.6, 1.0},
        {"half amount takes square roots", 0.5, false, false, std::sqrt(0.8), std::sqrt(1.6), std::sqrt(0.6),
         std::sqrt(1.6)},
    };
    const PlayContext context;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BankSyllable syllable;
        syllable.isSwipe = c.swipe;
        syllable.hop = c.hop;
        double minStretch = 1e9, maxStretch = 0.0, minRate = 1e9, maxRate = 0.0;
        int hopAtOne = 0;
        // 4000 seeds from a single singer are enough for the extremes to come within 1% of each
        // bound.
        for (std::uint32_t k = 0; k < 4000; ++k)
        {
            const Variation v = naturalVariation(syllableSeed(0x1234567887654321ULL, k), c.amount, syllable, context);
            minStretch = std::min(minStretch, v.stretch);
            maxStretch = std::max(maxStretch, v.stretch);
            minRate = std::min(minRate, v.rate);
            maxRate = std::max(maxRate, v.rate);
            hopAtOne += v.rate == 1.0 ? 1 : 0;
        }
        // Inside the bounds and spread over nearly all of the range.
        EXPECT_GE(minStretch, c.stretchLo - 1e-12);
        EXPECT_LE(maxStretch, c.stretchHi + 1e-12);
        EXPECT_GE(minRate, c.rateLo - 1e-12);
        EXPECT_LE(maxRate, c.rateHi + 1e-12);
        // These four lower limits on the spread catch a draw that stays inside the bounds but
        // never uses the whole range.
        EXPECT_LT(minStretch, c.stretchLo * 1.01);
        EXPECT_GT(maxStretch, c.stretchHi * 0.99);
        EXPECT_LT(minRate, c.rateLo * 1.01);
        EXPECT_GT(maxRate, c.rateHi * 0.99);
        if (c.hop) // every draw above 1 is limited to 1: about half of them
        {
            EXPECT_GT(hopAtOne, 1500);
        }
    }
}

// Because the draw is uniform in the logarithm, half the stretches fall below sqrt(0.8 × 1.6),
// about 1.131.
TEST(NaturalVariation, LogUniformMedianSitsAtTheGeometricMean)
{
    BankSyllable syllable;
    const PlayContext context;
    std::vector<double> stretches;
    for (std::uint32_t k = 0; k < 4001; ++k)
        stretches.push_back(naturalVariation(syllableSeed(99, k), 1.0, syllable, context).stretch);
    // With 4001 values, nth_element puts the exact median at index 2000.
    std::nth_element(stretches.begin(), stretches.begin() + 2000, stretches.end());
    EXPECT_NEAR(stretches[2000], std::sqrt(0.8 * 1.6), 0.03);
}

TEST(NaturalVariation, SeedsOfASingerDifferPerSyllable)
{
    EXPECT_NE(syllableSeed(5, 0), syllableSeed(5, 1));
    EXPECT_NE(syllableSeed(5, 0), syllableSeed(6, 0));
    // Fixes the exact seed for singer 5 and syllable 0, so any change to the seed formula shows up
    // here.
    const std::uint64_t expected =
        fenwip::dsp::mix64(((1ULL * 0xd1b54a32d192ed03ULL) ^ 5ULL) + 0x9e3779b97f4a7c15ULL);
    EXPECT_EQ(syllableSeed(5, 0), expected);
}

} // namespace
