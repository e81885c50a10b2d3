#pragma once

// The global allocation functions of a binary that links CountingAllocator.cpp
// count heap allocations and releases while a HeapWatch is alive.
namespace fenwip::testing {

struct HeapCounts
{
    long allocations = 0;
    long releases = 0;
};

class HeapWatch
{
public:
    HeapWatch();
    ~HeapWatch();
    HeapCounts counts() const;
};

} // namespace fenwip::testing
