/*
 * Checks HeapWatch against each allocator entry point and common library paths. It then checks
 * that nothing is counted when nothing allocates, outside a watch, or on other threads. Each case
 * is a captureless lambda run inside a watch. escape() hands every pointer to an empty asm
 * statement, so the calls stay in the program.
 */
#include "support/HeapWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using fenwip::testing::HeapCounts;
using fenwip::testing::HeapWatch;

namespace {

// Keeps the compiler from pairing and eliding an allocation and its release.
void escape(const void* p)
{
    asm volatile("" : : "r"(p) : "memory");
}

struct Case
{
    const char* name;
    void (*run)();
};

const Case kAllocatingCases[] = {
    {"malloc", [] {
         void* p = std::malloc(24);
         escape(p);
         std::free(p);
     }},
    {"calloc", [] {
         void* p = std::calloc(3, 40);
         escape(p);
         std::free(p);
     }},
    {"realloc from null", [] {
         void* p = std::realloc(nullptr, 64);
         escape(p);
         std::free(p);
     }},
    {"realloc that grows", [] {
         void* p = std::malloc(16);
         escape(p);
         // Under interposition, a realloc of a live block counts both an allocation and a release.
         p = std::realloc(p, 1 << 20);
         escape(p);
         std::free(p);
     }},
    {"posix_memalign", [] {
         void* p = nullptr;
         // The block exists, and is freed, only when posix_memalign reports success.
         if (posix_memalign(&p, 64, 100) == 0)
         {
             escape(p);
             std::free(p);
         }
     }},
    {"aligned_alloc", [] {
         void* p = std::aligned_alloc(32, 256);
         escape(p);
         std::free(p);
     }},
    {"memalign", [] {
         void* p = memalign(128, 300);
         escape(p);
         std::free(p);
     }},
    {"operator new", [] {
         auto* p = new double(1.0);
         escape(p);
         delete p;
     }},
    {"operator new[]", [] {
         auto* p = new float[77];
         escape(p);
         delete[] p;
     }},
    {"aligned operator new", [] {
         // An alignment of 128 is above the default operator new alignment (16 on x86-64 Linux),
         // so this selects the aligned new and delete overloads.
         struct alignas(128) Wide
         {
             float lanes[32];
         };
         auto* p = new Wide;
         escape(p);
         delete p;
     }},
    {"nothrow operator new", [] {
         auto* p = new (std::nothrow) int[9];
         escape(p);
         delete[] p;
     }},
    {"a growing vector", [] {
         // Each growth step allocates a new buffer and releases the old one; the last buffer is
         // freed when v leaves the lambda.
         std::vector<int> v;
         for (int i = 0; i < 100; ++i)
             v.push_back(i);
         escape(v.data());
     }},
    {"a long string", [] {
         // Two hundred characters exceed the small-string buffer of the common standard libraries,
         // so the string goes to the heap.
         std::string s(200, 'x');
         escape(s.data());
     }},
    {"glibc's own strdup", [] {
         // Checks that an allocation made inside the C library itself is counted too.
         char* p = strdup("an allocation inside the C library");
         escape(p);
         std::free(p);
     }},
};

// Lets googletest print a parameter by its name instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class EveryAllocatorCall : public ::testing::TestWithParam<Case>
{
};

TEST_P(EveryAllocatorCall, IsCountedWithItsRelease)
{
    HeapCounts counts;
    {
        HeapWatch watch;
        GetParam().run();
        counts = watch.counts();
    }
    EXPECT_GE(counts.allocations, 1) << "counted by " << fenwip::testing::heapCountingMethod();
    EXPECT_GE(counts.releases, 1);
}

INSTANTIATE_TEST_SUITE_P(HeapWatch, EveryAllocatorCall, ::testing::ValuesIn(kAllocatingCases),
                         [](const ::testing::TestParamInfo<Case>& c) {
                             // Test names may hold only letters, digits and underscores, so
                             // "realloc from null" becomes realloc_from_null.
                             std::string name;
                             for (const char* p = c.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The watch adds nothing of its own, and plain work on reserved storage
// counts nothing: no false alarms.
TEST(HeapWatch, CountsNothingWhenNothingAllocates)
{
    std::vector<float> samples;
    // Reserved before the watch starts, so pushing 4096 samples never reallocates, and clear()
    // keeps the capacity and frees nothing.
    samples.reserve(4096);
    HeapCounts counts;
    {
        HeapWatch watch;
        for (int i = 0; i < 4096; ++i)
            samples.push_back(static_cast<float>(i) * 0.5f);
        samples.clear();
        counts = watch.counts();
    }
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.releases, 0);
}

// Outside a watch nothing is counted, and a new watch starts from zero.
TEST(HeapWatch, CountsOnlyWhileWatching)
{
    {
        HeapWatch first;
        auto* p = new std::vector<int>(10);
        delete p;
        // At least two: the vector object itself and its ten-element buffer.
        EXPECT_GE(first.counts().allocations, 2);
    }
    auto unwatched = std::make_unique<std::vector<int>>(10);
    escape(unwatched.get());
    // Declared after unwatched, so it is destroyed first and the unique_ptr's release is never
    // counted.
    HeapWatch second;
    EXPECT_EQ(second.counts().allocations, 0);
    EXPECT_EQ(second.counts().releases, 0);
}

// Another thread's allocations are not the watching thread's: the
// framework's timers and message thread cannot fail an audio-thread test,
// and an audio thread that allocates is seen by its own watch.
TEST(HeapWatch, CountsTheWatchingThreadOnly)
{
    std::atomic<int> stage{0};
    long workerAllocations = -1;
    std::thread worker([&] {
        // The worker waits until the main thread's watch is live, so all its mallocs fall inside
        // that watch.
        while (stage.load() == 0)
            std::this_thread::yield();
        HeapWatch own;
        for (int i = 0; i < 1000; ++i)
        {
            void* p = std::malloc(32);
            escape(p);
            std::free(p);
        }
        // Written before stage becomes 2 and read only after join, so the main thread sees the
        // final value.
        workerAllocations = own.counts().allocations;
        stage.store(2);
    });

    HeapCounts mine;
    {
        HeapWatch watch;
        stage.store(1);
        while (stage.load() != 2)
            std::this_thread::yield();
        mine = watch.counts();
    }
    worker.join();
    EXPECT_EQ(mine.allocations, 0);
    EXPECT_GE(workerAllocations, 1000);
}

} // namespace
