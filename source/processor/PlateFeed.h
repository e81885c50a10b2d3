#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// What the whistle engine sings, for the plate editor: a ring of records
// written once per whistle sub-block by the audio thread and polled by the
// editor. One writer: it stores an entry, then publishes the incremented
// count with release order; readers load the count with acquire order,
// then the entries, newest first, never more than 4032 back.
struct PlateFeed
{
    static constexpr std::uint32_t kSize = 4096;

    struct Entry
    {
        std::atomic<float> f { 0.0f };  // Hz of the loudest player, 0 when none sounds
        std::atomic<float> a { 0.0f };  // its amplitude
        std::atomic<float> dt { 0.0f }; // sub-block length in seconds
    };

    std::array<Entry, kSize> entries {};
    std::atomic<std::uint32_t> writeCount { 0 };
    std::atomic<double> sampleRate { 48000.0 };

    // Audio thread; installed as the whistle engine's per-sub-block callback
    // with the feed as user data. Never blocks or allocates.
    static void callback(void* feed, float f, float a, int n) noexcept;

    // Message thread: entry (count - 1 - back) mod kSize.
    const Entry& newest(std::uint32_t count, std::uint32_t back = 0) const noexcept
    {
        return entries[(count - 1u - back) % kSize];
    }

    PlateFeed() = default;
    PlateFeed(const PlateFeed&) = delete;
    PlateFeed& operator=(const PlateFeed&) = delete;
};
