#pragma once

// Marks a function whose loops vectorise: on x86-64 GCC and Clang build a
// second copy for AVX2 processors (eight floats per instruction instead of
// four) and pick one when the program loads. AVX2 brings no fused
// multiply-add, so both copies do the same IEEE operations on every element
// and give the same output bit for bit.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(FENWIP_NO_WIDE_VECTORS)
#define FENWIP_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define FENWIP_WIDE_VECTORS
#endif
