/*
 * Records what the whistle engine sings, one ring entry per sub-block, for the editor to poll.
 */
#include "PlateFeed.h"

void PlateFeed::callback(void* user, float f, float a, int n) noexcept
{
    auto& feed = *static_cast<PlateFeed*>(user);
    const auto w = feed.writeCount.load(std::memory_order_relaxed);
    auto& entry = feed.entries[w % kSize];
    entry.f.store(f, std::memory_order_relaxed);
    entry.a.store(a, std::memory_order_relaxed);
    entry.dt.store((float) ((double) n / feed.sampleRate.load(std::memory_order_relaxed)), std::memory_order_relaxed);
    // The count is published last, with release order, so a reader that acquires it also sees this
    // entry.
    feed.writeCount.store(w + 1u, std::memory_order_release);
}
