// The CPU guard with its time source injected: each block's measured time is
// given directly.
#include "control/CpuGuard.h"

#include <gtest/gtest.h>

namespace
{
using fenwip::control::CpuGuard;

constexpr double kBlock = 64.0 / 48000.0;

// Feeds blocks of kBlock seconds that take `load` of their duration; returns
// how many asked for a voice to be shed. `held` drops by one at each shed.
int feed(CpuGuard& guard, int blocks, double load, int& held)
{
    int shed = 0;
    for (int b = 0; b < blocks; ++b)
        if (guard.update(load * kBlock, kBlock, held))
        {
            ++shed;
            --held;
        }
    return shed;
}

TEST(CpuGuard, AnOngoingOverloadWithEveryVoiceHeldShedsOneVoicePerTenBlocks)
{
    CpuGuard guard;
    guard.prepare();
    int held = 16;
    EXPECT_EQ(feed(guard, 9, 0.9, held), 0);
    EXPECT_EQ(feed(guard, 1, 0.9, held), 1);
    EXPECT_EQ(guard.cap, 15);
    EXPECT_EQ(feed(guard, 30, 0.9, held), 3);
    EXPECT_EQ(held, 12);
    EXPECT_EQ(guard.cap, 12);
    EXPECT_EQ(feed(guard, 1000, 0.9, held), 11) << "down to one voice, never to none";
    EXPECT_EQ(held, 1);
    EXPECT_EQ(guard.cap, 1);
}

TEST(CpuGuard, TheCapComesBackGraduallyOnceBlocksAreCalm)
{
    struct Case
    {
        const char* name;
        double load;       // of the calm blocks
        double seconds;    // of them
        int capAfter;
    };
    // After one stall (ten slow blocks with one voice held) the cap is 1.
    const Case cases[] = {
        {"a quarter second of calm gives one voice back", 0.2, 0.26, 2},
        {"four seconds give them all", 0.2, 4.0, 16},
        {"blocks between half and 70 % neither shed nor give back", 0.6, 4.0, 1},
        {"a short calm keeps the cap", 0.2, 0.2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CpuGuard guard;
        guard.prepare();
        int held = 1;
        EXPECT_EQ(feed(guard, 10, 2.0, held), 0);
        ASSERT_EQ(guard.cap, 1);
        EXPECT_EQ(feed(guard, (int) (c.seconds / kBlock), c.load, held), 0);
        EXPECT_EQ(guard.overruns, 0);
        EXPECT_EQ(guard.cap, c.capAfter);
    }
}

TEST(CpuGuard, OverrunsInterruptedByACalmBlockStartCountingAgain)
{
    CpuGuard guard;
    guard.prepare();
    int held = 8;
    for (int round = 0; round < 50; ++round)
    {
        EXPECT_EQ(feed(guard, 9, 0.8, held), 0);
        feed(guard, 1, 0.3, held);
    }
    EXPECT_EQ(guard.cap, 16);
    EXPECT_EQ(held, 8);
}
} // namespace
