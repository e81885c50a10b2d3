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

} // namespace
} // namespace orvane::hosttest
