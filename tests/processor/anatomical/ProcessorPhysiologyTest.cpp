// Physiology mode through the processor as a host drives it.
#include "AnatomicalFixture.h"

#include "control/PhysiologyCalibration.h"
#include "engine/voice_model/VoiceRender.h"

#include <algorithm>
#include <cmath>

namespace
{
using voicetest::fundamentalHz;
using songtest::largestStep;
using voicetest::rms;

TEST_F(AnatomicalFixture, HostKeysPlayThePhysiologyVoiceAndTheSwitchDoesNotClick)
{
    physiology();
    processor->prepareToPlay(48000.0, 256);
    EXPECT_EQ(processor->getLatencySamples(), 35);

    HostRun run;
    juce::MidiBuffer midi;
    midi.addEvent(noteOn(67, 100), 10);
    run.block(*processor, midi);
    for (int b = 0; b < 60; ++b)
    {
        juce::MidiBuffer none;
        run.block(*processor, none);
    }
    const double expected = std::pow(2.0, 7.0 / 12.0) * fenwip::control::kMiddleCHz;
    EXPECT_NEAR(fundamentalHz(run.left, 6000, 48000.0), expected, 0.015 * expected);
    const float steadyStep = largestStep(run.left, 6000, run.left.size());
    ASSERT_GT(steadyStep, 0.0f);

    // Back to the whistle engine with the note still held: the voice is
    // released under the crossfade.
    const std::size_t switchAt = run.left.size();
    setPlain("voice.type", 0.0f);
    for (int b = 0; b < 20; ++b)
    {
        juce::MidiBuffer none;
        run.block(*processor, none);
    }
    // The steady signal's own largest step varies by a few percent from one
    // stretch to the next.
    EXPECT_LE(largestStep(run.left, switchAt - 1, run.left.size()), steadyStep * 1.25f);
    EXPECT_LT(rms(run.left, switchAt + 960, run.left.size()), 1e-6) << "gone after the 10 ms crossfade";

    // And into the anatomical engine again: silent until a key is played.
    setPlain("voice.type", 1.0f);
    HostRun again;
    for (int b = 0; b < 10; ++b)
    {
        juce::MidiBuffer none;
        again.block(*processor, none);
    }
    EXPECT_LT(rms(again.left, 0, again.left.size()), 1e-4)
        << "the held note was released, and the voice starts from rest, not from its frozen tail";
}
} // namespace
