/*
 * Checks PlateFeed, a fixed ring of records written through its static callback with a write count
 * that wraps. Each write goes to the slot given by the count before the write, modulo kSize, and
 * newest() indexes back from a given count. Each record stores its length in seconds at the feed's
 * sample rate.
 */
#include "PlateFeed.h"

#include <gtest/gtest.h>

#include <memory>

TEST(PlateFeed, RingWrapsAndCountsEveryRecord)
{
    auto feed = std::make_unique<PlateFeed>();
    EXPECT_EQ(feed->writeCount.load(), 0u);
    for (int i = 1; i <= 4097; ++i)
        PlateFeed::callback(feed.get(), (float) i, 0.5f, 256);
    EXPECT_EQ(feed->writeCount.load(), 4097u);
    // The ring holds 4096 records here: the 4097th lands back in slot 0, while slot 1 still holds
    // the second.
    EXPECT_EQ(feed->entries[0].f.load(), 4097.0f);
    EXPECT_EQ(feed->entries[1].f.load(), 2.0f);
    EXPECT_EQ(feed->newest(feed->writeCount.load()).f.load(), 4097.0f);
    EXPECT_EQ(feed->newest(feed->writeCount.load(), 1).f.load(), 4096.0f);
}

TEST(PlateFeed, SubBlockLengthInSecondsAtTheFeedRate)
{
    // 256 samples last 0.0053333 s at 48000 Hz and 0.0058050 s at 44100 Hz.
    const std::pair<double, float> cases[] = { { 48000.0, 0.0053333f }, { 44100.0, 0.0058050f } };
    for (const auto& [rate, seconds] : cases)
    {
        auto feed = std::make_unique<PlateFeed>();
        feed->sampleRate.store(rate);
        PlateFeed::callback(feed.get(), 3000.0f, 0.25f, 256);
        EXPECT_NEAR(feed->entries[0].dt.load(), seconds, 1.0e-7f) << rate;
        EXPECT_EQ(feed->entries[0].a.load(), 0.25f);
    }
}

TEST(PlateFeed, CountWrapsAtTwoToThe32)
{
    auto feed = std::make_unique<PlateFeed>();
    feed->writeCount.store(0xffffffffu);
    PlateFeed::callback(feed.get(), 1.0f, 1.0f, 32);
    EXPECT_EQ(feed->writeCount.load(), 0u);
    EXPECT_EQ(feed->entries[0xffffffffu % PlateFeed::kSize].f.load(), 1.0f);
}
