#include "HeapCalls.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

// The binary's own definitions take the place of the C library's for every
// caller (operator new included); each counts, then hands the call to the
// C library's allocator under its glibc name.
extern "C"
{
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace
{
std::atomic<int> watching {0};
std::atomic<long> counted {0};

void count() noexcept
{
    if (watching.load(std::memory_order_relaxed) > 0)
        counted.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C"
{
void* malloc(std::size_t size)
{
    count();
    return __libc_malloc(size);
}

void* calloc(std::size_t n, std::size_t size)
{
    count();
    return __libc_calloc(n, size);
}

void* realloc(void* p, std::size_t size)
{
    count();
    return __libc_realloc(p, size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    count();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

void free(void* p)
{
    __libc_free(p);
}
}

namespace lanetest
{
HeapCallWatch::HeapCallWatch()
{
    counted = 0;
    watching.fetch_add(1);
}

HeapCallWatch::~HeapCallWatch()
{
    watching.fetch_sub(1);
}

long HeapCallWatch::calls() const
{
    return counted.load();
}
} // namespace lanetest
