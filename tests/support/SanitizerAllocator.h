#pragma once

// ORVANE_SANITIZER_OWNS_MALLOC is 1 in a build whose sanitizer replaces the C
// allocator (address, thread, memory): the heap watch must not interpose it
// there and counts through the sanitizer's hooks instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVANE_SANITIZER_OWNS_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ORVANE_SANITIZER_OWNS_MALLOC 1
#endif
#endif

#ifndef ORVANE_SANITIZER_OWNS_MALLOC
#define ORVANE_SANITIZER_OWNS_MALLOC 0
#endif
