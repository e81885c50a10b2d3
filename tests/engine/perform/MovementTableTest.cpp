/*
 * These tests check the per-archetype movement table kGrammarMove and its one-time fill through
 * ensureGrammarMove. The first test checks fixed entries, checks that every entry is positive, and
 * checks that the stored arithmetic and geometric means match ones recomputed from the entries.
 * The second test releases eight threads together into ensureGrammarMove and compares each
 * thread's snapshot and mean with what a later call sees. It then checks that grammarMoveFills
 * reports one fill.
 */
#include "control/MovementTable.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using namespace fenwip::control;

using Table = std::array<double, kArchetypeCount>;

// The table is copied into a std::array so snapshots taken on different threads can be compared
// whole with ==.
Table readTable()
{
    Table t{};
    for (int i = 0; i < kArchetypeCount; ++i)
        t[static_cast<std::size_t>(i)] = kGrammarMove[i];
    return t;
}

TEST(MovementTable, KnownMovements)
{
    ensureGrammarMove();
    ASSERT_TRUE(kGrammarMoveReady.load());
    EXPECT_NEAR(kGrammarMove[kStackArchetype], 30.0, 1e-9);
    EXPECT_NEAR(kGrammarMove[kTwoVoiceArchetype], 40.0, 1e-9);
    EXPECT_NEAR(kGrammarMove[kSwitchSweepArchetype], 2000.0, 1e-9);
    EXPECT_NEAR(kGrammarMove[kWhistleArchetype], 138.5466077, 1e-6);
    EXPECT_DOUBLE_EQ(kGrammarMove[kUpsweepArchetype], kGrammarMove[kDownsweepArchetype]);
    double sum = 0.0;
    double logSum = 0.0;
    for (double m : kGrammarMove)
    {
        // A zero or negative entry would make std::log, and with it the geometric-mean check,
        // non-finite.
        EXPECT_GT(m, 0.0);
        sum += m;
        logSum += std::log(m);
    }
    EXPECT_NEAR(kGrammarMoveMean, sum / kArchetypeCount, 1e-9);
    EXPECT_NEAR(kGrammarMoveGeometricMean, std::exp(logSum / kArchetypeCount), 1e-9);
}

// Threads released together all ask for the table; each must see it whole,
// and it must be the same table a later call sees.
TEST(MovementTable, FilledOnceWhenThreadsAskTogether)
{
    constexpr int kThreads = 8;
    std::atomic<int> waiting{kThreads};
    std::vector<Table> seen(kThreads);
    std::vector<double> means(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Each thread counts itself in and then spins until the counter reaches zero. No
            // thread calls ensureGrammarMove before all eight have started, so the calls overlap
            // as closely as possible.
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            ensureGrammarMove();
            seen[static_cast<std::size_t>(i)] = readTable();
            means[static_cast<std::size_t>(i)] = kGrammarMoveMean;
        });
    for (std::thread& t : threads)
        t.join();
    ensureGrammarMove();
    const Table settled = readTable();
    for (int i = 0; i < kThreads; ++i)
    {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], settled) << "thread " << i;
        EXPECT_EQ(means[static_cast<std::size_t>(i)], kGrammarMoveMean) << "thread " << i;
    }
    EXPECT_NEAR(settled[kStackArchetype], 30.0, 1e-9);
    // Eight concurrent calls plus one later call must still leave the fill count at one.
    EXPECT_EQ(grammarMoveFills(), 1);
}

} // namespace
