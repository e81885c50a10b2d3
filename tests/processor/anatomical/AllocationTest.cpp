// Counts heap allocations and lock acquisitions made while blocks are
// processed, after preparation: the audio thread must never allocate or
// lock. The shared heap watch counts the C allocator, which the framework
// uses directly, as well as operator new; the lock watch counts the POSIX
// mutex and read-write lock entry points.
#include "AnatomicalFixture.h"

#include "support/HeapWatch.h"
#include "support/LockWatch.h"

#include <mutex>

using fenwip::testing::HeapWatch;
using fenwip::testing::LockWatch;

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
    {
        std::mutex mutex;
        juce::CriticalSection section;
        LockWatch watch;
        { std::lock_guard<std::mutex> hold(mutex); }
        { const juce::ScopedLock hold(section); }
        EXPECT_EQ(watch.acquisitions(), 2);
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

// Sixteen perform voices with stealing, releases, the sustain pedal (keys
// let go under it, its rise, in both layouts), all-sound-off and
// all-notes-off, changes of polyphony and mode, and the engine switch's
// release and return: no allocation and no lock in any block.
TEST_F(AnatomicalFixture, PerformModeNeitherAllocatesNorLocks)
{
    perform();
    setPlain("perf.polyphony", 16.0f);
    setPlain("perf.leash", 0.6f); // the gesture engines sing too
    preparePath();
    juce::AudioBuffer<float> buffer(2, 256);
    std::vector<juce::MidiBuffer> script(13);
    for (int n = 0; n < 20; ++n) // 20 notes on 16 slots: four steals
        script[0].addEvent(noteOn(60 + n, 100), n * 7);
    script[1].addEvent(noteOff(62), 3);
    script[1].addEvent(noteOn(62, 80), 90); // restart while it fades
    script[2].addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
    script[2].addEvent(noteOff(70), 4);
    script[2].addEvent(noteOff(71), 6);
    script[3].addEvent(juce::MidiMessage::controllerEvent(1, 123, 0), 10);
    for (int n = 0; n < 16; ++n)
        script[4].addEvent(noteOn(70 + n, 110), n);
    // Polyphony 1 in this block: the single voice kept by the pedal.
    script[5].addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
    for (int n = 0; n < 16; ++n)
        script[5].addEvent(noteOff(70 + n), 20 + n);
    script[5].addEvent(juce::MidiMessage::controllerEvent(1, 64, 0), 200);
    script[6].addEvent(juce::MidiMessage::controllerEvent(1, 120, 0), 5);
    for (int n = 0; n < 16; ++n)
        script[7].addEvent(noteOn(72 + n, 90), 2 * n);
    for (int n = 0; n < 8; ++n)
        script[12].addEvent(noteOn(64 + n, 90), 3 * n);
    script[12].addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 30);
    script[12].addEvent(noteOff(64), 40);
    script[12].addEvent(noteOff(65), 41);
    script[12].addEvent(juce::MidiMessage::controllerEvent(1, 64, 0), 120);
    const juce::MidiBuffer none;
    auto& polyphony = param("perf.polyphony");
    auto& mode = param("perf.mode");
    long totalHeapCalls = 0, totalLocks = 0;
    for (int round = 0; round < 3; ++round)
        for (std::size_t b = 0; b < script.size(); ++b)
        {
            // Parameter changes are the host's, not counted.
            if (b == 5)
                polyphony.setValueNotifyingHost(polyphony.convertTo0to1(1.0f));
            if (b == 6)
                polyphony.setValueNotifyingHost(polyphony.convertTo0to1(16.0f));
            if (b == 8)
                mode.setValueNotifyingHost(1.0f);
            if (b == 9)
                mode.setValueNotifyingHost(0.0f);
            HeapWatch heap;
            LockWatch locks;
            for (int block = 0; block < 8; ++block)
                path.process(buffer, 256, block == 0 ? script[b] : none, nullptr, cache());
            if (b == 10)
                path.releaseForSwitch();
            if (b == 11)
                path.enterFromWhistle();
            totalHeapCalls += heap.counts().allocations + heap.counts().releases;
            totalLocks += locks.acquisitions();
        }
    EXPECT_EQ(totalHeapCalls, 0);
    EXPECT_EQ(totalLocks, 0);
    EXPECT_GT(path.performVoices().activeHeldCount(), 0) << "the script ends with voices held";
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
    auto& mode = *processor->getParameterTree().getParameter("perf.mode");
    long allocations = 0, releases = 0;
    for (float modeValue : {1.0f, 0.0f}) // physiology, then perform
        for (float type : {1.0f, 0.0f, 1.0f})
        {
            // Message-thread work, not counted.
            mode.setValueNotifyingHost(modeValue);
            voiceType.setValueNotifyingHost(type);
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
    EXPECT_EQ(allocations, 0) << "the processor's blocks, switching engines both ways in both modes";
    EXPECT_EQ(releases, 0) << "the processor's blocks, switching engines both ways in both modes";
}
} // namespace
