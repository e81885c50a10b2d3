#pragma once

// Counts every call into the C heap (malloc, calloc, realloc,
// aligned_alloc, posix_memalign, memalign; operator new reaches them too)
// made by any thread of a binary that links HeapCalls.cpp, while a
// HeapCallWatch is alive.
namespace lanetest
{
class HeapCallWatch
{
public:
    HeapCallWatch();
    ~HeapCallWatch();
    HeapCallWatch(const HeapCallWatch&) = delete;
    HeapCallWatch& operator=(const HeapCallWatch&) = delete;

    long calls() const;
};
} // namespace lanetest
