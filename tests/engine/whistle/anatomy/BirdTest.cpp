/*
 * Tests model::anatomy::Bird. set() takes Params, clamps each field to its range and replaces
 * non-finite fields with their defaults. It then derives the terms the voice uses: harmonic
 * weights and their norm, makeup gain, pitch factor, second-voice ratio, rattle and tremor rates,
 * and the nonNeutral flag. currentState and referenceState describe the vocal tract at a
 * frequency, and ratio, response and harmonicResponses evaluate a state, so the tests pair those
 * calls the same way the voice would.
 */
#include "model/anatomy/Bird.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using fenwip::model::anatomy::Bird;
using fenwip::model::anatomy::field;
using fenwip::model::anatomy::kParamCount;
using fenwip::model::anatomy::kParamRanges;
using fenwip::model::anatomy::Params;
using fenwip::model::anatomy::State;

namespace {

Bird birdWith(const Params& p)
{
    Bird b;
    b.set(p);
    return b;
}

// Compares every derived term and every parameter field with exact equality. Two birds built from
// different Params therefore only pass if set() ends with bit-identical values. harmonicWeight
// holds harmonics 2 to 10 at indices 0 to 8.
void expectSameTerms(const Bird& a, const Bird& b)
{
    EXPECT_EQ(a.harmonicNorm, b.harmonicNorm);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(a.harmonicWeight[k], b.harmonicWeight[k]) << "harmonic " << k + 2;
    EXPECT_EQ(a.makeupGain, b.makeupGain);
    EXPECT_EQ(a.pitchFactor, b.pitchFactor);
    EXPECT_EQ(a.twinRatio, b.twinRatio);
    EXPECT_EQ(a.rattleHz, b.rattleHz);
    EXPECT_EQ(a.tremorDepth, b.tremorDepth);
    EXPECT_EQ(a.tremorHz, b.tremorHz);
    EXPECT_EQ(a.nonNeutral, b.nonNeutral);
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_EQ(field(a.params, i), field(b.params, i)) << "field " << i;
}

} // namespace

TEST(AnatomyBird, DefaultBirdIsNeutralAndMatchesTheReference)
{
    const Bird b = birdWith(Params{});
    EXPECT_FALSE(b.nonNeutral);
    EXPECT_EQ(b.makeupGain, 1.0);
    EXPECT_EQ(b.pitchFactor, 1.0);
    EXPECT_EQ(b.twinRatio, 0.0);
    EXPECT_EQ(b.tremorDepth, 0.0);
    EXPECT_EQ(b.rattleHz, 150.0);
    EXPECT_NEAR(b.harmonicNorm, 1.0, 1e-12);

    for (double f : {500.0, 2300.0, 3685.0, 7000.0, 15000.0}) {
        SCOPED_TRACE(f);
        // For the default bird, the current and reference states give exactly the same response,
        // so the ratio is exactly 1 at every tested frequency.
        EXPECT_EQ(b.ratio(f, b.currentState(f), b.referenceState(f)), 1.0);
    }

    // The rest volume is the one that resonates at the reference note.
    const State s = b.referenceState(3685.0);
    EXPECT_NEAR(s.cavityVolume / b.restVolume, 1.0, 1e-9);
    EXPECT_NEAR(s.resonanceHz, 3685.0, 1e-6);
    EXPECT_NEAR(s.effectiveGape, 0.5, 1e-15);
    // The delay is checked with EXPECT_DOUBLE_EQ, within a few units in the last place, rather
    // than with a tolerance.
    EXPECT_DOUBLE_EQ(s.tracheaDelay, 0.00018857142857142857);
}

TEST(AnatomyBird, MakeupGainOfSingleChanges)
{
    struct Case
    {
        const char* what;
        Params params;
        double gain;
    };
    // Each case changes a single field and leaves the others at their defaults.
    Params beak, pouch, gape;
    beak.beak_mm = 18.0;
    pouch.pouch = 3.2;
    gape.gape = 0.05;
    const Case cases[] = {
        {"beak 18 mm", beak, 1.064},
        {"pouch 3.2", pouch, 1.381},
        {"gape 0.05", gape, 1.325},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bird b = birdWith(c.params);
        EXPECT_NEAR(b.makeupGain, c.gain, 0.001);
        EXPECT_TRUE(b.nonNeutral);
    }
}

TEST(AnatomyBird, NonFiniteValueActsAsItsDefault)
{
    // A bird away from every default, so each replaced value shows.
    Params base;
    base.size = 1.4;
    base.trachea_mm = 60.0;
    base.pouch = 2.0;
    base.beak_mm = 12.0;
    base.gape = 0.3;
    base.lips = 0.5;
    base.tuning = 0.4;
    base.twin_st = 7.0;
    base.buzz = 0.3;
    base.tremor = 0.6;
    base.breath = 0.2;

    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (int i = 0; i < kParamCount; ++i) {
        // The expected bird is base with field i set to its range default, so any term that
        // differs shows that field i was not the one replaced.
        Params withDefault = base;
        field(withDefault, i) = kParamRanges[i].defaultValue;
        const Bird expected = birdWith(withDefault);
        // Each field is tried with NaN, +infinity and -infinity in turn.
        for (double v : bad) {
            SCOPED_TRACE(testing::Message() << "field " << i << " value " << v);
            Params p = base;
            field(p, i) = v;
            expectSameTerms(birdWith(p), expected);
        }
    }
}

TEST(AnatomyBird, AllNotFiniteIsTheDefaultBird)
{
    Params p;
    for (int i = 0; i < kParamCount; ++i)
        field(p, i) = std::numeric_limits<double>::quiet_NaN();
    // With every field NaN, each one falls back to its default, so the result must equal a bird
    // built from default Params.
    expectSameTerms(birdWith(p), birdWith(Params{}));
}

TEST(AnatomyBird, SecondVoiceThreshold)
{
    // Shifts smaller than 0.05 semitones in size, such as ±0.04, give ratio 0, meaning no second
    // voice. Shifts of ±0.06 already count. Shifts beyond an octave clamp, so 30 gives 2.0 and -30
    // gives 0.5.
    const struct
    {
        double semitones;
        double ratio;
    } cases[] = {
        {0.04, 0.0},
        {-0.04, 0.0},
        {0.06, std::pow(2.0, 0.06 / 12.0)},
        {-0.06, std::pow(2.0, -0.06 / 12.0)},
        {7.0, std::pow(2.0, 7.0 / 12.0)},
        {12.0, 2.0},
        {30.0, 2.0},
        {-30.0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.semitones);
        Params p;
        p.twin_st = c.semitones;
        EXPECT_DOUBLE_EQ(birdWith(p).twinRatio, c.ratio);
    }
}

TEST(AnatomyBird, LipsScaleEveryHarmonic)
{
    const struct
    {
        double lips;
        double lift;
    } cases[] = {{-1.0, std::pow(10.0, -0.9)}, {0.0, 1.0}, {1.0, std::pow(10.0, 1.5)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lips);
        Params p;
        p.lips = c.lips;
        const Bird b = birdWith(p);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(b.harmonicWeight[k] / b.harmonicNorm,
                        fenwip::model::anatomy::kHarmonicBase[k] * c.lift, 1e-12);
    }
    Params hard;
    hard.lips = 1.0;
    const Bird b = birdWith(hard);
    // The second harmonic reaches about the fundamental's level before the norm,
    // and the norm pulls the whole series down.
    EXPECT_NEAR(b.harmonicWeight[0] / b.harmonicNorm, 0.9993, 1e-3);
    EXPECT_LT(b.harmonicNorm, 0.85);
}

TEST(AnatomyBird, ClampedValuesAndDerivedTerms)
{
    Params p;
    p.size = 5.0;
    p.tremor = 3.0;
    p.buzz = -1.0;
    const Bird b = birdWith(p);
    // A size of 5 clamps to 2 and a buzz of -1 clamps to 0. Pitch factor and rattle rate both fall
    // as size rises: size 2 gives 0.5 and 75 Hz, against 1.0 and 150 Hz for the default.
    EXPECT_EQ(b.params.size, 2.0);
    EXPECT_EQ(b.params.buzz, 0.0);
    EXPECT_EQ(b.pitchFactor, 0.5);
    EXPECT_EQ(b.rattleHz, 75.0);
    EXPECT_DOUBLE_EQ(b.tremorDepth, 0.142);
    EXPECT_EQ(b.tremorHz, 48.0);

    Params tiny;
    tiny.size = 0.5;
    // At size 0.5 the pitch factor doubles to 2.0, which matches 1/size like the clamped case
    // above.
    EXPECT_EQ(birdWith(tiny).pitchFactor, 2.0);
}

TEST(AnatomyBird, NearDefaultCountsAsNeutral)
{
    Params p;
    // A gape 5e-10 from its default still counts as neutral, but 5e-9 does not, so the neutral
    // tolerance lies between the two.
    p.gape = 0.5 + 5e-10;
    EXPECT_FALSE(birdWith(p).nonNeutral);
    p.gape = 0.5 + 5e-9;
    EXPECT_TRUE(birdWith(p).nonNeutral);
}

TEST(AnatomyBird, RatioAndMakeupStayInRangeForExtremeBirds)
{
    const double pouches[] = {0.3, 1.0, 3.2};
    const double beaks[] = {3.5, 18.0};
    const double gapes[] = {0.05, 0.95};
    const double tunings[] = {0.0, 1.0};
    const double windpipes[] = {14.0, 80.0};
    // These loops cover 3 × 2 × 2 × 2 × 2 = 48 extreme birds. For each one the frequency sweep
    // steps up by a factor of 1.17 from 20 Hz to below 24 kHz.
    for (double pouch : pouches)
        for (double beak : beaks)
            for (double gape : gapes)
                for (double tuning : tunings)
                    for (double windpipe : windpipes) {
                        Params p;
                        p.pouch = pouch;
                        p.beak_mm = beak;
                        p.gape = gape;
                        p.tuning = tuning;
                        p.trachea_mm = windpipe;
                        const Bird b = birdWith(p);
                        SCOPED_TRACE(testing::Message() << "pouch " << pouch << " beak " << beak
                                                        << " gape " << gape << " tuning " << tuning
                                                        << " windpipe " << windpipe);
                        EXPECT_GE(b.makeupGain, 0.125);
                        EXPECT_LE(b.makeupGain, 8.0);
                        for (double f = 20.0; f < 24000.0; f *= 1.17) {
                            const double r = b.ratio(f, b.currentState(f), b.referenceState(f));
                            // ASSERT ends the test at the first frequency out of range, instead of
                            // reporting every later point.
                            ASSERT_GE(r, 0.03) << f;
                            ASSERT_LE(r, 8.0) << f;
                        }
                    }
}

TEST(AnatomyBird, RatioOfAnUndefinedFrequencyIsNeutral)
{
    Params p;
    p.pouch = 2.5;
    const Bird b = birdWith(p);
    // A zero or NaN frequency must give a ratio of exactly 1.
    for (double f : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(b.ratio(f, b.currentState(f), b.referenceState(f)), 1.0);
    }
}

TEST(AnatomyBird, TuningFollowsTheNoteWithinThePouchRange)
{
    // follow keeps the default tuning, which follows the note; rest sets tuning to 0, so its pouch
    // does not move.
    Params follow;
    Params rest;
    rest.tuning = 0.0;
    const Bird following = birdWith(follow);
    const Bird resting = birdWith(rest);
    // Inside the pouch's range the followed pouch resonates at the note.
    for (double f : {3000.0, 4000.0, 5000.0}) {
        SCOPED_TRACE(f);
        EXPECT_NEAR(following.currentState(f).resonanceHz / f, 1.0, 1e-9);
        // With tuning 0, the pouch keeps its rest volume whatever the note.
        EXPECT_NEAR(resting.currentState(f).cavityVolume, resting.restVolume, 1e-18);
    }
    // Between the ends the volume is the geometric blend of both.
    Params half;
    half.tuning = 0.5;
    const Bird halfway = birdWith(half);
    for (double f : {2500.0, 5000.0}) {
        SCOPED_TRACE(f);
        // With tuning 0.5, the volume must be the geometric mean of the fully followed volume and
        // the resting volume at the same note.
        const double expected =
            std::sqrt(following.currentState(f).cavityVolume * resting.currentState(f).cavityVolume);
        EXPECT_NEAR(halfway.currentState(f).cavityVolume / expected, 1.0, 1e-12);
    }
    // Far below the range the pouch stops at its largest volume.
    EXPECT_NEAR(following.currentState(300.0).cavityVolume, following.maxVolume, 1e-18);
    // Far above the range, the followed pouch stops at its smallest volume.
    EXPECT_NEAR(following.currentState(20000.0).cavityVolume, following.minVolume, 1e-18);
}

TEST(AnatomyBird, HarmonicResponsesMatchSingleEvaluations)
{
    Params odd;
    odd.pouch = 2.7;
    odd.beak_mm = 15.0;
    odd.trachea_mm = 77.0;
    odd.tuning = 0.3;
    for (const Params& p : {Params{}, odd}) {
        const Bird b = birdWith(p);
        for (double f0 : {1500.0, 3685.0, 7900.0}) {
            SCOPED_TRACE(f0);
            for (const State& s : {b.currentState(f0), b.referenceState(f0)}) {
                double out[10];
                // out[0] is the fundamental and out[k-1] is harmonic k. The fundamental must match
                // response() exactly; harmonics 2 to 10 must match within a relative 1e-12.
                b.harmonicResponses(f0, s, 10, out);
                EXPECT_EQ(out[0], b.response(f0, s));
                for (int k = 2; k <= 10; ++k)
                    EXPECT_NEAR(out[k - 1] / b.response(k * f0, s), 1.0, 1e-12) << "harmonic " << k;
            }
        }
    }
}
