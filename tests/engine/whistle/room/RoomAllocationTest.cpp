/*
 * Uses HeapWatch to count heap allocations inside a scope. Room processing after prepare must
 * allocate nothing across sound, tail, silence, a return from idle, reset and a zero-length call.
 * The Bird anatomy terms must not allocate either. A probe allocation outside the first scope
 * shows that the counter registers allocations at all.
 */
#include "support/HeapWatch.h"
#include "RoomTestSupport.h"
#include "model/anatomy/Bird.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace roomtest;

TEST(RoomAllocation, ProcessingNeverAllocatesAfterPrepare)
{
    fenwip::dsp::Room room;
    room.prepare(48000.0);
    Stereo sound = silence(96000);
    addNoise(sound, 0, 30000, 0.5f, 21);
    Stereo quiet = silence(48000);
    // Call sizes mix odd lengths and powers of two, from 1 to 1024 samples.
    const std::vector<int> mixedCalls{1, 256, 77, 1024}, longCalls{512}, hostCalls{256};

    {
        fenwip::testing::HeapWatch watch;
        run(room, sound, mixedCalls, true); // sound, tail, silence
        run(room, quiet, longCalls, false); // fade out and idle
        run(room, sound, hostCalls, true);  // back on: reset from idle
        room.reset();
        room.process(sound.left.data(), sound.right.data(), 0, true);
        EXPECT_EQ(watch.counts().allocations, 0);
    }

    // The counter itself works.
    fenwip::testing::HeapWatch watch;
    auto* probe = new std::vector<float>(8);
    delete probe;
    EXPECT_GE(watch.counts().allocations, 1);
}

TEST(RoomAllocation, AnatomyTermsNeverAllocate)
{
    fenwip::model::anatomy::Bird bird;
    fenwip::model::anatomy::Params p;
    p.pouch = 2.0;
    p.lips = 0.7;
    double sink = 0.0;

    fenwip::testing::HeapWatch watch;
    // set is called inside the watched scope, so it too must not allocate.
    bird.set(p);
    for (double f0 = 1000.0; f0 < 9000.0; f0 += 250.0) {
        const auto current = bird.currentState(f0);
        const auto reference = bird.referenceState(f0);
        // Ten harmonic responses are computed for each state. The ratio of the tenth feeds sink,
        // so the results are used and checked for being finite.
        double a[10], b[10];
        bird.harmonicResponses(f0, current, 10, a);
        bird.harmonicResponses(f0, reference, 10, b);
        sink += bird.ratio(f0, current, reference) + a[9] / b[9];
    }
    EXPECT_EQ(watch.counts().allocations, 0);
    EXPECT_TRUE(std::isfinite(sink));
}
