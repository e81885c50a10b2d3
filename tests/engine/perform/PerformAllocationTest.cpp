/*
 * Sixteen gesture engines and an InverseMap run for 20000 frames under HeapWatch, and the test
 * expects no allocation or release. The engines and the map are built before the watch starts, so
 * their setup is not counted. Each engine gets its own mix of settings and a first note. Inside
 * the loop, notes are released and restarted on a schedule, and each frame's pitch is turned into
 * nu and solved through the map.
 */
#include "../whistle/alloc/CountingAllocator.h"

#include "GestureDriver.h"

#include "control/InverseMap.h"
#include "control/MovementTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace fenwip::control;
using namespace fenwip::testing;
using performtest::kControlPeriodS;

// Sixteen gesture engines sung through notes, releases, freeze, tempo sync
// and snap, each frame mapped to source controls: the first fill of the
// movement table included, none of it touches the heap.
TEST(PerformAllocation, GesturesAndMapNeverAllocate)
{
    std::vector<std::unique_ptr<GestureEngine>> engines;
    for (int i = 0; i < 16; ++i)
        engines.push_back(performtest::makeEngine());
    const InverseMap map;
    double checksum = 0.0;

    // Counting starts here; everything constructed above is excluded.
    HeapWatch watch;
    for (int i = 0; i < 16; ++i)
    {
        GestureEngine& e = *engines[static_cast<std::size_t>(i)];
        // The settings vary by i modulo different numbers, so the engines get different
        // combinations. For example, engine 0 has freeze, invalid-free host (hostValid true), snap
        // 1, scale 0 and variation 0, while engine 1 has tempo sync and an invalid host.
        e.motion = i / 15.0;
        e.freeze = i % 3 == 0;
        e.tempoSync = i % 4 == 1;
        e.hostPlaying = true;
        e.hostValid = i % 2 == 0;
        e.snap = i % 5 == 0 ? 1.0 : 0.0;
        e.scale = i % 6;
        e.variation = i % 7 == 0 ? 0.0 : 1.5;
        e.noteOn(5500.0 + 100.0 * i, 100, static_cast<std::uint32_t>(i * 31));
    }
    for (int frame = 0; frame < 20000; ++frame)
    {
        for (int i = 0; i < 16; ++i)
        {
            GestureEngine& e = *engines[static_cast<std::size_t>(i)];
            e.hostBeat = frame * kControlPeriodS * 2.0;
            // Engine i is released at frame 1500 + i of each 3000-frame cycle and gets a new note
            // at 2000 + i. Engine 3, for example, is released at 1503, 4503, … and restarts at
            // 2003, 5003, ….
            if (frame % 3000 == 1500 + i)
                e.noteOff();
            if (frame % 3000 == 2000 + i)
                e.noteOn(6000.0 + 50.0 * i, 90, static_cast<std::uint32_t>(frame + i));
            const GestureFrame g = e.next(kControlPeriodS);
            // Cents become radians per sample at 24 kHz, with 6900 cents at 440 Hz. So 6900 cents
            // gives 2π·440/24000 ≈ 0.115.
            const double nu = 2.0 * M_PI * 440.0 * std::exp2((g.pitchCents - 6900.0) / 1200.0) / 24000.0;
            const InverseMap::Result r = map.solve(nu, g.tone, 0.3, 0.5, true);
            double lo = 0.0;
            double hi = 0.0;
            // lookupBeta is called only when sampleLoHi finds a range for the folded nu. Every
            // result goes into checksum so the isfinite check covers all of them.
            if (InverseMap::sampleLoHi(r.nuUsed, lo, hi))
                checksum += InverseMap::lookupBeta(0.5 * (lo + hi), r.nuUsed);
            checksum += r.beta;
        }
    }
    EXPECT_EQ(watch.counts().allocations, 0);
    EXPECT_EQ(watch.counts().releases, 0);
    EXPECT_TRUE(std::isfinite(checksum));
    EXPECT_TRUE(kGrammarMoveReady.load());
}

} // namespace
