#include "WhistleRig.h"

#include "support/HeapWatch.h"

namespace {

// The whole whistle path after prepare: MIDI decoding, sixteen keys with the
// full anatomy and the room, latency delay, plate feed. No heap use.
TEST(WhistlePathAllocation, ProcessingNeverAllocatesAfterPrepare)
{
    WhistleRig rig;
    ASSERT_FALSE(rig.bank().empty()) << "the factory banks did not load";
    rig.set("perf.polyphony", 16.0f);
    rig.set("anat.lips", 1.0f);
    rig.set("anat.twin_st", 7.0f);
    rig.set("anat.tremor", 0.7f);
    rig.set("anat.buzz", 0.5f);
    rig.set("anat.breath", 0.5f);
    rig.latency = 23;
    rig.prepare();

    std::vector<juce::MidiBuffer> blocks(300);
    for (int k = 0; k < 16; ++k)
        blocks[(size_t) k].addEvent(juce::MidiMessage::noteOn(1, 50 + k, 0.9f), k * 11);
    for (int k = 0; k < 16; ++k)
        blocks[150].addEvent(juce::MidiMessage::noteOff(1, 50 + k), k);
    blocks[200].addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
    blocks[200].addEvent(juce::MidiMessage::noteOn(1, 70, 0.5f), 5);
    blocks[200].addEvent(juce::MidiMessage::noteOff(1, 70), 50);
    blocks[200].addEvent(juce::MidiMessage::controllerEvent(1, 64, 0), 300);
    blocks[250].addEvent(juce::MidiMessage::controllerEvent(1, 120, 0), 3);
    juce::AudioBuffer<float> buffer(2, 512);

    fenwip::testing::HeapWatch watch;
    for (auto& midi : blocks)
        rig.path.process(buffer, 512, midi, false, rig.cache());
    rig.set("anat.lips", -0.3f); // a bird rebuild on the audio thread
    rig.path.process(buffer, 512, blocks[0], false, rig.cache());
    rig.path.releaseAllSingers();
    rig.path.allNotesOff();
    const auto counts = watch.counts();
    EXPECT_GT(rig.feed.writeCount.load(), 500u); // it did sing
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.releases, 0);
}

} // namespace
