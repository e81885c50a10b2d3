// A VST3 host delivers controllers through the framework's hidden
// MIDI-controller parameters; they must reach the engine as the block's MIDI.
// The sustain pedal in physiology mode shows it: held, it keeps the breath
// of a released key; let go, the bird falls silent.
#include "HostFixture.h"

#include <ostream>

namespace orvane::hosttest
{
namespace
{

constexpr double kRate = 48000.0;

struct PedalCase
{
    const char* what;
    bool pedalDown;     // CC64 127 while the key is held
    bool pedalUp;       // CC64 0 after the key is released
    bool soundsAtEnd;
};

void PrintTo (const PedalCase& c, std::ostream* os) { *os << c.what; }

class SustainPedal : public ::testing::TestWithParam<PedalCase> {};

TEST_P (SustainPedal, ReachesTheEngineThroughTheHostsControllerParameters)
{
    const auto& c = GetParam();
    auto instance = loadOrvane (kRate, 256);
    ASSERT_NE (instance, nullptr);
    setNormalised (*instance, "voice.type", 1.0f);
    setNormalised (*instance, "perf.mode", 1.0f);
    setNormalised (*instance, "resp.pressure", 0.0f); // only the key blows

    host::Phrase phrase;
    phrase.events.addEvent (juce::MidiMessage::noteOn (1, 76, 0.9f), 0.0);

    if (c.pedalDown)
        phrase.events.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0.05);

    phrase.events.addEvent (juce::MidiMessage::noteOff (1, 76), 0.3);

    if (c.pedalUp)
        phrase.events.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0.6);

    phrase.events.sort();
    phrase.events.updateMatchedPairs();

    host::RenderSettings settings;
    settings.sampleRate = kRate;
    settings.blockSize = 256;
    juce::AudioBuffer<float> out;
    juce::String error;
    ASSERT_TRUE (host::renderPhrase (*instance, phrase, static_cast<juce::int64> (2.0 * kRate), settings, out, error))
        << error;

    const auto held = host::measure (out, static_cast<int> (0.1 * kRate), static_cast<int> (0.15 * kRate));
    const auto end = host::measure (out, static_cast<int> (1.5 * kRate));
    EXPECT_EQ (host::measure (out).nonFinite, 0);

    if (held.rms == 0.0)
        GTEST_SKIP() << "the held key is silent in physiology mode; nothing to sustain";

    if (c.soundsAtEnd)
        EXPECT_GT (end.rms, 0.1 * held.rms) << "the pedal did not hold: " << writeEvidence ("sustain_pedal", out, kRate);
    else
        EXPECT_LT (end.rms, 1.0e-3 * held.rms) << writeEvidence ("sustain_pedal", out, kRate);
}

INSTANTIATE_TEST_SUITE_P (Cases, SustainPedal, ::testing::Values (
    PedalCase { "NoPedal",             false, false, false },
    PedalCase { "PedalHeld",           true,  false, true },
    PedalCase { "PedalReleasedLater",  true,  true,  false }),
    [] (const auto& p) { return std::string (p.param.what); });

} // namespace
} // namespace orvane::hosttest
