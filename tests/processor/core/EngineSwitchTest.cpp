/*
 * Checks mixCrossfade, which adds a fading tail from the outgoing engine into the output, and
 * mergeKeyboard, which moves queued keyboard events into a block's MIDI. The caller lowers
 * `remaining` itself after each block. Sample i is scaled by (remaining - i) / length and clamps
 * at zero.
 */
#include "EngineSwitch.h"

#include <gtest/gtest.h>

#include <vector>

TEST(EngineSwitch, CrossfadeFallsLinearlyOverItsLength)
{
    // 10 ms at 48 kHz over blocks of 64: the tail is scaled 480/480 at its
    // first sample, loses 1/480 per sample and is gone after 480 samples.
    const int length = 480;
    std::vector<float> left(64, 0.5f), right(64, 0.25f);
    int remaining = length;
    int blocks = 0;
    std::vector<float> seen;
    while (remaining > 0)
    {
        juce::AudioBuffer<float> out(2, 64);
        out.clear();
        orvane::mixCrossfade(out, left.data(), right.data(), 64, remaining, length);
        for (int i = 0; i < 64; ++i)
        {
            seen.push_back(out.getSample(0, i));
            // The right tail (0.25) is half the left (0.5) under the same gain, so the right
            // channel must equal half the left.
            EXPECT_FLOAT_EQ(out.getSample(1, i), out.getSample(0, i) * 0.5f);
        }
        // 480 / 64 is 7.5, so the loop runs eight blocks. In the eighth, remaining is 32: sample
        // 31 gives 1/480 and sample 32 gives 0.
        remaining = std::max(0, remaining - 64);
        ++blocks;
    }
    EXPECT_EQ(blocks, 8);
    EXPECT_FLOAT_EQ(seen[0], 0.5f);
    EXPECT_FLOAT_EQ(seen[1], 0.5f * 479.0f / 480.0f);
    EXPECT_FLOAT_EQ(seen[479], 0.5f / 480.0f);
    EXPECT_EQ(seen[480], 0.0f);
}

TEST(EngineSwitch, MonoTakesTheLeftTailAndOutputIsClipped)
{
    std::vector<float> left(4, 2.0f), right(4, -9.0f);
    juce::AudioBuffer<float> out(1, 4);
    out.clear();
    // With one output channel, only the left tail is used. At full gain, 2.0 is clipped to at most
    // 1. At sample 3, the gain is 1/4, so 2.0 gives 0.5.
    orvane::mixCrossfade(out, left.data(), right.data(), 4, 4, 4);
    EXPECT_GT(out.getSample(0, 0), 0.9f);
    EXPECT_LE(out.getSample(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(out.getSample(0, 3), 0.5f);
}

TEST(EngineSwitch, QueuedKeyboardNotesSurviveAnEmptyBlock)
{
    juce::MidiKeyboardState keyboard;
    keyboard.noteOn(1, 60, 1.0f);
    keyboard.noteOff(1, 60, 0.0f);
    juce::MidiBuffer midi;
    // A zero-length block takes nothing, and the events stay queued. The 64-sample call then
    // delivers both, placed inside [0, 64).
    orvane::mergeKeyboard(keyboard, midi, 0);
    EXPECT_TRUE(midi.isEmpty());
    orvane::mergeKeyboard(keyboard, midi, 64);
    int ons = 0, offs = 0;
    for (const auto m : midi)
    {
        ons += m.getMessage().isNoteOn();
        offs += m.getMessage().isNoteOff();
        EXPECT_GE(m.samplePosition, 0);
        EXPECT_LT(m.samplePosition, 64);
    }
    EXPECT_EQ(ons, 1);
    EXPECT_EQ(offs, 1);
}
