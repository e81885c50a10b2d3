#include "AnatomicalFixture.h"

#include "control/PhysiologyCalibration.h"
#include "engine/voice_model/VoiceRender.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using voicetest::fundamentalHz;
using voicetest::rms;

double noteHz(float note, float bendSemitones = 0.0f)
{
    return std::pow(2.0, (note + bendSemitones - 60.0) / 12.0) * fenwip::control::kMiddleCHz;
}

TEST_F(AnatomicalFixture, KeysPlayThePhysiologyVoiceAtTheirPitch)
{
    physiology();
    preparePath();
    EXPECT_LT(rms(play(20, 512), 0, 10240), 1e-4) << "no breath before a note";

    for (int note : {57, 64, 69})
    {
        SCOPED_TRACE(note);
        juce::MidiBuffer midi;
        midi.addEvent(noteOn(note, 100), 0);
        const auto y = play(40, 512, midi);
        // The calibration is piecewise linear and the tension jitters: 1.5 %.
        EXPECT_NEAR(fundamentalHz(y, 9600, 48000.0), noteHz((float) note), 0.015 * noteHz((float) note));
        juce::MidiBuffer off;
        off.addEvent(noteOff(note), 0);
        const auto tail = play(40, 512, off);
        EXPECT_LT(rms(tail, tail.size() - 4800, tail.size()), 1e-4) << "the release silences the voice";
    }
}

TEST_F(AnatomicalFixture, PitchBendMovesTheNoteByUpToTwoSemitones)
{
    physiology();
    setPlain("perf.bend_range_st", 12.0f); // not used by the physiology voice
    preparePath();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 16383), 0);
    midi.addEvent(noteOn(62, 100), 0);
    const auto y = play(40, 512, midi);
    const double bent = noteHz(62.0f, 2.0f * 8191.0f / 8192.0f);
    EXPECT_NEAR(fundamentalHz(y, 9600, 48000.0), bent, 0.015 * bent);
    EXPECT_NEAR(path.midiState().physioBeta, fenwip::control::crudeBetaFromMidi(62.0f, 2.0f * 8191.0f / 8192.0f), 1e-6);
}

TEST_F(AnatomicalFixture, VelocityBreathesLegatoKeepsItAndThePedalHoldsIt)
{
    physiology();
    preparePath();
    auto level = [&](int velocity) {
        juce::MidiBuffer midi;
        midi.addEvent(noteOn(64, velocity), 0);
        const auto y = play(30, 512, midi);
        juce::MidiBuffer off;
        off.addEvent(noteOff(64), 0);
        play(30, 512, off);
        return rms(y, 7680, y.size());
    };
    EXPECT_GT(level(127), level(20) * 1.2);

    juce::MidiBuffer legato;
    legato.addEvent(noteOn(64, 120), 0);
    legato.addEvent(noteOn(67, 1), 100);
    play(2, 512, legato);
    EXPECT_FLOAT_EQ(path.midiState().physioPressure, 120.0f / 127.0f * 0.55f + 0.35f);

    juce::MidiBuffer pedal;
    pedal.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
    pedal.addEvent(noteOff(64), 10);
    pedal.addEvent(noteOff(67), 20);
    const auto held = play(20, 512, pedal);
    EXPECT_GT(rms(held, held.size() - 4800, held.size()), 1e-3) << "the pedal keeps the breath";
    juce::MidiBuffer lift;
    lift.addEvent(juce::MidiMessage::controllerEvent(1, 64, 0), 0);
    const auto lifted = play(30, 512, lift);
    EXPECT_LT(rms(lifted, lifted.size() - 4800, lifted.size()), 1e-4);
}

// Before any note the parameters play the voice; channel pressure is kept
// but does not breathe the physiology voice.
TEST_F(AnatomicalFixture, ParametersPlayTheVoiceUntilTheFirstNote)
{
    physiology();
    setPlain("resp.pressure", 0.8f);
    preparePath();
    juce::MidiBuffer pressure;
    pressure.addEvent(juce::MidiMessage::channelPressureChange(1, 127), 0);
    const auto y = play(20, 512, pressure);
    EXPECT_GT(rms(y, 5120, y.size()), 1e-3);
    EXPECT_FLOAT_EQ(path.midiState().channelPressure, 1.0f);

    juce::MidiBuffer tap;
    tap.addEvent(noteOn(60, 90), 0);
    tap.addEvent(noteOff(60), 256);
    const auto after = play(30, 512, tap);
    EXPECT_LT(rms(after, after.size() - 4800, after.size()), 1e-4) << "after the first note the keyboard breathes";
}

// A note-off at or past the end of the block is applied in that block rather
// than lost.
TEST_F(AnatomicalFixture, EventsPastTheBlockEndAreClampedIntoIt)
{
    physiology();
    preparePath();
    juce::MidiBuffer midi;
    midi.addEvent(noteOn(60, 100), -5);
    midi.addEvent(noteOn(64, 100), 100);
    midi.addEvent(noteOff(64), 512);
    midi.addEvent(noteOff(60), 4000);
    play(1, 512, midi);
    EXPECT_EQ(path.midiState().heldCount, 0);
    EXPECT_FLOAT_EQ(path.midiState().physioPressure, 0.0f);

    // The same with a block longer than the mix buffers: the late event is
    // applied in the last chunk.
    AnatomicalPath small;
    small.prepare(48000.0, 100, cache());
    juce::AudioBuffer<float> buffer(2, 300);
    juce::MidiBuffer late;
    late.addEvent(noteOn(60, 100), 0);
    late.addEvent(noteOff(60), 900);
    small.process(buffer, 300, late, nullptr, cache());
    EXPECT_EQ(small.midiState().heldCount, 0);
}

// Sub-blocks end at events: a note 100 samples into a block sounds exactly
// like a note at the start of a block that follows 100 samples of silence.
TEST_F(AnatomicalFixture, SubBlocksAreCutAtEventTimes)
{
    physiology();
    preparePath();
    juce::MidiBuffer inside;
    inside.addEvent(noteOn(66, 100), 100);
    const auto a = play(8, 512, inside);

    AnatomicalPath other;
    other.prepare(48000.0, 8192, cache());
    auto b = playOn(other, 1, 100);
    juce::MidiBuffer atStart;
    atStart.addEvent(noteOn(66, 100), 0);
    const auto rest = playOn(other, 8, 412, atStart);
    b.insert(b.end(), rest.begin(), rest.end());
    ASSERT_GT(rms(a, 1000, 3396), 1e-3);
    EXPECT_EQ(std::vector<float>(a.begin(), a.begin() + 3396), b);

    // Applied one sub-block early, the note would start elsewhere.
    AnatomicalPath early;
    early.prepare(48000.0, 8192, cache());
    juce::MidiBuffer before;
    before.addEvent(noteOn(66, 100), 96);
    EXPECT_NE(playOn(early, 8, 512, before), a);
}
} // namespace

namespace
{
float largestStep(const std::vector<float>& y)
{
    return songtest::largestStep(y, 1, y.size());
}

// The dispatch's sequence around a switch to the whistle engine and back:
// release, crossfade blocks, then the anatomical engine again.
TEST_F(AnatomicalFixture, ReturningFromTheWhistleEngineRestartsOnlyAFinishedRelease)
{
    physiology();
    setPlain("resp.pressure", 0.8f); // the parameters play: the release keeps singing
    preparePath();
    const auto steady = play(20, 256);
    const float ownStep = largestStep(std::vector<float>(steady.end() - 2560, steady.end()));

    // Back within the 10 ms crossfade (480 samples): the voice goes on.
    path.releaseForSwitch();
    auto resumed = play(1, 256); // a crossfade block
    path.enterFromWhistle();
    const auto more = play(10, 256);
    resumed.insert(resumed.end(), more.begin(), more.end());
    EXPECT_LE(largestStep(resumed), 1.25f * ownStep) << "no cut when the switch comes back early";
    EXPECT_GT(rms(more, more.size() - 512, more.size()), 1e-3);

    // Back after the crossfade: the voice starts from rest, no frozen tail.
    path.releaseForSwitch();
    play(2, 256);
    path.enterFromWhistle();
    const auto fresh = play(1, 32);
    EXPECT_LT(rms(fresh, 0, fresh.size()), 1e-3);
}
} // namespace
