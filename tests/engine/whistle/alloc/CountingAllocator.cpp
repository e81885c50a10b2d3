/*
 * Replaces the global new and delete operators so every heap block comes from malloc and goes back
 * through free. While at least one HeapWatch is alive, each allocation and each non-null release
 * is counted in shared atomic counters. A HeapWatch zeroes both counters when it is constructed,
 * and counts() reads them. Nested watches keep counting until the last one is destroyed, but each
 * new watch resets the totals.
 */
#include "CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// This is a count of live watches rather than a flag, so the counting stops only when the
// outermost watch ends.
std::atomic<int> watching{0};
std::atomic<long> allocations{0};
std::atomic<long> releases{0};

// A place for a debugger breakpoint: every counted allocation passes here.
[[gnu::noinline]] void countedAllocation()
{
    allocations.fetch_add(1, std::memory_order_relaxed);
}

void* allocate(std::size_t size)
{
    if (watching.load(std::memory_order_relaxed) > 0)
        countedAllocation();
    // A zero-size request asks malloc for one byte, so new of size 0 still returns a usable
    // pointer instead of throwing.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void release(void* p) noexcept
{
    // Deleting a null pointer is not counted as a release.
    if (p != nullptr && watching.load(std::memory_order_relaxed) > 0)
        releases.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn the bad_alloc thrown by allocate into a null return.
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace fenwip::testing {

HeapWatch::HeapWatch()
{
    // The counters are reset before watching goes up, so an outer watch still alive loses what it
    // has counted so far.
    allocations = 0;
    releases = 0;
    watching.fetch_add(1);
}

HeapWatch::~HeapWatch()
{
    watching.fetch_sub(1);
}

HeapCounts HeapWatch::counts() const
{
    return {allocations.load(), releases.load()};
}

} // namespace fenwip::testing
