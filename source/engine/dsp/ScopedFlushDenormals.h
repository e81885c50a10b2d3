#pragma once

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace fenwip::dsp
{
// Flushes denormal results and operands to zero (SSE FTZ and DAZ) for the
// lifetime of the object and restores the caller's mode afterwards. The
// processor runs under the same mode; engine renders used alone (tests,
// benchmarks) take it here so decaying filter states never hit the slow
// denormal path. A no-op on targets without SSE.
class ScopedFlushDenormals
{
public:
#if defined(__SSE__) || defined(_M_X64)
    ScopedFlushDenormals() noexcept : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040u); }
    ~ScopedFlushDenormals() { _mm_setcsr(saved); }

private:
    unsigned int saved;
#else
    ScopedFlushDenormals() noexcept {}
#endif

public:
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;
};
} // namespace fenwip::dsp
