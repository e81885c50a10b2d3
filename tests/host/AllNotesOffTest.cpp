// Controller 123 (All Notes Off), as a keyboard's panic button or a host
// ending playback sends it, reaches the anatomical engine through the host's
// controller parameters and ends every held note, the pedal's too: the bird
// falls silent without the instant cut of controller 120.
#include "HostFixture.h"

#include <ostream>

namespace orvane::hosttest
{
namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

struct PanicCase
{
    const char* what;
    bool physiology;
    bool pedal; // sustain down before the panic
};

void PrintTo (const PanicCase& c, std::ostream* os) { *os << c.what; }

class AllNotesOff : public ::testing::TestWithParam<PanicCase> {};

TEST_P (AllNotesOff, EndsEveryHeldNoteAndTheOutputDecaysToSilence)
{
    const auto& c = GetParam();
    auto instance = loadOrvane (kRate, kBlock);
    ASSERT_NE (instance, nullptr);
    setNormalised (*instance, "voice.type", 1.0f);
    setNormalised (*instance, "perf.mode", c.physiology ? 1.0f : 0.0f);
    setNormalised (*instance, "resp.pressure", 0.0f); // only the keys blow

    // Two keys held, never released; the panic at 0.5 s.
    host::Phrase phrase;
    phrase.events.addEvent (juce::MidiMessage::noteOn (1, 72, 0.9f), 0.0);
    phrase.events.addEvent (juce::MidiMessage::noteOn (2, 76, 0.7f), 0.05);

    if (c.pedal)
        phrase.events.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0.1);

    phrase.events.addEvent (juce::MidiMessage::allNotesOff (1), 0.5);
    phrase.events.sort();

    host::RenderSettings settings;
    settings.sampleRate = kRate;
    settings.blockSize = kBlock;
    juce::AudioBuffer<float> out;
    juce::String error;
    ASSERT_TRUE (host::renderPhrase (*instance, phrase, static_cast<juce::int64> (1.5 * kRate), settings, out, error))
        << error;

    const auto held = host::measure (out, static_cast<int> (0.3 * kRate), static_cast<int> (0.2 * kRate));
    EXPECT_EQ (host::measure (out).nonFinite, 0);

    if (held.rms == 0.0)
        FAIL() << "the held keys are silent: " << writeEvidence ("all_notes_off", out, kRate);

    const auto after = host::measure (out, static_cast<int> (0.7 * kRate));
    EXPECT_LT (after.peak, 1.0e-3f * held.peak) << "the bird sings on after all notes off: "
                                                << writeEvidence ("all_notes_off", out, kRate);
}

INSTANTIATE_TEST_SUITE_P (Modes, AllNotesOff, ::testing::Values (
    PanicCase { "Physiology",          true,  false },
    PanicCase { "PhysiologyPedalDown", true,  true },
    PanicCase { "Perform",             false, false },
    PanicCase { "PerformPedalDown",    false, true }),
    [] (const auto& p) { return std::string (p.param.what); });

} // namespace
} // namespace orvane::hosttest
