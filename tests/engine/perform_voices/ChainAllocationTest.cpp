#include "control/ControlChain.h"
#include "control/GestureEngine.h"
#include "control/MovementTable.h"
#include "support/HeapWatch.h"
#include "support/LockWatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace fenwip::control;
using fenwip::testing::HeapWatch;
using fenwip::testing::LockWatch;

// Sixteen slots' chains, each singing its own gesture, under every leash
// that handles a song's tails differently (the held note alone, the held note
// leading and gliding back after each syllable, the song leading and its
// tails kept) and with and without a glide, through presses, releases and
// fresh notes: nothing on the heap, no lock.
TEST(ChainAllocation, ChainsAndTheirSongsNeitherAllocateNorLock)
{
    ensureGrammarMove();
    constexpr int kSlots = 16;
    std::vector<std::unique_ptr<GestureEngine>> gestures;
    std::vector<std::unique_ptr<ControlChain>> chains;
    for (int k = 0; k < kSlots; ++k)
    {
        gestures.push_back(std::make_unique<GestureEngine>());
        chains.push_back(std::make_unique<ControlChain>());
        chains.back()->prepare(1500.0, gestures.back().get());
    }
    const double leashes[] = {0.0, 0.3, 0.6, 1.0};
    double checksum = 0.0;

    HeapWatch heap;
    LockWatch locks;
    for (int step = 0; step < 30000; ++step)
        for (int k = 0; k < kSlots; ++k)
        {
            PerformInputs in;
            in.leash = leashes[k % 4];
            in.motion = k < 8 ? 1.0 : 0.3;
            in.glideSeconds = (k / 4) % 2 == 0 ? 0.03 : 0.0;
            in.engineSeed = (std::uint64_t) k + 1;
            writeGestureInputs(*gestures[(std::size_t) k], in, 0.6);
            ChainSlot slot;
            slot.noteCents = 7200.0 + 100.0 * k;
            slot.gestureSeed = (std::uint32_t) (k + 1);
            // Held for 4 s, released for 1 s, pressed again 0.1 s after
            // the release by every other slot (the sound still ringing).
            const int phase = (step + 400 * k) % 7500;
            slot.held = phase < 6000 || (k % 2 == 0 && phase > 6150 && phase < 6300);
            const auto frame = chains[(std::size_t) k]->step(in, slot);
            checksum += frame.betaL + frame.pressure + frame.oecFreqHz;
        }
    EXPECT_EQ(heap.counts().allocations, 0);
    EXPECT_EQ(heap.counts().releases, 0);
    EXPECT_EQ(locks.acquisitions(), 0);
    EXPECT_TRUE(std::isfinite(checksum));
}
} // namespace
