// Prepare and play through the VST3 interface at the rates and block sizes
// hosts use, with both engines and across an engine switch: every sample
// finite and within +-1, and perform mode singing its notes.
#include "HostFixture.h"

#include "analysis/SongAnalysis.h"

#include <ostream>
#include <tuple>

namespace orvane::hosttest
{
namespace
{

enum class Engine { whistle, perform, physiology, switching };
constexpr int kVaryingBlocks = -1; // block sizes 0..512 in a seeded order

const char* engineName (Engine e)
{
    switch (e)
    {
        case Engine::whistle:    return "Whistle";
        case Engine::perform:    return "Perform";
        case Engine::physiology: return "Physiology";
        case Engine::switching:  return "Switching";
    }
    return "?";
}

void PrintTo (Engine e, std::ostream* os) { *os << engineName (e); }

void chooseEngine (juce::AudioProcessor& instance, Engine engine)
{
    const bool anatomical = engine == Engine::perform || engine == Engine::physiology;
    setNormalised (instance, "voice.type", anatomical ? 1.0f : 0.0f);
    setNormalised (instance, "perf.mode", engine == Engine::physiology ? 1.0f : 0.0f);

    // Physiology sounds from the breath parameter as well as from keys.
    if (engine == Engine::physiology)
        setNormalised (instance, "resp.pressure", 0.8f);
}

// Overlapping keys, a repeat and releases, all within the render.
host::Phrase shortPhrase()
{
    juce::MidiMessageSequence events;
    auto note = [&] (int key, double on, double off, float velocity)
    {
        events.addEvent (juce::MidiMessage::noteOn (1, key, velocity), on);
        events.addEvent (juce::MidiMessage::noteOff (1, key), off);
    };
    note (72, 0.000, 0.180, 0.9f);
    note (79, 0.050, 0.250, 0.7f);
    note (84, 0.120, 0.140, 1.0f);
    note (72, 0.200, 0.290, 0.5f);
    events.sort();
    events.updateMatchedPairs();
    host::Phrase phrase;
    phrase.lengthSeconds = events.getEndTime();
    phrase.events = events;
    return phrase;
}

// Perform mode sings the phrase: in [60 ms, 120 ms) of a stretch, keys 72
// and 79 sound at the pitches the control chain folds them to (2093 and
// 1568 Hz), each clearly above what lies between them.
void expectPerformSings (const juce::AudioBuffer<float>& out, int start, double rate)
{
    const std::vector<float> left (out.getReadPointer (0) + start, out.getReadPointer (0) + out.getNumSamples());
    const auto from = (std::size_t) (0.06 * rate), length = (std::size_t) (0.06 * rate);
    EXPECT_GT (songtest::rms (left, from, from + length), 1e-3) << "perform mode sings";
    const double between = songtest::spectrumAt (left, from, length, rate, songtest::hzOfCents (9350.0));
    for (double target : { 9600.0, 9100.0 })
    {
        const auto peak = songtest::peakNear (left, from, length, rate, songtest::hzOfCents (target), 100.0);
        EXPECT_NEAR (songtest::centsOfHz (peak.hz), target, 60.0);
        EXPECT_GT (peak.magnitude, 10.0 * between) << "at " << target << " cents";
    }
}

using ProcessCase = std::tuple<double, int, Engine>;

class Process : public ::testing::TestWithParam<ProcessCase> {};

TEST_P (Process, EverySampleFiniteAndWithinOne)
{
    const auto [rate, block, engine] = GetParam();
    auto instance = loadOrvane (rate, block == kVaryingBlocks ? 512 : block);
    ASSERT_NE (instance, nullptr);

    host::RenderSettings settings;
    settings.sampleRate = rate;
    settings.blockSize = block == kVaryingBlocks ? 512 : block;
    settings.varyBlockSizes = block == kVaryingBlocks;
    settings.blockSizeSeed = static_cast<juce::uint32> (rate) + 7;

    chooseEngine (*instance, engine == Engine::switching ? Engine::whistle : engine);

    host::RenderSession session (*instance, settings);
    juce::String error;
    ASSERT_TRUE (session.prepare (error)) << error;

    juce::AudioBuffer<float> out;
    const auto phrase = shortPhrase();
    const auto length = static_cast<juce::int64> (0.4 * rate);

    if (engine == Engine::switching)
    {
        // Whistle, then anatomical while notes sound, then back: both
        // crossfade directions at this block size.
        session.play (phrase, length / 3, out);
        chooseEngine (*instance, Engine::perform);
        session.play (phrase, length / 3, out);
        chooseEngine (*instance, Engine::whistle);
        session.play (phrase, length / 3, out);
        expectPerformSings (out, (int) (length / 3), rate);
    }
    else
    {
        session.play (phrase, length, out);
        if (engine == Engine::perform)
            expectPerformSings (out, 0, rate);
    }

    session.release();
    const auto stats = host::measure (out);
    const auto name = juce::String ("process_") + engineName (engine) + "_" + juce::String (rate) + "_"
                    + juce::String (block);

    EXPECT_EQ (stats.nonFinite, 0) << writeEvidence (name, out, rate);
    EXPECT_EQ (stats.beyondOne, 0) << "peak " << stats.peak << ", " << writeEvidence (name, out, rate);
    EXPECT_EQ (out.getNumChannels(), 2);
}

std::string caseName (const ::testing::TestParamInfo<ProcessCase>& info)
{
    const auto [rate, block, engine] = info.param;
    return std::string (engineName (engine)) + "_" + std::to_string (static_cast<int> (rate)) + "Hz_"
         + (block == kVaryingBlocks ? std::string ("VaryingBlocks") : "Block" + std::to_string (block));
}

INSTANTIATE_TEST_SUITE_P (RatesBlocksEngines, Process,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0),
                                              ::testing::Values (1, 32, 512, 8192, kVaryingBlocks),
                                              ::testing::Values (Engine::whistle, Engine::perform,
                                                                 Engine::physiology, Engine::switching)),
                          caseName);

// A mono output bus: the one channel stays finite and bounded, and the
// plug-in writes it rather than leaving it to chance.
class MonoProcess : public ::testing::TestWithParam<Engine> {};

TEST_P (MonoProcess, OneChannelFiniteAndWithinOne)
{
    auto instance = loadOrvane();
    ASSERT_NE (instance, nullptr);
    chooseEngine (*instance, GetParam());

    host::RenderSettings settings;
    settings.numChannels = 1;
    juce::AudioBuffer<float> out;
    juce::String error;
    ASSERT_TRUE (host::renderPhrase (*instance, shortPhrase(), 19200, settings, out, error)) << error;

    ASSERT_EQ (out.getNumChannels(), 1);
    const auto stats = host::measure (out);
    EXPECT_EQ (stats.nonFinite, 0) << writeEvidence ("mono_" + juce::String (engineName (GetParam())), out, 48000.0);
    EXPECT_EQ (stats.beyondOne, 0);
    if (GetParam() == Engine::perform)
        expectPerformSings (out, 0, 48000.0); // the left mix, slot 0 at the centre
}

INSTANTIATE_TEST_SUITE_P (Engines, MonoProcess,
                          ::testing::Values (Engine::whistle, Engine::perform, Engine::physiology),
                          [] (const auto& p) { return std::string (engineName (p.param)); });

// A host changing its audio device prepares the same instance again at
// another rate and block size; the plug-in sings on, finite and bounded.
class Reprepare : public ::testing::TestWithParam<Engine> {};

TEST_P (Reprepare, AnotherRateAndBlockSizeOnTheSameInstance)
{
    auto instance = loadOrvane (44100.0, 512);
    ASSERT_NE (instance, nullptr);
    chooseEngine (*instance, GetParam());

    const struct { double rate; int block; } setups[] = { { 44100.0, 512 }, { 96000.0, 64 }, { 48000.0, 8192 } };
    double firstRms = -1.0;

    for (const auto& setup : setups)
    {
        SCOPED_TRACE (juce::String (setup.rate) + " Hz, block " + juce::String (setup.block));
        host::RenderSettings settings;
        settings.sampleRate = setup.rate;
        settings.blockSize = setup.block;
        juce::AudioBuffer<float> out;
        juce::String error;
        ASSERT_TRUE (host::renderPhrase (*instance, shortPhrase(), static_cast<juce::int64> (0.4 * setup.rate),
                                         settings, out, error)) << error;

        const auto stats = host::measure (out);
        EXPECT_EQ (stats.nonFinite, 0) << writeEvidence ("reprepare", out, setup.rate);
        EXPECT_EQ (stats.beyondOne, 0);

        if (firstRms < 0.0)
            firstRms = stats.rms;
        else if (firstRms > 0.0)
        {
            EXPECT_GT (stats.rms, 0.0) << "silent after preparing again: " << writeEvidence ("reprepare", out, setup.rate);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Engines, Reprepare,
                          ::testing::Values (Engine::whistle, Engine::perform, Engine::physiology),
                          [] (const auto& p) { return std::string (engineName (p.param)); });

// Two instances given the same parameters and the same MIDI play the same
// samples: nothing depends on uninitialised memory, addresses or the clock.
class Determinism : public ::testing::TestWithParam<Engine> {};

TEST_P (Determinism, SameSetUpAndMidiGiveIdenticalOutput)
{
    juce::AudioBuffer<float> outs[2];

    for (auto& out : outs)
    {
        auto instance = loadOrvane();
        ASSERT_NE (instance, nullptr);
        chooseEngine (*instance, GetParam());
        setNormalised (*instance, "perf.polyphony", 1.0f); // every voice in use
        host::RenderSettings settings;
        juce::String error;
        ASSERT_TRUE (host::renderPhrase (*instance, host::makeDemoPhrase(), 96000, settings, out, error)) << error;
    }

    const auto stats = host::measure (outs[0]);
    int firstDifference = -1;

    for (int c = 0; c < outs[0].getNumChannels() && firstDifference < 0; ++c)
        for (int i = 0; i < outs[0].getNumSamples(); ++i)
            if (outs[0].getSample (c, i) != outs[1].getSample (c, i))
            {
                firstDifference = i;
                break;
            }

    EXPECT_EQ (firstDifference, -1) << writeEvidence ("determinism_a", outs[0], 48000.0) << " "
                                    << writeEvidence ("determinism_b", outs[1], 48000.0);

    if (stats.rms == 0.0)
        GTEST_SKIP() << "silent in this set-up; identical silence proves little";
}

INSTANTIATE_TEST_SUITE_P (Engines, Determinism,
                          ::testing::Values (Engine::whistle, Engine::perform, Engine::physiology),
                          [] (const auto& p) { return std::string (engineName (p.param)); });

} // namespace
} // namespace orvane::hosttest
