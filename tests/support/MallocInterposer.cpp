// Replaces glibc's allocator family in the executable that links it, so every
// call (the framework's, the standard library's through operator new, glibc's
// own) passes the heap watch on its way to glibc's allocator. Not built under
// a sanitizer that owns malloc: HeapWatch.cpp uses its hooks there.
#include "HeapWatch.h"
#include "SanitizerAllocator.h"

#if !ORVANE_SANITIZER_OWNS_MALLOC

#include <cerrno>
#include <cstddef>

using fenwip::testing::detail::noteAllocation;
using fenwip::testing::detail::noteRelease;

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size)
{
    noteAllocation();
    noteRelease(block);
    return __libc_realloc(block, size);
}

void free(void* block)
{
    noteRelease(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    const bool powerOfTwo = alignment != 0 && (alignment & (alignment - 1)) == 0;
    if (!powerOfTwo || alignment % sizeof(void*) != 0)
        return EINVAL;
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(std::size_t size)
{
    noteAllocation();
    return __libc_valloc(size);
}

void* pvalloc(std::size_t size)
{
    noteAllocation();
    return __libc_pvalloc(size);
}
}

#endif
