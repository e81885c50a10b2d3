#include "HeapWatch.h"
#include "SanitizerAllocator.h"

#include <cstddef>

namespace {
// Plain thread-locals of the executable: static TLS, so reading them inside
// the allocator neither allocates nor recurses.
[[gnu::tls_model("initial-exec")]] thread_local int watchDepth = 0;
[[gnu::tls_model("initial-exec")]] thread_local long allocations = 0;
[[gnu::tls_model("initial-exec")]] thread_local long releases = 0;

// A place for a debugger breakpoint: every counted allocation passes here.
[[gnu::noinline]] void countedAllocation() noexcept
{
    ++allocations;
    asm volatile("" ::: "memory");
}
} // namespace

namespace fenwip::testing {

namespace detail {
void noteAllocation() noexcept
{
    if (watchDepth > 0)
        countedAllocation();
}

void noteRelease(const volatile void* block) noexcept
{
    if (block != nullptr && watchDepth > 0)
        ++releases;
}
} // namespace detail

HeapWatch::HeapWatch()
{
    if (watchDepth++ == 0)
    {
        allocations = 0;
        releases = 0;
    }
}

HeapWatch::~HeapWatch()
{
    --watchDepth;
}

HeapCounts HeapWatch::counts() const
{
    return {allocations, releases};
}

} // namespace fenwip::testing

#if ORVANE_SANITIZER_OWNS_MALLOC

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                        void (*freeHook)(const volatile void*));

namespace {
void mallocHook(const volatile void*, std::size_t)
{
    fenwip::testing::detail::noteAllocation();
}

void freeHook(const volatile void* block)
{
    fenwip::testing::detail::noteRelease(block);
}

// Installed before main, so no watch can start without it.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(&mallocHook, &freeHook);
} // namespace

const char* fenwip::testing::heapCountingMethod()
{
    return hooksInstalled != 0 ? "sanitizer hooks" : "none: the sanitizer refused the hooks";
}

#else

const char* fenwip::testing::heapCountingMethod()
{
    return "interposed";
}

#endif
