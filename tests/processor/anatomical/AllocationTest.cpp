// Counts heap allocations made while blocks are processed, after preparation:
// the audio thread must never allocate. The shared heap watch counts the C
// allocator, which the framework uses directly, as well as operator new.
#include "AnatomicalFixture.h"

#include "support/HeapWatch.h"

using fenwip::testing::HeapWatch;

namespace
{
TEST(AllocationCounter, SeesTheFrameworkAndTheStandardLibrary)
{
    {
        HeapWatch watch;
        juce::MidiBuffer fresh;
        fresh.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
        EXPECT_GT(watch.counts().allocations, 0);
    }
    {
        HeapWatch watch;
        std::vector<float> grown;
        grown.resize(1000);
        EXPECT_GT(watch.counts().allocations, 0);
    }
}

// A block whose MIDI buffer must grow for the keyboard's queued notes makes
// the framework reallocate on the audio thread, through realloc rather than
// operator new: the watch sees it. With room reserved, the same block is clean.
TEST_F(AnatomicalFixture, TheWatchSeesTheFrameworkAllocateInAProcessorBlock)
{
    processor->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    for (const bool reserved : {false, true})
    {
        SCOPED_TRACE(reserved ? "host buffer with room" : "host buffer without room");
        juce::MidiBuffer hostMidi;
        if (reserved)
            hostMidi.ensureSize(4096);
        for (int note = 60; note < 72; ++note)
            processor->getKeyboardState().noteOn(1, note, 0.8f); // message thread
        long allocations = 0;
        {
            HeapWatch watch;
            processor->processBlock(buffer, hostMidi);
            allocations = watch.counts().allocations;
        }
        if (reserved)
            EXPECT_EQ(allocations, 0);
        else
            EXPECT_GE(allocations, 1);
        processor->getKeyboardState().allNotesOff(1);
        hostMidi.ensureSize(4096);
        processor->processBlock(buffer, hostMidi);
    }
}

TEST_F(AnatomicalFixture, ProcessingNeverAllocates)
{
    physiology();
    preparePath();
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi, empty;
    midi.addEvent(noteOn(60, 100), 3);
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 12000), 40);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 77);
    midi.addEvent(noteOn(64, 90), 200);
    midi.addEvent(noteOff(60), 300);
    midi.addEvent(juce::MidiMessage::allNotesOff(1), 400);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 120, 0), 700); // clamped into the block
    {
        HeapWatch watch;
        for (int block = 0; block < 50; ++block)
            path.process(buffer, 512, block % 10 == 0 ? midi : empty, nullptr, cache());
        EXPECT_EQ(watch.counts().allocations, 0) << "the anatomical path";
        EXPECT_EQ(watch.counts().releases, 0) << "the anatomical path";
    }

    // The whole processor in the anatomical engine, then switching back and
    // forth so the crossfade and the ring-out run too.
    processor->prepareToPlay(48000.0, 512);
    juce::MidiBuffer hostMidi;
    hostMidi.ensureSize(4096);
    auto& voiceType = *processor->getParameterTree().getParameter("voice.type");
    long allocations = 0, releases = 0;
    for (float type : {1.0f, 0.0f, 1.0f})
    {
        voiceType.setValueNotifyingHost(type); // message-thread work, not counted
        HeapWatch watch;
        for (int block = 0; block < 20; ++block)
        {
            hostMidi.clear();
            if (block % 10 == 0)
                hostMidi.addEvents(midi, 0, 512, 0);
            processor->processBlock(buffer, hostMidi);
        }
        allocations += watch.counts().allocations;
        releases += watch.counts().releases;
    }
    EXPECT_EQ(allocations, 0) << "the processor's blocks, switching engines both ways";
    EXPECT_EQ(releases, 0) << "the processor's blocks, switching engines both ways";
}
} // namespace
