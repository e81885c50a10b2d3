#include "GestureDriver.h"

#include "control/ArchetypeWeights.h"
#include "control/MovementTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace {

using namespace fenwip::control;
using performtest::archetypesOf;
using performtest::makeEngine;
using performtest::syllablesSung;

constexpr double kMotions[] = {0.0, 0.25, 0.3, 0.5, 0.55, 0.7, 1.0};
constexpr double kTones[] = {0.0, 0.6, 1.0};

// Share of the total weight held by archetypes that move more than the
// geometric mean of the movement table.
double busyShare(const ArchetypeWeightTable& w)
{
    double busy = 0.0;
    double total = 0.0;
    for (int j = 0; j < kArchetypeCount; ++j)
    {
        total += w[static_cast<std::size_t>(j)];
        if (kGrammarMove[j] > kGrammarMoveGeometricMean)
            busy += w[static_cast<std::size_t>(j)];
    }
    return busy / total;
}

TEST(ArchetypeWeights, CalmMiddleMotionKeepsTheBaseTable)
{
    ensureGrammarMove();
    const double t = 0.6;
    const ArchetypeWeightTable expected = {1.1 * t, 0.28, 0.28, 0.18, 0.55, 0.22 * (1 - t),
                                           0.4 * (1 - t), 2.6, 0.06, 0.06, 0.0};
    const ArchetypeWeightTable w = archetypeWeights(0.5, t);
    for (int j = 0; j < kArchetypeCount; ++j)
        EXPECT_NEAR(w[static_cast<std::size_t>(j)], expected[static_cast<std::size_t>(j)], 1e-12) << j;
    // The whistle keeps a little chance even at the darkest tone.
    EXPECT_NEAR(archetypeWeights(0.5, 0.0)[kWhistleArchetype], 1.1 * 0.05, 1e-12);
}

// Movement values in the hundreds to thousands: a bias that grows with the
// movement's distance from the mean would overflow here.
TEST(ArchetypeWeights, FiniteAndBiasedTowardMovementAtEveryMotion)
{
    ensureGrammarMove();
    for (double tone : kTones)
    {
        double previousShare = -1.0;
        for (double motion : kMotions)
        {
            SCOPED_TRACE(testing::Message() << "motion " << motion << " tone " << tone);
            const ArchetypeWeightTable w = archetypeWeights(motion, tone);
            double total = 0.0;
            for (double x : w)
            {
                EXPECT_TRUE(std::isfinite(x));
                EXPECT_GE(x, 0.0);
                total += x;
            }
            EXPECT_GT(total, 0.0);
            EXPECT_EQ(w[kIntroArchetype], 0.0);
            const double share = busyShare(w);
            EXPECT_GT(share, previousShare);
            previousShare = share;
        }
    }
    // Out-of-range and non-finite inputs stay within the same bounds.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto [motion, tone] : {std::pair{nan, nan}, {-5.0, 7.0}, {1e300, -1e300}})
        for (double x : archetypeWeights(motion, tone))
            EXPECT_TRUE(std::isfinite(x) && x >= 0.0);
}

TEST(ArchetypeWeights, ElementCountsFollowMotion)
{
    const auto busy = elementCountWeights(1.0);
    const auto calm = elementCountWeights(0.0);
    EXPECT_DOUBLE_EQ(busy[0], 2.4);
    EXPECT_DOUBLE_EQ(busy[3], 0.1);
    EXPECT_DOUBLE_EQ(calm[0], 4.8);
    EXPECT_DOUBLE_EQ(calm[3], 0.02);
    EXPECT_EQ(elementCountWeights(std::numeric_limits<double>::quiet_NaN()), elementCountWeights(0.3));
}

struct ChoiceCase
{
    std::array<double, 4> weights;
    double u;
    int expected;
};

TEST(ArchetypeWeights, WeightedChoice)
{
    const double inf = std::numeric_limits<double>::infinity();
    const ChoiceCase cases[] = {
        {{0.0, 1.0, 0.0, 3.0}, 0.0, 1},    // a zero weight is never picked, not even by u = 0
        {{0.0, 1.0, 0.0, 3.0}, 0.25, 1},   // the running sum reaching u x total picks
        {{0.0, 1.0, 0.0, 3.0}, 0.2501, 3}, //
        {{0.0, 1.0, 0.0, 3.0}, 0.9999, 3}, //
        {{-4.0, 1.0, 1.0, 0.0}, 0.4, 1},   // negative weights count as 0
        {{0.0, 0.0, 0.0, 0.0}, 0.5, -1},   // nothing to pick
        {{1.0, inf, 1.0, 1.0}, 0.5, -1},   // an infinite total cannot be drawn from
        {{1.0, 1.0, 1.0, 1.0}, 1.5, -1},   // u past the end
    };
    for (const ChoiceCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "u " << c.u);
        EXPECT_EQ(weightedChoice(c.weights.data(), 4, c.u), c.expected);
    }
}

// The archetypes composed into a note's motif, over many notes: every motion
// uses a variety of archetypes, and with variation no archetype is composed
// three times in a row (intro elements, which are all alike, aside).
TEST(ArchetypeWeights, ComposedSyllablesVaryAtEveryMotionAndTone)
{
    auto engine = makeEngine();
    for (double tone : kTones)
    {
        for (double motion : kMotions)
        {
            SCOPED_TRACE(testing::Message() << "motion " << motion << " tone " << tone);
            engine->motion = motion;
            engine->tone = tone;
            engine->variation = 0.3;
            engine->speed = 4.0;
            engine->density = 1.0;
            std::set<int> used;
            for (std::uint32_t seed = 1; seed <= 60; ++seed)
            {
                engine->noteOn(6900.0, 100, seed);
                std::vector<int> run;
                for (const auto& syllable : syllablesSung(*engine, engine->motifSize()))
                    for (int a : archetypesOf(syllable))
                        run.push_back(a);
                for (std::size_t i = 2; i < run.size(); ++i)
                {
                    const bool triple = run[i] == run[i - 1] && run[i] == run[i - 2];
                    ASSERT_FALSE(triple && run[i] != kIntroArchetype) << "seed " << seed << " at " << i;
                }
                for (int a : run)
                    if (a != kIntroArchetype)
                        used.insert(a);
            }
            EXPECT_GE(used.size(), 4u);
        }
    }
}

} // namespace
