/*
 * Drives the final output stage. render takes left and right input, a sample count, output
 * pointers and a channel count, and delays the sound by the latency given to prepare. It applies a
 * master gain in dB that glides toward a target, then writes to or adds into the outputs. The
 * result is bounded at 1, and non-finite samples become silence. One channel gets a mono sum at -3
 * dB, and holdsSound reports whether delayed samples are still pending.
 */
#include "dsp/WhistleOutputStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using fenwip::dsp::WhistleOutputStage;

namespace {

struct Rendered
{
    std::vector<float> left, right;
};

// preset fills the outputs first, so add mode shows up as the input times the gain plus 0.25.
Rendered run(WhistleOutputStage& stage, const std::vector<float>& inL, const std::vector<float>& inR, int channels,
             bool add, float preset = 0.0f)
{
    Rendered r{std::vector<float>(inL.size(), preset), std::vector<float>(inL.size(), preset)};
    float* out[] = {r.left.data(), r.right.data()};
    stage.render(inL.data(), inR.data(), static_cast<int>(inL.size()), out, channels, 0, add);
    return r;
}

TEST(WhistleOutputStage, DelaysByTheLatencyAndThenHoldsNoSound)
{
    for (int latency : {0, 1, 37})
    {
        SCOPED_TRACE(latency);
        WhistleOutputStage stage;
        // The impulse at sample 3 must come out at 3 + latency and nowhere else.
        stage.prepare(48000.0, latency, 0.0f);
        std::vector<float> impulse(100, 0.0f), zero(100, 0.0f);
        impulse[3] = 0.5f;
        const Rendered r = run(stage, impulse, zero, 2, false);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(r.left[static_cast<std::size_t>(i)], i == 3 + latency ? 0.5f : 0.0f) << i;
        EXPECT_FALSE(stage.holdsSound());
        if (latency > 0)
        {
            std::vector<float> late(100, 0.0f);
            late[99] = 0.25f;
            // With latency 1 or 37, a sample at 99 has not left the delay by the end of the call.
            run(stage, late, zero, 2, false);
            EXPECT_TRUE(stage.holdsSound()); // still travelling through the delay
        }
    }
}

TEST(WhistleOutputStage, MonoBusSumsAtMinusThreeDecibels)
{
    WhistleOutputStage stage;
    stage.prepare(48000.0, 0, 0.0f);
    // (0.2 + 0.2) times 0.70710677 gives about 0.283, and the second samples cancel to 0.
    const Rendered r = run(stage, {0.2f, 0.1f}, {0.2f, -0.1f}, 1, false);
    EXPECT_FLOAT_EQ(r.left[0], 0.4f * 0.70710677f);
    EXPECT_FLOAT_EQ(r.left[1], 0.0f);
    EXPECT_FLOAT_EQ(r.right[0], 0.0f); // the second buffer is not a channel
}

TEST(WhistleOutputStage, AddsWithGainAndClipsTheSum)
{
    WhistleOutputStage stage;
    stage.prepare(48000.0, 0, -6.0f);
    const float g = std::pow(10.0f, 0.05f * -6.0f);
    // -6 dB is a gain of about 0.501. The 4.0 input must end at or below 1 but above 0.95, and the
    // NaN must end as 0.
    const Rendered r = run(stage, {0.5f, 4.0f, NAN}, {0.1f, 0.0f, 0.0f}, 2, true, 0.25f);
    EXPECT_FLOAT_EQ(r.left[0], 0.5f * g + 0.25f);
    EXPECT_FLOAT_EQ(r.right[0], 0.1f * g + 0.25f);
    EXPECT_LE(r.left[1], 1.0f);
    EXPECT_GT(r.left[1], 0.95f);
    EXPECT_EQ(r.left[2], 0.0f); // non-finite becomes silence
}

TEST(WhistleOutputStage, MasterGainGlidesAndSilencesBelowMinusOneHundred)
{
    WhistleOutputStage stage;
    stage.prepare(48000.0, 0, -6.0f);
    // A target of -200 dB, below -100, must end in silence only after gliding down from -6 dB.
    stage.setTargetDb(-200.0f);
    std::vector<float> ones(48000, 0.5f);
    const Rendered r = run(stage, ones, ones, 2, false);
    EXPECT_GT(r.left[0], 0.2f); // glides from -6 dB, no jump to silence
    EXPECT_EQ(r.left.back(), 0.0f);
}

} // namespace
