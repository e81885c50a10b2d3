// The rare and per-voice cases of a VoiceQuad, each in some lanes while the
// others sing on: every lane still equals its scalar voice bit for bit, and
// what happens to one lane never reaches its neighbours.
#include "LaneRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace lanetest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Sings every voice's song for `blocks` sub-blocks of n samples, with
// `event(b)` run before each sub-block (it may change any voice on both
// sides) and frames moving from the previous sub-block's.
template <typename Event>
void sing(LaneRig& rig, int blocks, int n, Event&& event, int firstBlock = 0)
{
    for (int b = firstBlock; b < firstBlock + blocks && rig.mismatch.empty(); ++b)
    {
        for (int k = 0; k < LaneRig::kVoices; ++k)
            rig.onBoth(k, [&](BirdVoice& v) {
                v.frameFrom = songFrame(k, b);
                v.frameTo = songFrame(k, b + 1);
                v.frameTo.gateR = v.frameFrom.gateR = k % 2 == 0 ? 0.0f : 1.0f;
            });
        event(b);
        rig.render(n, 0xFFFFu);
    }
}

// Every voice started with its own settings, changed by adjust(k, settings).
template <typename Adjust>
void startAll(LaneRig& rig, Adjust&& adjust)
{
    for (int k = 0; k < LaneRig::kVoices; ++k)
    {
        VoiceSettings settings = settingsFor(k);
        adjust(k, settings);
        rig.start(k, settings, seedFor(k));
    }
}

void startAll(LaneRig& rig)
{
    startAll(rig, [](int, VoiceSettings&) {});
}

// A voice is reset to a new seed, re-primed, restarted, given a jump of its
// output gain, or prepared again (alone, as a host's prepare reaches it)
// while the voices beside it sing.
TEST(VoiceQuadLanes, ResetsAndRestartsOfOneLaneLeaveTheOthersAlone)
{
    LaneRig rig({48000.0, 32, 0});
    startAll(rig);
    ControlFrame primed;
    primed.betaL = 0.6f;
    primed.alphaOffsetL = -0.05f;
    primed.gateR = 1.0f;
    sing(rig, 500, 32, [&](int b) {
        if (b == 60)
            rig.onBoth(5, [&](BirdVoice& v) { v.reset(424242); });
        if (b == 61)
            rig.onBoth(5, [&](BirdVoice& v) { v.primeLabial(primed); });
        if (b == 120 || b == 121 || b == 300)
            rig.onBoth(9, [&](BirdVoice& v) { v.restart(primed); });
        if (b == 150)
            rig.onBoth(10, [](BirdVoice& v) { v.jumpOutputGain(-20.0f); });
        if (b == 200)
            rig.onBoth(14, [&](BirdVoice& v) {
                v.prepare({48000.0, 32, 0});
                v.applySettings(settingsFor(14));
                v.primeLabial(primed);
            });
        if (b == 250)
            rig.onBoth(0, [&](BirdVoice& v) { v.reset(1); });
    });
    EXPECT_EQ(rig.mismatch, "");
    EXPECT_GT(rig.rms(5), 0.003);
    EXPECT_GT(rig.rms(9), 0.003);
    rig.keepEvidence("lanes_resets", 48000);
}

// A voice prepared on its own for another rate renders through its own
// scalar path inside the quad; prepared back, it rejoins the lanes.
TEST(VoiceQuadLanes, AVoicePreparedForAnotherRateStillSingsItsOwnSong)
{
    LaneRig rig({48000.0, 32, 0});
    startAll(rig);
    sing(rig, 100, 32, [&](int b) {
        if (b == 20)
            rig.onBoth(7, [](BirdVoice& v) { v.prepare({96000.0, 32, 0}); });
        if (b == 70)
            rig.onBoth(7, [](BirdVoice& v) { v.prepare({48000.0, 32, 0}); });
    });
    EXPECT_EQ(rig.mismatch, "");
    EXPECT_EQ(rig.laned(7).factor(), 4);
}

// Coupled sides and lips sub-stepped for a small body at factor 1 step on
// the voice itself, inside the lane, sample by sample.
TEST(VoiceQuadLanes, CoupledAndSubSteppedLipsMatchTheirVoice)
{
    LaneRig rig({48000.0, 32, 1});
    startAll(rig, [](int k, VoiceSettings& settings) {
        if (k % 4 == 1)
            settings.coupling = 0.3;
        if (k % 4 == 2)
            settings.bodyScale = 0.25;
    });
    sing(rig, 400, 32, [&](int b) {
        // Coupling that starts and stops moves a lane in and out of the
        // voice's own step.
        if (b == 200)
        {
            VoiceSettings coupled = settingsFor(3);
            coupled.coupling = 0.2;
            rig.onBoth(3, [&](BirdVoice& v) { v.applySettings(coupled); });
            rig.onBoth(5, [&](BirdVoice& v) { v.applySettings(settingsFor(5)); });
        }
    });
    EXPECT_EQ(rig.mismatch, "");
    EXPECT_GT(rig.laned(2).lipSubsteps(), 1);
    EXPECT_EQ(rig.laned(2).lipSubsteps(), rig.scalar(2).lipSubsteps());
    EXPECT_GT(rig.rms(1), 0.003);
    EXPECT_GT(rig.rms(2), 0.003);
}

// Lips driven far past their range run away and restart at their rest
// point; the lane counts and restarts exactly as its voice.
TEST(VoiceQuadLanes, RunawayLipsRestartAsTheirVoiceDoes)
{
    LaneRig rig({48000.0, 32, 0});
    startAll(rig, [](int k, VoiceSettings& settings) {
        if (k % 5 == 2)
            settings.gamma = 90000.0; // fast enough for lips to run away
    });
    sing(rig, 300, 32, [&](int b) {
        for (int k = 2; k < LaneRig::kVoices; k += 5)
            rig.onBoth(k, [&](BirdVoice& v) {
                if (b >= 50 && b < 200)
                {
                    v.frameFrom.alphaOffsetL = v.frameTo.alphaOffsetL = 50.0f;
                    v.frameFrom.alphaOffsetR = v.frameTo.alphaOffsetR = 50.0f;
                }
            });
    });
    EXPECT_EQ(rig.mismatch, "");
    for (int k = 2; k < LaneRig::kVoices; k += 5)
    {
        EXPECT_GT(rig.laned(k).lipResets(), 0) << "voice " << k;
        EXPECT_EQ(rig.laned(k).lipResets(), rig.scalar(k).lipResets()) << "voice " << k;
    }
    EXPECT_EQ(rig.laned(0).lipResets(), 0);
}

// NaN and infinite frames, settings and gains, and a gain that overflows
// the output, in one voice: its lane does what its voice does (keeps the
// last finite values, writes silence and re-primes), and no other lane
// notices.
TEST(VoiceQuadLanes, NonFiniteInputsStayInTheirLane)
{
    LaneRig rig({44100.0, 32, 0});
    startAll(rig);
    const int faulty = 6;
    sing(rig, 400, 32, [&](int b) {
        rig.onBoth(faulty, [&](BirdVoice& v) {
            if (b % 37 == 5)
                for (auto field : fenwip::kControlFrameFields)
                    v.frameTo.*field = b % 2 == 0 ? kNaN : kInf;
            if (b % 41 == 7)
            {
                VoiceSettings broken = settingsFor(faulty);
                broken.gamma = kNaN;
                broken.bodyScale = kInf;
                broken.tracheaLoss = kNaN;
                v.applySettings(broken);
            }
            v.outGainDbFrom = 0.0f;
            v.outGainDbTo = b % 53 == 11 ? kNaN : 0.0f;
            if (b == 100 || b == 260)
                v.outGainDbFrom = v.outGainDbTo = 1.0e6f; // the output overflows
        });
    });
    EXPECT_EQ(rig.mismatch, "");
    EXPECT_TRUE(rig.allFinite);
    EXPECT_GT(rig.laned(faulty).faultRecoveries(), 0);
    EXPECT_EQ(rig.laned(faulty).faultRecoveries(), rig.scalar(faulty).faultRecoveries());
    for (int k = 0; k < LaneRig::kVoices; ++k)
    {
        if (k != faulty)
        {
            EXPECT_EQ(rig.laned(k).faultRecoveries(), 0) << "voice " << k;
        }
    }
    EXPECT_GT(rig.rms(faulty), 0.003) << "the faulty voice sings on";
}

// A lane left out of a render is left exactly as it was: its output buffer
// is not written and it carries on later as if no time had passed.
TEST(VoiceQuadLanes, LanesLeftOutAreNotTouched)
{
    LaneRig rig({48000.0, 32, 0});
    startAll(rig);
    sing(rig, 50, 32, [](int) {});
    std::array<float, 32> untouched;
    untouched.fill(0.25f);
    std::array<float, 32> other {};
    float* out[4] = {other.data(), untouched.data(), nullptr, nullptr};
    rig.quad(0).render(32, out, 0x1u);
    for (float v : untouched)
        EXPECT_EQ(v, 0.25f);
    rig.quad(0).render(32, out, 0x0u);
    for (float v : other)
        EXPECT_TRUE(std::isfinite(v));
    // Lane 0 rendered one sub-block more than its twin: bring the twin
    // level, then both carry on together.
    std::array<float, 32> twin {};
    rig.scalar(0).render(32, twin.data());
    EXPECT_EQ(std::memcmp(twin.data(), other.data(), sizeof twin), 0);
    sing(rig, 50, 32, [](int) {}, 50);
    EXPECT_EQ(rig.mismatch, "");
}
} // namespace
