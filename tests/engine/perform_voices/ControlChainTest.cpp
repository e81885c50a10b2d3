#include "ChainRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using namespace chaintest;
using fenwip::control::InverseMap;

TEST(ControlChain, MotionOneDrawsScoopVibratoAndFallWithinTheirRanges)
{
    for (std::uint64_t seed = 1; seed <= 300; ++seed)
    {
        SCOPED_TRACE(seed);
        ChainRun run;
        run.in.motion = 1.0;
        run.in.engineSeed = seed;
        run.steps(1);
        const auto& c = run.chain;
        ASSERT_GE(c.scoopDepth, 270.0);
        ASSERT_LE(c.scoopDepth, 330.0);
        ASSERT_GE(c.vibDelay, 0.072);
        ASSERT_LE(c.vibDelay, 0.088);
        ASSERT_GE(c.vibRate, 31.5);
        ASSERT_LE(c.vibRate, 38.5);
        ASSERT_GE(c.vibDepth, 135.0);
        ASSERT_LE(c.vibDepth, 165.0);
        ASSERT_GE(c.fallDepth, 180.0);
        ASSERT_LE(c.fallDepth, 220.0);
        ASSERT_EQ(c.vibShape, 1.0);
    }
}

// The pitch a held note sings, step by step: a scoop from below, a
// square-wave vibrato after its delay, a fall after the release; with motion
// 0 the note alone.
TEST(ControlChain, ArticulationShapesThePitch)
{
    ChainRun run;
    run.in.motion = 1.0;
    run.steps((int) (0.3 * kControlRate));
    const auto& c = run.chain;
    EXPECT_LT(run.pitch[0], 7200.0 - 0.9 * c.scoopDepth) << "the scoop starts from below";
    for (double t = 2.0 / kControlRate; t < c.vibDelay; t += 1.0 / kControlRate)
        ASSERT_GE(run.at(t), run.at(t - 1.0 / kControlRate)) << "and rises to the note";
    EXPECT_NEAR(run.at(c.vibDelay - 0.002), 7200.0, 10.0);
    double high = 0.0, low = 1e9;
    for (double t = c.vibDelay + 0.06; t < 0.3; t += 1.0 / kControlRate)
    {
        high = std::max(high, run.at(t));
        low = std::min(low, run.at(t));
    }
    EXPECT_NEAR(high - 7200.0, c.vibDepth, 0.02 * c.vibDepth);
    EXPECT_NEAR(7200.0 - low, c.vibDepth, 0.02 * c.vibDepth);

    run.slot.held = false;
    run.in.motion = 1.0;
    const double before = run.pitch.back();
    run.steps((int) (0.1 * kControlRate));
    EXPECT_EQ(run.source.noteOffs, 1);
    // Past the fall's duration the pitch sits fallDepth below the note (with
    // the vibrato, which goes on).
    EXPECT_LT(run.pitch.back(), 7200.0 - c.fallDepth + c.vibDepth + 1.0);
    EXPECT_NE(before, run.pitch.back());

    ChainRun calm;
    calm.in.motion = 0.0;
    calm.steps((int) (0.3 * kControlRate));
    calm.slot.held = false;
    calm.steps(100);
    for (double p : calm.pitch)
        ASSERT_EQ(p, 7200.0);
}

// With the leash at 0 the gesture is not heard at all; at 1 its pitch and
// level lead, and its gaps are silent.
TEST(ControlChain, TheLeashDecidesHowMuchOfTheGestureIsHeard)
{
    GestureFrame wild;
    wild.active = true;
    wild.pitchCents = 8000.0;
    wild.ampDb = -6.0;
    wild.tone = 0.1;
    wild.side = 1.0;
    wild.extra = {2.0, 0.9, 700.0};

    ChainRun quiet, loud;
    loud.source.frame = wild;
    quiet.steps(300);
    loud.steps(300);
    for (size_t i = 0; i < quiet.frames.size(); ++i)
        for (auto field : fenwip::kControlFrameFields)
            ASSERT_EQ(quiet.frames[i].*field, loud.frames[i].*field) << "step " << i;

    ChainRun led;
    led.in.leash = 1.0;
    led.source.frame = wild;
    led.source.frame.extra = {GestureFrame::kUnset, GestureFrame::kUnset, GestureFrame::kUnset};
    led.source.frame.side = GestureFrame::kUnset;
    led.steps(300);
    EXPECT_NEAR(led.pitch.back(), 8000.0, 1e-9);
    EXPECT_NEAR(led.frames.back().pressure, std::pow(10.0, -6.0 / 20.0) * led.frames.front().pressure / std::pow(10.0, -6.0 / 20.0), 1e-6);
    led.source.frame = GestureFrame::silent();
    led.steps(1);
    EXPECT_EQ(led.frames.back().pressure, 0.0f) << "a gap between syllables";
}

TEST(ControlChain, ScaleSnapPullsStillPitchesAndLetsGlidesThrough)
{
    ChainRun run;
    run.in.motion = 0.0;
    run.in.snapAmount = 1.0;
    run.in.scale = 1; // major
    run.in.root = 2;
    run.in.bendCents = 50.0;
    run.slot.noteCents = 6400.0;
    run.steps(50);
    EXPECT_NEAR(run.pitch.back(), 6400.0, 1e-9) << "6450 lies nearest to 6400 in D major";

    ChainRun glide;
    glide.in.motion = 0.0;
    glide.in.snapAmount = 1.0;
    glide.in.glideSeconds = 0.3;
    glide.slot.noteCents = 6000.0;
    glide.steps(50);
    glide.slot.noteCents = 7200.0;
    glide.steps(30);
    // 20 ms into a glide of an octave the pitch moves thousands of cents per
    // second: it is left nearly where the glide has it, between semitones.
    const double p = glide.pitch.back();
    EXPECT_GT(std::fabs(p - 100.0 * std::round(p / 100.0)), 10.0);
}

TEST(ControlChain, APitchJumpSwapsTheSingingSideUnderAConstantPowerCrossfade)
{
    ChainRun run;
    run.in.motion = 0.0;
    run.in.sideSwitchCents = 100.0;
    run.in.glideSeconds = 0.0;
    run.slot.noteCents = 9600.0; // in the middle of the map's band
    run.steps(100);
    EXPECT_EQ(run.chain.sides.side, 0);
    EXPECT_EQ(run.frames.back().gateL, 1.0f);
    EXPECT_EQ(run.frames.back().gateR, 0.0f);
    const float leftBeta = run.frames.back().betaL;

    run.slot.noteCents = 9750.0; // a jump of 150 cents, still mid-band
    run.steps(6);                // 4 ms at 1500 steps per second
    for (size_t i = run.frames.size() - 6; i < run.frames.size(); ++i)
    {
        const auto& f = run.frames[i];
        EXPECT_NEAR(f.gateL * f.gateL + f.gateR * f.gateR, 1.0, 1e-6);
        EXPECT_EQ(f.betaL, leftBeta) << "the side being left keeps its tension";
    }
    EXPECT_EQ(run.chain.sides.side, 1);
    EXPECT_NEAR(run.frames.back().gateR, 1.0f, 1e-6);
    run.steps(100);
    for (size_t i = run.frames.size() - 100; i < run.frames.size(); ++i)
        ASSERT_EQ(run.frames[i].gateR, 1.0f) << "one jump, one switch: step " << i;

    ChainRun high;
    high.in.motion = 0.0;
    high.slot.noteCents = 10400.0; // above the middle: the right side
    high.steps(20);
    EXPECT_EQ(high.chain.sides.side, 1);
}

TEST(ControlChain, AFreshOnsetStartsTheGestureAndAKeptSoundOnlyRestartsIt)
{
    ChainRun run;
    run.in.bendCents = 30.0;
    run.steps(10);
    EXPECT_EQ(run.source.noteOns, 1);
    EXPECT_DOUBLE_EQ(run.source.noteOnPitch, 7230.0);
    EXPECT_EQ(run.chain.restartCount, 1);

    run.slot.held = false;
    run.steps(2); // released, the envelope still high
    run.slot.held = true;
    run.steps(2);
    EXPECT_EQ(run.source.noteOns, 2);
    EXPECT_EQ(run.chain.restartCount, 1) << "no new articulation while the sound rings";

    run.slot.held = false;
    run.steps((int) kControlRate); // fully decayed
    run.slot.held = true;
    run.steps(1);
    EXPECT_EQ(run.chain.restartCount, 2);
}

// Keys an octave or more below the band are sung octaves up by the range
// fold; the throat and the gape follow that sounding pitch (2093 Hz for all
// of these at body size 1), not the key's.
TEST(ControlChain, ThroatAndGapeTrackThePitchThatSounds)
{
    const double sungHz = 440.0 * std::pow(2.0, (9600.0 - 6900.0) / 1200.0);
    const double oecHz = 3000.0 * std::pow(sungHz / 1000.0, 0.7);
    const double gape = 0.5 + 0.15 * std::log2(sungHz / 1000.0);
    for (double note : {4800.0, 6000.0, 7200.0, 8400.0, 9600.0})
    {
        SCOPED_TRACE(note);
        ChainRun run;
        run.in.motion = 0.0;
        run.slot.noteCents = note;
        run.steps(10);
        EXPECT_NEAR(run.frames.back().oecFreqHz, oecHz, 0.01);
        EXPECT_NEAR(run.frames.back().beakGape, gape, 1e-6);
    }
}

// The range fold sings a note in one octave; its scoop, vibrato and fall are
// sung in the same octave even where they cross an edge of the map's band
// (there they rest on the edge), never an octave away. The sung frequency
// shows in the throat, which tracks it.
TEST(ControlChain, ArticulationIsSungInTheNotesOctave)
{
    const auto centsOf = [](double hz) { return 1200.0 * std::log2(hz / 440.0) + 6900.0; };
    for (double note = 4800.0; note <= 10800.0; note += 100.0)
    {
        SCOPED_TRACE(note);
        const double nu = 2.0 * M_PI * 440.0 * std::pow(2.0, (note - 6900.0) / 1200.0) / 24000.0;
        const double foldCents = 1200.0 * std::log2(InverseMap().solve(nu, 0.5, 0.0, 0.0, true).nuUsed / nu);
        ChainRun run;
        run.in.motion = 1.0; // scoops of 300 cents, vibrato of 150, falls of 200
        run.slot.noteCents = note;
        run.steps((int) (0.3 * kControlRate));
        run.slot.held = false;
        run.steps((int) (0.05 * kControlRate));
        for (size_t i = 0; i < run.frames.size(); ++i)
        {
            const double sungHz = 1000.0 * std::pow(run.frames[i].oecFreqHz / 3000.0, 1.0 / 0.7);
            ASSERT_LT(std::fabs(centsOf(sungHz) - run.pitch[i] - foldCents), 600.0) << "step " << i;
        }
    }
}

// Whatever the breath, the register position and the pull of the breath, the
// tension sent is the one that sounds the pitch at the activation the voice
// will have (its envelope at the level, plus the offset), and that activation
// lies in the range that sounds it. The offset the voice takes is limited, so
// cells far from the breath's own activation (physics 0 with a soft breath
// high in the register, or a full breath at its bottom) must not take the
// tension of an activation the lips never get.
TEST(ControlChain, TheTensionBelongsToTheActivationTheLipsAreGiven)
{
    struct Cell
    {
        double breath, tone, physics;
    };
    const Cell cells[] = {{0.15, 1.0, 0.0}, {0.3, 1.0, 0.0}, {0.15, 0.6, 0.0}, {1.0, 0.0, 0.0}, {0.05, 1.0, 0.0},
                          {0.7, 0.6, 0.5},  {1.0, 0.0, 0.5}, {0.15, 1.0, 1.0}, {1.0, 1.0, 1.0}};
    for (const Cell& c : cells)
    {
        SCOPED_TRACE(testing::Message() << "breath " << c.breath << " tone " << c.tone << " physics " << c.physics);
        ChainRun run;
        run.in.motion = 0.0;
        run.in.breath = c.breath;
        run.in.physics = c.physics;
        run.slot.tone = c.tone;
        run.slot.noteCents = 9600.0;
        run.steps((int) (0.2 * kControlRate)); // the envelope has settled at the level
        const ControlFrame& f = run.frames.back();
        const double nu = 2.0 * M_PI * 440.0 * std::pow(2.0, (9600.0 - 6900.0) / 1200.0) / 24000.0;
        const double alpha = 0.55 * f.pressure - 0.1 + f.alphaOffsetL;
        double lo = 0.0, hi = 0.0;
        ASSERT_TRUE(InverseMap::sampleLoHi(nu, lo, hi));
        EXPECT_GE(alpha, lo - 1e-6);
        EXPECT_LE(alpha, hi + 1e-6);
        EXPECT_NEAR(f.betaL, InverseMap::lookupBeta(alpha, nu), 1e-5);
    }
}

// The bottom of the register is rougher: more tension noise, in proportion
// to the player's own up to its default. Tension noise off is off everywhere.
TEST(ControlChain, TheRegistersBottomAddsTensionNoiseOnlyToThePlayers)
{
    struct Case
    {
        float playerSigma;
        double tone;
        float sigma;
    };
    const Case cases[] = {{0.0f, 0.0, 0.0f},        {0.005f, 0.0, 0.035f}, {0.005f, 0.6, 0.005f},
                          {0.0025f, 0.0, 0.0175f},  {0.02f, 0.05, 0.04f},  {0.05f, 0.0, 0.05f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "player's sigma " << c.playerSigma << " tone " << c.tone);
        ChainRun run;
        run.in.paramFrame.tensionSigma = c.playerSigma;
        run.slot.tone = c.tone;
        run.steps(1);
        EXPECT_NEAR(run.frames.back().tensionSigma, c.sigma, 1e-7);
    }
}
} // namespace
