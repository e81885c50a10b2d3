#pragma once

#include "dsp/WideVectors.h"

#include <cstdint>
#include <cstring>

// Four voices side by side: one value per lane in a 4-wide vector. GCC and
// Clang lower these types to whatever the function's target has (one AVX
// register in the AVX2 copy of a FENWIP_WIDE_VECTORS function, two SSE2
// registers otherwise). Every operation is the plain IEEE operation on each
// lane, with no fused multiply-add in either copy, so a lane computes
// exactly what the same expression computes on a scalar double.
//
// The helpers are always inlined into their vectorised callers, so the ABI
// note GCC gives for passing 32-byte vectors without AVX never applies
// (files using them build with -Wno-psabi). A vector is never passed by
// value to a function that is not inlined: the two copies of a caller
// would pass it differently.

namespace fenwip::dsp::lanes
{
constexpr int kLanes = 4;

using V4d = double __attribute__((vector_size(32)));
using V4f = float __attribute__((vector_size(16)));
using V4l = std::int64_t __attribute__((vector_size(32))); // lane masks of V4d comparisons
using V4i = std::int32_t __attribute__((vector_size(16))); // lane masks of V4f comparisons
using V4u = std::uint32_t __attribute__((vector_size(16)));

#define FENWIP_LANE_INLINE [[gnu::always_inline]] inline

FENWIP_LANE_INLINE V4d splat(double v) noexcept
{
    return V4d {v, v, v, v};
}

FENWIP_LANE_INLINE V4f splatF(float v) noexcept
{
    return V4f {v, v, v, v};
}

// Four lanes from or to memory (no alignment asked).
template <typename Vector, typename Value>
FENWIP_LANE_INLINE Vector loadLanes(const Value* p) noexcept
{
    Vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename Vector, typename Value>
FENWIP_LANE_INLINE void storeLanes(Value* p, const Vector& v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

FENWIP_LANE_INLINE V4d load(const double* p) noexcept
{
    return loadLanes<V4d>(p);
}

FENWIP_LANE_INLINE void store(double* p, V4d v) noexcept
{
    storeLanes(p, v);
}

FENWIP_LANE_INLINE V4f loadF(const float* p) noexcept
{
    return loadLanes<V4f>(p);
}

FENWIP_LANE_INLINE void storeF(float* p, V4f v) noexcept
{
    storeLanes(p, v);
}

// Written lane by lane: GCC 12 splits __builtin_convertvector's widening
// into halves, while this form becomes one conversion instruction.
FENWIP_LANE_INLINE V4d toDouble(V4f v) noexcept
{
    return V4d {(double) v[0], (double) v[1], (double) v[2], (double) v[3]};
}

FENWIP_LANE_INLINE V4f toFloat(V4d v) noexcept
{
    return __builtin_convertvector(v, V4f);
}

// m ? a : b per lane, with m a comparison result.
FENWIP_LANE_INLINE V4d select(V4l m, V4d a, V4d b) noexcept
{
    return m ? a : b;
}

FENWIP_LANE_INLINE V4f selectF(V4i m, V4f a, V4f b) noexcept
{
    return m ? a : b;
}

// The clamp of the scalar code, v < lo ? lo : (v > hi ? hi : v), for
// lo <= hi: the same value in every case, a NaN passing through and the
// sign of a zero kept. Written as u = (v > hi ? hi : v), then
// (lo > u ? lo : u), the forms the compiler turns into one minimum and one
// maximum instruction (whose IEEE rules they match operand for operand).
FENWIP_LANE_INLINE V4d clampLanes(V4d v, double lo, double hi) noexcept
{
    const V4d upper = select(v > splat(hi), splat(hi), v);
    return select(splat(lo) > upper, splat(lo), upper);
}

FENWIP_LANE_INLINE V4f clampLanesF(V4f v, float lo, float hi) noexcept
{
    const V4f upper = selectF(v > splatF(hi), splatF(hi), v);
    return selectF(splatF(lo) > upper, splatF(lo), upper);
}

// std::max(lo, v): (lo < v) ? v : lo.
FENWIP_LANE_INLINE V4d maxWith(double lo, V4d v) noexcept
{
    return select(v > splat(lo), v, splat(lo));
}

// std::fabs per lane: the sign bit cleared.
FENWIP_LANE_INLINE V4d absLanes(V4d v) noexcept
{
    constexpr std::int64_t kMagnitude = 0x7fffffffffffffffLL;
    return (V4d) ((V4l) v & kMagnitude);
}

// Lanes whose value is neither infinite nor NaN.
FENWIP_LANE_INLINE V4l finiteLanes(V4d v) noexcept
{
    return (v - v) == splat(0.0);
}

// Correctly rounded square root per lane (a single instruction where the
// build does not ask for errno from the math library).
FENWIP_LANE_INLINE V4d sqrtLanes(V4d v) noexcept
{
    V4d r;
    for (int l = 0; l < kLanes; ++l)
        r[l] = __builtin_sqrt(v[l]);
    return r;
}

// Whether any lane of the mask is set.
FENWIP_LANE_INLINE bool anyLane(V4l m) noexcept
{
    return ((m[0] | m[1]) | (m[2] | m[3])) != 0;
}

// Bit l set when lane l of the mask is set.
FENWIP_LANE_INLINE unsigned laneBits(V4l m) noexcept
{
    unsigned bits = 0;
    for (int l = 0; l < kLanes; ++l)
        bits |= m[l] != 0 ? 1u << l : 0u;
    return bits;
}
} // namespace fenwip::dsp::lanes
