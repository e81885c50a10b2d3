#include "support/HeapWatch.h"

#include "../EngineHarness.h"
#include "../TestBank.h"

#include <gtest/gtest.h>

using namespace fenwip::control;
using namespace fenwip::testing;

namespace {

// Sixteen keys with the full anatomy and the room, with variation (so
// contours are resampled), releases, final calls, stealing and all-offs:
// after prepare, none of it touches the heap.
TEST(WhistleEngineAllocation, ProcessingNeverAllocatesAfterPrepare)
{
    const SyllableBank bank = makeRegularBank(8, 6, true);
    EngineRig rig(bank, 48000.0, 5, false); // the recording log itself would allocate
    const fenwip::model::anatomy::Bird bird = fullAnatomy();
    rig.settings = WhistleSettings{};
    rig.settings.polyphony = 16;
    rig.settings.bird = &bird;

    std::vector<std::vector<PlayEvent>> blocks(400);
    for (int k = 0; k < 16; ++k)
        blocks[static_cast<std::size_t>(k)].push_back(on(k * 7, 48 + k));
    for (int k = 0; k < 16; ++k)
        blocks[200].push_back(off(k, 48 + k));
    blocks[250] = {ctl(0, PlayEvent::Sustain, 1.0f), on(3, 60), off(9, 60), ctl(200, PlayEvent::Sustain, 0.0f)};
    for (int k = 0; k < 300; ++k)
        blocks[300].push_back(ctl(k % 256, PlayEvent::Controller, 0.3f));
    blocks[320] = {on(0, 70), ctl(100, PlayEvent::AllSoundOff), on(120, 72)};
    blocks[380] = {ctl(0, PlayEvent::AllNotesOff)};
    std::vector<float> left(1024), right(1024);

    HeapWatch watch;
    for (std::size_t b = 0; b < blocks.size(); ++b)
    {
        const int n = b % 3 == 0 ? 1024 : (b % 3 == 1 ? 256 : 77);
        rig.engine.process(blocks[b].data(), static_cast<int>(blocks[b].size()), n, rig.settings, left.data(),
                           right.data());
    }
    const HeapCounts counts = watch.counts();
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.releases, 0);
}

// The engine's report callback runs on the audio path; one that records into
// a growing vector allocates there, and the watch must say so.
TEST(WhistleEngineAllocation, TheWatchSeesAnAllocationOnTheAudioPath)
{
    const SyllableBank bank = makeRegularBank(8, 6, true);
    EngineRig rig(bank, 48000.0, 5, true);
    rig.settings.polyphony = 4;
    const std::vector<PlayEvent> keys{on(0, 60), on(10, 64)};
    std::vector<float> left(512), right(512);

    HeapWatch watch;
    rig.engine.process(keys.data(), static_cast<int>(keys.size()), 512, rig.settings, left.data(), right.data());
    for (int b = 0; b < 20; ++b)
        rig.engine.process(nullptr, 0, 512, rig.settings, left.data(), right.data());
    const HeapCounts counts = watch.counts();
    ASSERT_FALSE(rig.feed.entries.empty());
    EXPECT_GE(counts.allocations, 1);
}

TEST(WhistleEngineAllocation, TheWatchSeesAnAllocation)
{
    HeapWatch watch;
    auto* p = new std::vector<int>(100);
    delete p;
    EXPECT_GE(watch.counts().allocations, 2);
    EXPECT_GE(watch.counts().releases, 2);
}

} // namespace
