// The sustain pedal as a host plays it, in every engine and layout: it keeps
// the notes released while it is down and never starts one; when it rises
// they end as their note-offs would, without a click; all notes off and all
// sound off end them under a pedal that stays down.
#include "HostFixture.h"

#include <cmath>
#include <ostream>

namespace orvane::hosttest
{
namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kNote = 76;
const float kMinus70Db = std::pow (10.0f, -70.0f / 20.0f);

struct EngineCase
{
    const char* what;
    const char* voiceType;
    const char* mode;      // null for the whistle engine
    const char* polyphony; // perf.polyphony, read by both engines
};

void PrintTo (const EngineCase& c, std::ostream* os) { *os << c.what; }

const EngineCase kEngines[] = {
    { "PerformPolyphony1",  "Anatomical (experimental)", "perform",    "1" },
    { "PerformPolyphony4",  "Anatomical (experimental)", "perform",    "4" },
    { "PerformPolyphony16", "Anatomical (experimental)", "perform",    "16" },
    { "Physiology",         "Anatomical (experimental)", "physiology", "4" },
    { "Whistle",            "Whistle",                   nullptr,      "4" },
};

std::string engineName (const ::testing::TestParamInfo<EngineCase>& info) { return info.param.what; }

int at (double seconds) { return static_cast<int> (seconds * kRate); }

juce::MidiMessage pedal (bool down) { return juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0); }

// Renders `seconds` of the events (time in seconds) on a fresh instance of
// the case's engine.
juce::AudioBuffer<float> render (const EngineCase& c, std::initializer_list<std::pair<double, juce::MidiMessage>> events,
                                 double seconds)
{
    juce::AudioBuffer<float> out;
    auto instance = loadOrvane (kRate, kBlock);

    if (instance == nullptr)
        return out;

    juce::String error;
    EXPECT_TRUE (host::applyAssignment (*instance, juce::String ("voice.type=") + c.voiceType, error)) << error;
    EXPECT_TRUE (host::applyAssignment (*instance, juce::String ("perf.polyphony=") + c.polyphony, error)) << error;

    if (c.mode != nullptr)
    {
        EXPECT_TRUE (host::applyAssignment (*instance, juce::String ("perf.mode=") + c.mode, error)) << error;
    }

    host::Phrase phrase;

    for (const auto& e : events)
        phrase.events.addEvent (e.second, e.first);

    phrase.events.sort();
    host::RenderSettings settings;
    settings.sampleRate = kRate;
    settings.blockSize = kBlock;
    EXPECT_TRUE (host::renderPhrase (*instance, phrase, at (seconds), settings, out, error)) << error;
    EXPECT_EQ (host::measure (out).nonFinite, 0);
    return out;
}

float peakBetween (const juce::AudioBuffer<float>& audio, double from, double to)
{
    return host::measure (audio, at (from), at (to) - at (from)).peak;
}

double rmsBetween (const juce::AudioBuffer<float>& audio, double from, double to)
{
    return host::measure (audio, at (from), at (to) - at (from)).rms;
}

// The largest change from one sample to the next in either channel.
float largestStep (const juce::AudioBuffer<float>& audio, double from, double to)
{
    float step = 0.0f;

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = juce::jmax (1, at (from)); i < juce::jmin (at (to), audio.getNumSamples()); ++i)
            step = juce::jmax (step, std::abs (audio.getSample (ch, i) - audio.getSample (ch, i - 1)));

    return step;
}

juce::String evidence (const EngineCase& c, const char* scenario, const juce::AudioBuffer<float>& audio)
{
    return writeEvidence (juce::String ("pedal_") + scenario + "_" + c.what, audio, kRate);
}

class PedalAlone : public ::testing::TestWithParam<EngineCase> {};

// The pedal pressed before any key, then again after a key has been
// released and has died away: silence both times.
TEST_P (PedalAlone, StartsNoNote)
{
    const auto& c = GetParam();
    const auto out = render (c, { { 0.1, pedal (true) },
                                  { 0.6, pedal (false) },
                                  { 0.8, juce::MidiMessage::noteOn (1, kNote, 0.9f) },
                                  { 1.0, juce::MidiMessage::noteOff (1, kNote) },
                                  { 1.6, pedal (true) } },
                             2.6);
    ASSERT_EQ (out.getNumSamples(), at (2.6));

    ASSERT_GT (rmsBetween (out, 0.85, 1.0), 1.0e-3) << "the key itself is silent: " << evidence (c, "alone", out);
    EXPECT_LT (peakBetween (out, 0.0, 0.8), kMinus70Db) << "before any key: " << evidence (c, "alone", out);
    EXPECT_LT (peakBetween (out, 1.7, 2.6), kMinus70Db) << "after a released key: " << evidence (c, "alone", out);
}

class PedalSustain : public ::testing::TestWithParam<EngineCase> {};

// A key released under the pedal sings on until the pedal rises, then ends
// as a note-off would: no step larger than the singing's own, and below
// -70 dBFS soon after.
TEST_P (PedalSustain, KeepsAReleasedKeyUntilItRises)
{
    const auto& c = GetParam();
    constexpr double kRise = 1.2;
    const auto out = render (c, { { 0.0, juce::MidiMessage::noteOn (1, kNote, 0.9f) },
                                  { 0.1, pedal (true) },
                                  { 0.3, juce::MidiMessage::noteOff (1, kNote) },
                                  { kRise, pedal (false) } },
                             kRise + 1.0);
    ASSERT_EQ (out.getNumSamples(), at (kRise + 1.0));

    const double held = rmsBetween (out, 0.1, 0.3);
    ASSERT_GT (held, 1.0e-3) << "the key is silent: " << evidence (c, "sustain", out);

    // Window by window, so that a sustained note that dies early is seen.
    for (double from = 0.4; from + 0.2 <= kRise; from += 0.2)
        EXPECT_GT (rmsBetween (out, from, from + 0.2), 0.1 * held)
            << "silent from " << from << " s under the pedal: " << evidence (c, "sustain", out);

    const float ownStep = largestStep (out, 0.4, kRise);
    EXPECT_LE (largestStep (out, kRise, kRise + 0.05), 1.25f * ownStep)
        << "a click as the pedal rises: " << evidence (c, "sustain", out);
    EXPECT_LT (peakBetween (out, kRise + 0.5, kRise + 1.0), kMinus70Db)
        << "still sounding after the pedal rose: " << evidence (c, "sustain", out);
}

class PedalPanic : public ::testing::TestWithParam<EngineCase> {};

// One key released under the pedal and one still down: all notes off or all
// sound off ends both, though the pedal is never lifted.
TEST_P (PedalPanic, AllNotesOffAndAllSoundOffEndWhatThePedalKeeps)
{
    const auto& c = GetParam();

    for (const int controller : { 123, 120 })
    {
        SCOPED_TRACE (testing::Message() << "controller " << controller);
        const auto out = render (c, { { 0.0, juce::MidiMessage::noteOn (1, kNote, 0.9f) },
                                      { 0.1, pedal (true) },
                                      { 0.3, juce::MidiMessage::noteOff (1, kNote) },
                                      { 0.4, juce::MidiMessage::noteOn (1, kNote + 4, 0.8f) },
                                      { 0.8, juce::MidiMessage::controllerEvent (1, controller, 0) } },
                                 1.8);
        ASSERT_EQ (out.getNumSamples(), at (1.8));
        ASSERT_GT (rmsBetween (out, 0.5, 0.8), 1.0e-3) << "nothing sings: " << evidence (c, "panic", out);
        EXPECT_LT (peakBetween (out, 1.3, 1.8), kMinus70Db)
            << "still sounding after the panic: " << evidence (c, "panic", out);
    }
}

INSTANTIATE_TEST_SUITE_P (Engines, PedalAlone, ::testing::ValuesIn (kEngines), engineName);
INSTANTIATE_TEST_SUITE_P (Engines, PedalSustain, ::testing::ValuesIn (kEngines), engineName);
INSTANTIATE_TEST_SUITE_P (Engines, PedalPanic, ::testing::ValuesIn (kEngines), engineName);

} // namespace
} // namespace orvane::hosttest
