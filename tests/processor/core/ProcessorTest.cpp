#include "ProcessorFixture.h"

using ProcessorTest = ProcessorFixture;

TEST_F(ProcessorTest, HostFacingAnswers)
{
    EXPECT_EQ(processor->getName(), "Orvane");
    EXPECT_EQ(processor->getTailLengthSeconds(), 1.5);
    EXPECT_TRUE(processor->acceptsMidi());
    EXPECT_FALSE(processor->producesMidi());
    EXPECT_FALSE(processor->isMidiEffect());
    EXPECT_TRUE(processor->hasEditor());
    EXPECT_EQ(processor->getNumPrograms(), 1);
    EXPECT_EQ(processor->getProgramName(0), "");
    EXPECT_EQ(processor->getTotalNumInputChannels(), 0);
    EXPECT_EQ(processor->getTotalNumOutputChannels(), 2);
    EXPECT_EQ(processor->getBus(false, 0)->getName(), "Output");
}

TEST_F(ProcessorTest, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in; Set out; bool accepted; };
    const Case cases[] = {
        { Set::disabled(), Set::stereo(), true },  { Set::disabled(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },     { Set::stereo(), Set::stereo(), false },
        { Set::disabled(), Set::disabled(), false }, { Set::disabled(), Set::create5point1(), false },
    };
    juce::AudioProcessor::BusesLayout noOutputBus;
    EXPECT_FALSE(processor->isBusesLayoutSupported(noOutputBus));
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        if (c.in != Set::disabled())
            layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        EXPECT_EQ(processor->isBusesLayoutSupported(layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F(ProcessorTest, UnpreparedZeroLengthAndChannellessBlocksAreSafe)
{
    juce::AudioBuffer<float> block(2, 256);
    block.applyGain(0.0f);
    for (int i = 0; i < 256; ++i)
        block.setSample(0, i, 0.7f);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 3);
    processor->processBlock(block, midi); // before prepare
    EXPECT_EQ(block.getMagnitude(0, 256), 0.0f);
    EXPECT_TRUE(midi.isEmpty());

    processor->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> empty(2, 0);
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    processor->processBlock(empty, midi);
    EXPECT_TRUE(midi.isEmpty());

    juce::AudioBuffer<float> noChannels(0, 128);
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 5);
    processor->processBlock(noChannels, midi);
    EXPECT_TRUE(midi.isEmpty());

    processor->releaseResources();
    EXPECT_FALSE(processor->isPrepared());
    juce::AudioBuffer<float> after(2, 64);
    for (int i = 0; i < 64; ++i)
        after.setSample(1, i, -0.3f);
    processor->processBlock(after, midi);
    EXPECT_EQ(after.getMagnitude(0, 64), 0.0f);
}

TEST_F(ProcessorTest, PreparesAtOddRatesAndBlockSizes)
{
    const std::pair<double, int> cases[] = { { 44100.0, 1 }, { 48000.0, 512 }, { 96000.0, 10000 }, { 0.0, 64 },
                                             { -1.0, 64 } };
    for (const auto& [rate, block] : cases)
    {
        processor->prepareToPlay(rate, block);
        EXPECT_TRUE(processor->isPrepared());
        EXPECT_EQ(processor->getPlateFeed().sampleRate.load(), rate > 0 ? rate : 48000.0);
        for (int voice = 0; voice < 2; ++voice)
        {
            setPlain("voice.type", (float) voice);
            juce::AudioBuffer<float> buffer(2, block);
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 64, 0.8f), 0);
            processor->processBlock(buffer, midi);
            EXPECT_TRUE(allFiniteWithin(buffer, 1.0f));
            EXPECT_TRUE(midi.isEmpty());
        }
        setPlain("voice.type", 0.0f);
    }
}

TEST_F(ProcessorTest, BypassConsumesMidiAndIsSilent)
{
    processor->prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    for (int i = 0; i < 256; ++i)
        buffer.setSample(0, i, 0.5f);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    processor->processBlockBypassed(buffer, midi);
    EXPECT_EQ(buffer.getMagnitude(0, 256), 0.0f);
    EXPECT_TRUE(midi.isEmpty());
}
