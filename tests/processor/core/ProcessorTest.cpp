/*
 * Checks the processor's answers to host queries and which bus layouts it accepts. It also checks
 * processBlock when unprepared, with empty or channelless buffers, at odd rates and block sizes,
 * when bypassed, and around a note released during bypass. Every block path is expected to consume
 * the incoming MIDI. The output must stay finite and within ±1, or be silent where nothing may
 * sound.
 */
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
    EXPECT_EQ(processor->getProgramName(0), "Finch");
    EXPECT_EQ(processor->getProgramName(1), "") << "there is no second program";
    EXPECT_EQ(processor->getTotalNumInputChannels(), 0);
    EXPECT_EQ(processor->getTotalNumOutputChannels(), 2);
    EXPECT_EQ(processor->getBus(false, 0)->getName(), "Output");
}

TEST_F(ProcessorTest, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in; Set out; bool accepted; };
    // Only layouts with no input and a mono or stereo output are accepted.
    const Case cases[] = {
        { Set::disabled(), Set::stereo(), true },  { Set::disabled(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },     { Set::stereo(), Set::stereo(), false },
        { Set::disabled(), Set::disabled(), false }, { Set::disabled(), Set::create5point1(), false },
    };
    juce::AudioProcessor::BusesLayout noOutputBus;
    // A layout without any output bus is rejected.
    EXPECT_FALSE(processor->isBusesLayoutSupported(noOutputBus));
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // A disabled input is expressed by adding no input bus at all.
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
    // Channel 0 is filled with 0.7, so silence afterwards shows that the processor cleared the
    // buffer rather than leaving it.
    block.applyGain(0.0f);
    for (int i = 0; i < 256; ++i)
        block.setSample(0, i, 0.7f);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 3);
    processor->processBlock(block, midi); // before prepare
    EXPECT_EQ(block.getMagnitude(0, 256), 0.0f);
    // MIDI is consumed even when no audio is rendered.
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
    // Releasing returns the processor to the unprepared state, which again clears the block.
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
        // Rates of zero or below fall back to 48000 Hz for the plate feed.
        EXPECT_EQ(processor->getPlateFeed().sampleRate.load(), rate > 0 ? rate : 48000.0);
        for (int voice = 0; voice < 2; ++voice)
        {
            // Both voice types, 0 and 1, must render a note within ±1 at each rate and block size.
            setPlain("voice.type", (float) voice);
            juce::AudioBuffer<float> buffer(2, block);
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 64, 0.8f), 0);
            processor->processBlock(buffer, midi);
            EXPECT_TRUE(allFiniteWithin(buffer, 1.0f));
            EXPECT_TRUE(midi.isEmpty());
        }
        // Reset to the first voice, so the next rate starts from the same state.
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

namespace
{
// Renders blocks of 512 samples, feeding firstMidi only into the first block, and returns the RMS
// of channel 0 over all of them.
float renderRms(OrvaneAudioProcessor& p, int blocks, juce::MidiBuffer* firstMidi = nullptr, bool bypassed = false)
{
    double sum = 0.0;
    long count = 0;
    for (int b = 0; b < blocks; ++b)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        if (b == 0 && firstMidi != nullptr)
            midi = *firstMidi;
        if (bypassed)
            p.processBlockBypassed(buffer, midi);
        else
            p.processBlock(buffer, midi);
        for (int i = 0; i < 512; ++i)
            sum += (double) buffer.getSample(0, i) * buffer.getSample(0, i);
        count += 512;
    }
    return (float) std::sqrt(sum / (double) count);
}
} // namespace

TEST_F(ProcessorTest, NotesReleasedWhileBypassedDoNotSoundAfterwards)
{
    for (int voice = 0; voice < 2; ++voice)
    {
        SCOPED_TRACE(voice == 0 ? "whistle" : "anatomical");
        setPlain("voice.type", (float) voice);
        setPlain("perf.mode", 1.0f); // physiology: the keyboard plays the one voice
        // Preparing after each change of voice and mode starts each pass from freshly prepared
        // engines.
        processor->prepareToPlay(48000.0, 512);

        juce::MidiBuffer on;
        on.addEvent(juce::MidiMessage::noteOn(1, 72, (juce::uint8) 100), 0);
        EXPECT_GT(renderRms(*processor, 190, &on), 1.0e-4f); // about two seconds of song

        juce::MidiBuffer off;
        off.addEvent(juce::MidiMessage::noteOff(1, 72), 0);
        // While bypassed, the output must be exactly zero, yet the note-off sent here must still
        // reach the engine, or the note would sound again once bypass ends.
        EXPECT_EQ(renderRms(*processor, 20, &off, true), 0.0f);

        // 560 blocks of 512 samples at 48000 Hz come to about six seconds.
        renderRms(*processor, 560);                       // final call and tails die away
        EXPECT_LT(renderRms(*processor, 94), 1.0e-6f);    // then a second of silence, no stuck note
    }
}
