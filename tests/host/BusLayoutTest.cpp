// Which output layouts the plug-in takes: mono and stereo; never an input,
// never an output without channels.
#include "HostFixture.h"

#include "host/BusArrangements.h"

#include <ostream>

namespace orvane::hosttest
{
namespace
{

using host::Speakers;

struct ArrangementCase
{
    const char* what;
    std::vector<Speakers> inputs, outputs;
    bool accepted;
};

void PrintTo (const ArrangementCase& c, std::ostream* os) { *os << c.what; }

class BusArrangement : public ::testing::TestWithParam<ArrangementCase> {};

TEST_P (BusArrangement, PluginAnswersAsAVst3HostAsks)
{
    const auto& c = GetParam();
    auto instance = loadOrvane();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (host::pluginAcceptsArrangement (*instance, c.inputs, c.outputs), c.accepted) << c.what;
}

INSTANTIATE_TEST_SUITE_P (Layouts, BusArrangement, ::testing::Values (
    ArrangementCase { "StereoOut",             {},                   { Speakers::stereo },     true },
    ArrangementCase { "MonoOut",               {},                   { Speakers::mono },       true },
    ArrangementCase { "OutputWithoutChannels", {},                   { Speakers::none },       false },
    ArrangementCase { "SurroundOut",           {},                   { Speakers::surround51 }, false },
    ArrangementCase { "StereoInStereoOut",     { Speakers::stereo }, { Speakers::stereo },     false },
    ArrangementCase { "MonoInStereoOut",       { Speakers::mono },   { Speakers::stereo },     false },
    ArrangementCase { "MonoInMonoOut",         { Speakers::mono },   { Speakers::mono },       false }),
    [] (const auto& p) { return std::string (p.param.what); });

// The same questions through the framework's hosting, as a JUCE-based DAW
// asks them before it prepares.
TEST (BusLayout, FrameworkHostAcceptsMonoAndStereoAndRefusesInputs)
{
    auto instance = loadOrvane();
    ASSERT_NE (instance, nullptr);

    auto layoutWith = [] (juce::Array<juce::AudioChannelSet> ins, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = ins;
        layout.outputBuses.add (out);
        return layout;
    };

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutWith ({}, juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutWith ({}, juce::AudioChannelSet::mono())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutWith ({ juce::AudioChannelSet::stereo() },
                                                                   juce::AudioChannelSet::stereo())));

    ASSERT_TRUE (instance->setBusesLayout (layoutWith ({}, juce::AudioChannelSet::mono())));
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 1);
    ASSERT_TRUE (instance->setBusesLayout (layoutWith ({}, juce::AudioChannelSet::stereo())));
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}

// A host may switch the output bus off and keep calling the plug-in with no
// channels at all: nothing may break, and the instance plays normally once
// the bus is back.
TEST (BusLayout, DisabledOutputBusThenBackToStereo)
{
    auto instance = loadOrvane();
    ASSERT_NE (instance, nullptr);
    setNormalised (*instance, "voice.type", 1.0f);
    setNormalised (*instance, "perf.mode", 1.0f);

    auto layout = instance->getBusesLayout();
    layout.getChannelSet (false, 0) = juce::AudioChannelSet::disabled();
    instance->setBusesLayout (layout); // hosts may be told yes or no; either way it must run
    instance->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> block (instance->getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;

    for (int i = 0; i < 40; ++i)
    {
        midi.clear();

        if (i == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 72, 0.9f), 0);

        block.clear();
        instance->processBlock (block, midi);
    }

    instance->releaseResources();

    host::RenderSettings settings;
    juce::AudioBuffer<float> out;
    juce::String error;
    ASSERT_TRUE (host::renderPhrase (*instance, host::makeHeldNote (72, 0.0, 0.2), 24000, settings, out, error)) << error;
    ASSERT_EQ (out.getNumChannels(), 2);
    const auto stats = host::measure (out);
    EXPECT_EQ (stats.nonFinite, 0);
    EXPECT_EQ (stats.beyondOne, 0);
}

} // namespace
} // namespace orvane::hosttest
