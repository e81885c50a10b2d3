// Each lane of a VoiceQuad sings exactly what a BirdVoice given the same
// prepare, settings, seed, priming and frames sings: sixteen voices with
// their own seeds, settings and moving frames, over many sub-blocks, in the
// situations that take the lanes down their different paths.
#include "LaneRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace lanetest;

enum class Sides
{
    LeftOnly,  // the right gates stay shut: no lane steps its right lips
    Both,      // both sides sing
    Switching, // gates open, close and cross-fade mid-run, voice by voice
};

struct Scenario
{
    const char* name;
    double rate;
    int oversampling;
    Sides sides;
    bool cutSubBlocks;   // sub-blocks of 1 to 32 samples, as MIDI events cut them
    bool outOfRange;     // frame values beyond what the voice clamps them to
    bool movingSettings; // settings change mid-run (the smoothers move)
    bool sparse;         // voices fall silent and come back (lanes skipped)
    int subBlocks;
};

void PrintTo(const Scenario& s, std::ostream* os)
{
    *os << s.name;
}

ControlFrame frameFor(const Scenario& s, int k, int block)
{
    ControlFrame f = songFrame(k, block);
    switch (s.sides)
    {
        case Sides::LeftOnly: f.gateR = 0.0f; break;
        case Sides::Both: f.gateR = 1.0f; break;
        case Sides::Switching:
        {
            // Each voice's gates move on its own schedule: held shut or open,
            // then a cross-fade to the other side, then back.
            const int phase = (block + 29 * k) % 160;
            const float fade = phase < 40 ? 0.0f : (phase < 60 ? (float) (phase - 40) / 20.0f : (phase < 120 ? 1.0f : 0.0f));
            f.gateR = fade;
            f.gateL = k % 3 == 0 ? 1.0f - fade : 1.0f;
            break;
        }
    }
    if (s.outOfRange && (block + k) % 7 < 3)
    {
        f.pressure = 1.4f;
        f.gateL = 1.3f;
        f.gateR = s.sides == Sides::LeftOnly ? -0.2f : 1.2f;
        f.betaL = k % 2 == 0 ? -0.9f : 1.7f;
        f.betaR = 1.6f;
        f.tensionSigma = 0.2f;
    }
    return f;
}

int lengthOf(const Scenario& s, int block)
{
    if (!s.cutSubBlocks)
        return 32;
    static const int lengths[] = {32, 7, 25, 1, 32, 13, 19, 32, 2, 30};
    return lengths[block % 10];
}

class LaneEquivalence : public ::testing::TestWithParam<Scenario>
{
};

TEST_P(LaneEquivalence, EveryLaneEqualsItsScalarVoiceSampleForSample)
{
    const Scenario& s = GetParam();
    LaneRig rig({s.rate, 32, s.oversampling});
    for (int k = 0; k < LaneRig::kVoices; ++k)
        rig.start(k, settingsFor(k), seedFor(k));
    std::array<ControlFrame, LaneRig::kVoices> previous;
    for (int k = 0; k < LaneRig::kVoices; ++k)
        previous[(std::size_t) k] = frameFor(s, k, 0);

    for (int b = 0; b < s.subBlocks && rig.mismatch.empty(); ++b)
    {
        std::uint32_t active = 0xFFFFu;
        for (int k = 0; k < LaneRig::kVoices; ++k)
        {
            if (s.sparse && (b / 40 + k) % 3 == 0)
            {
                active &= ~(1u << k);
                continue;
            }
            const ControlFrame next = frameFor(s, k, b + 1);
            VoiceSettings settings = settingsFor(k);
            if (s.movingSettings && (b / 60 + k) % 2 == 1)
            {
                settings.bodyScale *= 1.25;
                settings.gamma = 26000.0;
                settings.tracheaLengthMm += 20.0;
                settings.tracheaLoss = 0.6;
                settings.radiation = 0.5;
                settings.noiseBandwidthHz = 500.0;
                settings.outputGainDb = -6.0;
            }
            rig.onBoth(k, [&](BirdVoice& v) {
                v.applySettings(settings);
                v.frameFrom = previous[(std::size_t) k];
                v.frameTo = next;
                v.outGainDbFrom = v.outGainDbTo = (float) settings.outputGainDb;
            });
            previous[(std::size_t) k] = next;
        }
        rig.render(lengthOf(s, b), active);
    }
    EXPECT_EQ(rig.mismatch, "");
    EXPECT_TRUE(rig.allFinite);
    for (int k = 0; k < LaneRig::kVoices; ++k)
        EXPECT_GT(rig.rms(k), 0.003) << "voice " << k << " sings";
    if (s.sides == Sides::LeftOnly)
    {
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(rig.quad(q).lanesWithBothSides(), 0u) << "the closed right lips rest";
    }
    rig.keepEvidence(std::string("lanes_") + s.name, (int) s.rate);
}

const Scenario kScenarios[] = {
    {"left_48k_auto", 48000.0, 0, Sides::LeftOnly, false, false, false, false, 600},
    {"both_48k_auto", 48000.0, 0, Sides::Both, false, false, false, false, 400},
    {"switching_48k_auto", 48000.0, 0, Sides::Switching, false, false, false, false, 600},
    {"switching_44k1_auto", 44100.0, 0, Sides::Switching, false, false, false, false, 300},
    {"both_96k_auto", 96000.0, 0, Sides::Both, false, false, false, false, 400},
    {"switching_48k_x1", 48000.0, 1, Sides::Switching, true, false, false, false, 400},
    {"left_48k_x2", 48000.0, 2, Sides::LeftOnly, false, false, false, false, 300},
    {"switching_44k1_x8", 44100.0, 8, Sides::Switching, false, false, false, false, 200},
    {"cut_sub_blocks_48k_auto", 48000.0, 0, Sides::Switching, true, false, false, false, 600},
    {"out_of_range_frames", 48000.0, 0, Sides::LeftOnly, false, true, false, false, 300},
    {"out_of_range_both_sides", 44100.0, 0, Sides::Both, true, true, false, false, 300},
    {"moving_settings", 48000.0, 0, Sides::Switching, false, false, true, false, 500},
    {"sparse_voices", 48000.0, 0, Sides::Both, true, false, true, true, 500},
};

std::string scenarioName(const ::testing::TestParamInfo<Scenario>& scenario)
{
    return scenario.param.name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, LaneEquivalence, ::testing::ValuesIn(kScenarios), scenarioName);
} // namespace
