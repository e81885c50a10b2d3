// What a host learns from the bundle before and after instantiating it.
#include "HostFixture.h"

#include "host/ProgramList.h"

namespace orvane::hosttest
{
namespace
{

TEST (Description, FactoryDescribesAStereoInstrumentWithoutInputs)
{
    host::PluginLoader loader;
    juce::PluginDescription d;
    juce::String error;
    ASSERT_TRUE (loader.describe (bundlePath(), d, error)) << error;

    EXPECT_EQ (d.name, "Orvane");
    EXPECT_EQ (d.manufacturerName, "Fenwip Instruments");
    EXPECT_EQ (d.version, "0.1.0");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.category, "Instrument|Synth");
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (Description, InstanceTakesMidiAndOffersOneStereoOutputBus)
{
    auto instance = loadOrvane();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Orvane");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_FALSE (instance->isMidiEffect());
    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (instance->getBus (false, 0)->isEnabled());

    // The tail is reported in samples once the rate is known.
    instance->prepareToPlay (48000.0, 512);
    EXPECT_NEAR (instance->getTailLengthSeconds(), 1.5, 1.0 / 48000.0);
    instance->releaseResources();
}

// A host lists programs through the plug-in's unit information; one program,
// named after the default sound (an unnamed one fails the SDK's validator).
TEST (Description, OneProgramNamedAfterTheDefaultSound)
{
    auto instance = loadOrvane();
    ASSERT_NE (instance, nullptr);

    const auto programs = host::readProgramList (*instance);
    ASSERT_TRUE (programs.found) << "no program list through the VST3 unit information";
    ASSERT_EQ (programs.names.size(), 1);
    EXPECT_EQ (programs.names[0], juce::String ("Finch"));
}

} // namespace
} // namespace orvane::hosttest
