#pragma once

// Counts heap use on one thread while a HeapWatch lives there: every call of
// the C allocator family (malloc, calloc, realloc, posix_memalign,
// aligned_alloc, memalign, valloc, pvalloc, free) and so every operator new
// and delete, which end in it. A test binary gets it by linking
// orvane_heap_watch.
//
// Only the watching thread is counted, so the framework's own threads cannot
// make an audio-thread test fail. In a plain or UndefinedBehaviorSanitizer
// build the allocator family is interposed over glibc's; under Address- or
// ThreadSanitizer, whose runtime owns malloc, the counts come from the
// sanitizer's allocation hooks instead.
namespace fenwip::testing {

struct HeapCounts
{
    long allocations = 0; // calls that may obtain memory (a realloc counts here)
    long releases = 0;    // calls that give memory back (a realloc of a block counts here too)
};

class HeapWatch
{
public:
    // Starts counting on the calling thread from zero.
    HeapWatch();
    ~HeapWatch();
    HeapWatch(const HeapWatch&) = delete;
    HeapWatch& operator=(const HeapWatch&) = delete;

    // What the calling thread did since the outermost live watch began.
    HeapCounts counts() const;
};

// How this binary counts: "interposed" or "sanitizer hooks".
const char* heapCountingMethod();

namespace detail {
// Called by the allocator hooks for every call on any thread; they count
// only on a watching thread and never allocate.
void noteAllocation() noexcept;
void noteRelease(const volatile void* block) noexcept;
} // namespace detail

} // namespace fenwip::testing
