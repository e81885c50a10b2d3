#include "RoomTestSupport.h"
#include "model/anatomy/Bird.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The global allocation functions of this test binary count the heap
// allocations made while counting is armed.
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* allocate(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace roomtest;

TEST(RoomAllocation, ProcessingNeverAllocatesAfterPrepare)
{
    fenwip::dsp::Room room;
    room.prepare(48000.0);
    Stereo sound = silence(96000);
    addNoise(sound, 0, 30000, 0.5f, 21);
    Stereo quiet = silence(48000);
    const std::vector<int> mixedCalls{1, 256, 77, 1024}, longCalls{512}, hostCalls{256};

    allocations = 0;
    counting = true;
    run(room, sound, mixedCalls, true); // sound, tail, silence
    run(room, quiet, longCalls, false); // fade out and idle
    run(room, sound, hostCalls, true);  // back on: reset from idle
    room.reset();
    room.process(sound.left.data(), sound.right.data(), 0, true);
    counting = false;

    EXPECT_EQ(allocations.load(), 0);

    // The counter itself works.
    counting = true;
    auto* probe = new std::vector<float>(8);
    counting = false;
    delete probe;
    EXPECT_GE(allocations.load(), 1);
}

TEST(RoomAllocation, AnatomyTermsNeverAllocate)
{
    fenwip::model::anatomy::Bird bird;
    fenwip::model::anatomy::Params p;
    p.pouch = 2.0;
    p.lips = 0.7;
    double sink = 0.0;

    allocations = 0;
    counting = true;
    bird.set(p);
    for (double f0 = 1000.0; f0 < 9000.0; f0 += 250.0) {
        const auto current = bird.currentState(f0);
        const auto reference = bird.referenceState(f0);
        double a[10], b[10];
        bird.harmonicResponses(f0, current, 10, a);
        bird.harmonicResponses(f0, reference, 10, b);
        sink += bird.ratio(f0, current, reference) + a[9] / b[9];
    }
    counting = false;

    EXPECT_EQ(allocations.load(), 0);
    EXPECT_TRUE(std::isfinite(sink));
}
