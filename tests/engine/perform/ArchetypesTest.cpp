/*
 * Checks generateArchetype, which turns an archetype name, a FixedParamBag of named values and a
 * seed into a GestureInstance with a duration, pitch, amp, tone and side curves on kCurvePoints
 * grid points, and extra values. The helpers build a bag from name/value pairs, call the
 * generator, then measure the curves it returns (peaks, loud runs). Each test covers one rule:
 * clamping and ignoring of parameters, name matching in the bag, trill element counts, the seeded
 * buzz walk, the 0 dB amplitude peak, the fallback for unknown names, and the shapes of the side,
 * extra and sweep outputs.
 */
#include "control/Archetypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace fenwip::control;

// Non-finite inputs: the cases below expect the trill to come out at 400 ms for both NaN and
// infinity.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Adds the pairs in order and ignores add's result, so a pair the bag refuses is silently left
// out; the seed defaults to 1.
GestureInstance make(const char* name, std::initializer_list<std::pair<const char*, double>> values = {},
                     std::uint64_t seed = 1)
{
    FixedParamBag bag;
    for (const auto& [key, value] : values)
        bag.add(key, value);
    return generateArchetype(name, bag, seed);
}

double maxOf(const std::array<double, kCurvePoints>& curve)
{
    return *std::max_element(curve.begin(), curve.end());
}

// Runs of grid points louder than -20 dB: one per sounding trill element.
int loudRuns(const GestureCurves& curves)
{
    int runs = 0;
    bool inside = false;
    for (double a : curves.amp)
    {
        // A run is counted on its rising edge, where a point is louder than -20 dB and the one
        // before was not; amps {-120, -5, -3, -120, -1} give 2 runs.
        if (a > -20.0 && !inside)
            ++runs;
        inside = a > -20.0;
    }
    return runs;
}

// One clamping expectation: the archetype, the single parameter set on it, its value and the
// durationMs that should result.
struct DurationCase
{
    const char* archetype;
    const char* param;
    double value;
    double expectedMs;
};

TEST(Archetypes, ParametersAreClampedAndUnknownOnesIgnored)
{
    // Whistle's dur 1000 is held at 800 and 10 at 80; chip's 5 at 8; intro's 1e300 at 120 and
    // buzz's -1e300 at 50. An unlisted name leaves whistle at its 250 ms default.
    const DurationCase cases[] = {
        {"whistle", "dur", 1000.0, 800.0}, {"whistle", "dur", 10.0, 80.0}, {"chip", "dur", 5.0, 8.0},
        {"trill", "dur", kNaN, 400.0},     {"trill", "dur", kInf, 400.0}, {"whistle", "nonexistent", 500.0, 250.0},
        {"intro", "dur", 1.0e300, 120.0},  {"buzz", "dur", -1.0e300, 50.0},
    };
    for (const DurationCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.archetype) + " " + c.param + " " + std::to_string(c.value));
        EXPECT_DOUBLE_EQ(make(c.archetype, {{c.param, c.value}}).durationMs, c.expectedMs);
    }
    // A name the archetype does not list changes nothing.
    const GestureInstance plain = make("whistle");
    // Comparing whole std::array curves with == needs bit-identical output, not merely close
    // output.
    const GestureInstance foreign = make("whistle", {{"depth", 2000.0}, {"interval", -900.0}});
    EXPECT_EQ(plain.curves.pitch, foreign.curves.pitch);
    EXPECT_EQ(plain.curves.amp, foreign.curves.amp);
    // An out-of-range excursion is held at the range's end: the arch at 300.
    EXPECT_NEAR(maxOf(make("whistle", {{"arch", 5000.0}}).curves.pitch), 300.0, 1.0);
}

TEST(Archetypes, BagMatchesNamesByTextNotOnlyByPointer)
{
    // The string literal "dur" used elsewhere and this std::string buffer are different addresses,
    // so a match here shows the names are compared by their characters.
    const std::string copied = "dur"; // a different pointer with the same text
    FixedParamBag bag;
    bag.add(copied.c_str(), 600.0);
    EXPECT_DOUBLE_EQ(generateArchetype("whistle", bag, 1).durationMs, 600.0);

    FixedParamBag full;
    // Every add of the repeated name "tone" succeeds: duplicates are stored, not merged, until
    // kMaxArchetypeParams entries fill the bag.
    for (int i = 0; i < kMaxArchetypeParams; ++i)
        EXPECT_TRUE(full.add("tone", 0.1 * i));
    EXPECT_FALSE(full.add("dur", 700.0));
    EXPECT_FALSE(bag.add(nullptr, 1.0));
    // The first entry of a repeated name wins.
    EXPECT_DOUBLE_EQ(full.find("tone")->value, 0.0);
}

struct TrillCase
{
    double durMs;
    double rate;
    int elements;
};

TEST(Archetypes, TrillElementCountRoundsHalfAwayFromZero)
{
    // Elements are dur × rate / 1000 rounded half away from zero: 100×6 → 0.6 → 1, 400×22 → 8.8 →
    // 9, 150×10 → 1.5 → 2, 250×10 → 2.5 → 3, 300×20 → 6.
    const TrillCase cases[] = {{100.0, 6.0, 1}, {400.0, 22.0, 9}, {150.0, 10.0, 2}, {250.0, 10.0, 3}, {300.0, 20.0, 6}};
    for (const TrillCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dur " << c.durMs << " rate " << c.rate);
        EXPECT_EQ(loudRuns(make("trill", {{"dur", c.durMs}, {"rate", c.rate}}).curves), c.elements);
    }
}

TEST(Archetypes, BuzzWalkFollowsItsSeed)
{
    const GestureInstance a = make("buzz", {}, 77);
    const GestureInstance b = make("buzz", {}, 77);
    const GestureInstance c = make("buzz", {}, 78);
    EXPECT_EQ(a.curves.pitch, b.curves.pitch);
    // A one-step change of seed has to change the walk, so the seed reaches the generator's random
    // source.
    EXPECT_NE(a.curves.pitch, c.curves.pitch);
    // Seed 0 counts as 1.
    EXPECT_EQ(make("buzz", {}, 0).curves.pitch, make("buzz", {}, 1).curves.pitch);
    // The walk is scaled to the wobble, plus an 18-cent vibrato.
    EXPECT_LE(maxOf(a.curves.pitch), 30.0 + 18.0 + 1e-9);
    // The spread between highest and lowest pitch must exceed 10 cents, so the walk really moves
    // and does not merely stay under the bound above.
    EXPECT_GT(maxOf(a.curves.pitch) - *std::min_element(a.curves.pitch.begin(), a.curves.pitch.end()), 10.0);
    // No wobble: flat, without the vibrato either.
    const GestureInstance still = make("buzz", {{"wobble", 0.0}}, 77);
    for (double p : still.curves.pitch)
        ASSERT_EQ(p, 0.0);
}

TEST(Archetypes, EveryAmplitudeCurvePeaksAtZeroDecibels)
{
    // setting 0 leaves the bag empty (the loop condition needs setting > 0), 1 gives each listed
    // parameter its min and 2 its max.
    for (const ArchetypeSpec& def : kArchetypes)
    {
        // Defaults, every parameter at its minimum, every one at its maximum.
        for (int setting = 0; setting < 3; ++setting)
        {
            FixedParamBag bag;
            for (int i = 0; i < def.paramCount && setting > 0; ++i)
                bag.add(def.params[i].name, setting == 1 ? def.params[i].min : def.params[i].max);
            SCOPED_TRACE(testing::Message() << def.name << " setting " << setting);
            const GestureInstance element = generateArchetype(def.name, bag, 5);
            // The loudest point is normalised to 0 dB for every archetype and every setting.
            EXPECT_NEAR(maxOf(element.curves.amp), 0.0, 1e-12);
            for (double a : element.curves.amp)
                ASSERT_TRUE(std::isfinite(a) && a >= -120.0 - 1e-9) << a;
            for (double p : element.curves.pitch)
                ASSERT_TRUE(std::isfinite(p));
        }
    }
    // The trill's silent part of each element sits at its -120 dB floor.
    const GestureInstance trill = make("trill", {{"duty", 0.2}});
    EXPECT_NEAR(*std::min_element(trill.curves.amp.begin(), trill.curves.amp.end()), -120.0, 1e-9);
}

TEST(Archetypes, UnknownNameGivesFlatCurves)
{
    // A capitalised name, an empty one, an unlisted one and one with a trailing space all miss, so
    // names match exactly.
    for (const char* name : {"Whistle", "", "warble", "whistle "})
    {
        SCOPED_TRACE(name);
        const GestureInstance element = make(name, {{"dur", 500.0}});
        // The fallback lasts 100 ms whatever dur is given, because the dur of 500 is not applied.
        EXPECT_DOUBLE_EQ(element.durationMs, 100.0);
        EXPECT_EQ(element.basePitchCents, 0.0);
        for (int i = 0; i < kCurvePoints; ++i)
        {
            const std::size_t k = static_cast<std::size_t>(i);
            ASSERT_EQ(element.curves.pitch[k], 0.0);
            ASSERT_EQ(element.curves.amp[k], 0.0);
            ASSERT_EQ(element.curves.tone[k], 0.0);
            ASSERT_EQ(element.curves.side[k], 0.0);
        }
        for (double e : element.extra)
            EXPECT_TRUE(std::isnan(e));
    }
}

TEST(Archetypes, SidesExtrasAndSweepShapes)
{
    const GestureInstance sweep = make("switch_sweep", {{"crossover", 0.5}});
    // Grid point i sits at t = i/63, so with crossover 0.5 point 31 (t ≈ 0.492) is still on side 1
    // and point 32 (t ≈ 0.508) has switched to -1.
    EXPECT_EQ(sweep.curves.side[31], 1.0); // t = 31/63 < 0.5
    EXPECT_EQ(sweep.curves.side[32], -1.0);
    for (double s : make("two_voice").curves.side)
        ASSERT_EQ(s, 0.0);
    for (double s : make("chip").curves.side)
        ASSERT_EQ(s, -1.0);

    // stack passes oec_ratio through as extra[0], and two_voice passes interval through as
    // extra[2]; both leave extra[1] NaN.
    EXPECT_DOUBLE_EQ(make("stack", {{"oec_ratio", 7.5}}).extra[0], 7.5);
    EXPECT_DOUBLE_EQ(make("two_voice", {{"interval", -300.0}}).extra[2], -300.0);
    for (const char* name : {"whistle", "trill", "buzz", "intro"})
        for (double e : make(name).extra)
            EXPECT_TRUE(std::isnan(e)) << name;
    for (const char* name : {"stack", "two_voice"})
        EXPECT_TRUE(std::isnan(make(name).extra[1])) << name;

    // The sweeps read a tone they do not list: 0.8 unless given.
    EXPECT_DOUBLE_EQ(make("upsweep").curves.tone[10], 0.8);
    EXPECT_DOUBLE_EQ(make("downsweep", {{"tone", 0.25}}).curves.tone[10], 0.25);

    // Curvature 0 sweeps linearly; a positive one moves fast first.
    const GestureInstance linear = make("upsweep", {{"curvature", 0.0}, {"depth", 630.0}});
    // With curvature 0 the upsweep is the straight line -630 × (1 - i/63): point 0 is at -630 and
    // point 63 reaches 0.
    for (int i = 0; i < kCurvePoints; ++i)
        ASSERT_NEAR(linear.curves.pitch[static_cast<std::size_t>(i)], -630.0 * (1.0 - i / 63.0), 1e-9);
    const GestureInstance fast = make("downsweep", {{"curvature", 6.0}, {"depth", 1000.0}});
    // Point 16 is at t ≈ 0.25, and more than 700 of the 1000 cents are already gone there.
    EXPECT_LT(fast.curves.pitch[16], -700.0); // most of the fall in the first quarter
    EXPECT_DOUBLE_EQ(fast.curves.pitch[0], 0.0);
    EXPECT_NEAR(fast.curves.pitch[63], -1000.0, 1e-9);
}

} // namespace
