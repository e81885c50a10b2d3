#include "dsp/GaussianLanes.h"

#include "dsp/LaneVectors.h"

#include <cmath>
#include <cstring>


namespace fenwip::dsp
{
namespace
{
using lanes::V4f;

// Vectors of Width generators' 32-bit words and floats.
template <int Width>
struct Words;

template <>
struct Words<4>
{
    using U = std::uint32_t __attribute__((vector_size(16)));
    using I = std::int32_t __attribute__((vector_size(16)));
    using F = float __attribute__((vector_size(16)));
};

template <>
struct Words<8>
{
    using U = std::uint32_t __attribute__((vector_size(32)));
    using I = std::int32_t __attribute__((vector_size(32)));
    using F = float __attribute__((vector_size(32)));
};

// One xoshiro128+ step of every generator in the vector: returns their
// outputs and advances the state words, exactly as Rng::nextU32 does.
template <typename U>
[[gnu::always_inline]] inline U nextWords(U& s0, U& s1, U& s2, U& s3) noexcept
{
    const U result = s0 + s3;
    const U t = s1 << 9;
    s2 ^= s0;
    s3 ^= s1;
    s1 ^= s2;
    s0 ^= s3;
    s2 ^= t;
    s3 = (s3 << 11) | (s3 >> 21);
    return result;
}

// 2 uniformFloat() - 1 for each output.
template <int Width>
[[gnu::always_inline]] inline typename Words<Width>::F candidate(typename Words<Width>::U bits) noexcept
{
    using F = typename Words<Width>::F;
    using I = typename Words<Width>::I;
    const F uniform = __builtin_convertvector((I) (bits >> 8), F) * (1.0f / 16777216.0f);
    return 2.0f * uniform - 1.0f;
}

// Four generators' candidates as four records {x, y, r, 0}, one per
// generator (a 4 x 4 transpose).
[[gnu::always_inline]] inline void storePairs(V4f x, V4f y, V4f r, GaussianLanes::Pair* const* at) noexcept
{
    using Index = std::int32_t __attribute__((vector_size(16)));
    const V4f zero {0.0f, 0.0f, 0.0f, 0.0f};
    const V4f xy01 = __builtin_shuffle(x, y, Index {0, 4, 1, 5});
    const V4f xy23 = __builtin_shuffle(x, y, Index {2, 6, 3, 7});
    const V4f r01 = __builtin_shuffle(r, zero, Index {0, 4, 1, 5});
    const V4f r23 = __builtin_shuffle(r, zero, Index {2, 6, 3, 7});
    lanes::storeF(&at[0]->x, __builtin_shuffle(xy01, r01, Index {0, 1, 4, 5}));
    lanes::storeF(&at[1]->x, __builtin_shuffle(xy01, r01, Index {2, 3, 6, 7}));
    lanes::storeF(&at[2]->x, __builtin_shuffle(xy23, r23, Index {0, 1, 4, 5}));
    lanes::storeF(&at[3]->x, __builtin_shuffle(xy23, r23, Index {2, 3, 6, 7}));
}

template <typename F>
FENWIP_LANE_INLINE V4f quarter(F v, int which) noexcept
{
    V4f q;
    std::memcpy(&q, reinterpret_cast<const float*>(&v) + 4 * which, sizeof q);
    return q;
}
// Candidate pairs of Width generators side by side until each has its
// `pairs` accepted ones in its list.
template <int Width>
[[gnu::always_inline]] inline void drawPairs(Rng* const* rngs, const int* pairs,
                                             GaussianLanes::Pair* const* lists) noexcept
{
    using U = typename Words<Width>::U;
    using I = typename Words<Width>::I;
    using F = typename Words<Width>::F;
    U s0, s1, s2, s3;
    I wanted, kept;
    for (int l = 0; l < Width; ++l)
    {
        const Rng& rng = *rngs[l];
        s0[l] = rng.s[0];
        s1[l] = rng.s[1];
        s2[l] = rng.s[2];
        s3[l] = rng.s[3];
        wanted[l] = pairs[l];
        kept[l] = 0;
    }
    for (I active = kept < wanted;;)
    {
        U n0 = s0, n1 = s1, n2 = s2, n3 = s3;
        const F x = candidate<Width>(nextWords(n0, n1, n2, n3));
        const F y = candidate<Width>(nextWords(n0, n1, n2, n3));
        const F r = x * x + y * y;
        // Every generator writes its candidate at its next free slot; only
        // an accepted one moves on to the slot after.
        for (int part = 0; part < Width / 4; ++part)
        {
            GaussianLanes::Pair* at[4];
            for (int l = 0; l < 4; ++l)
                at[l] = lists[4 * part + l] + kept[4 * part + l];
            storePairs(quarter(x, part), quarter(y, part), quarter(r, part), at);
        }
        kept -= active & (r != 0.0f) & (r < 1.0f); // a set mask lane is -1
        // Whether every generator drew, or any did, from the mask's 64-bit
        // words (two lanes each).
        std::uint64_t words[Width / 2];
        std::memcpy(words, &active, sizeof words);
        std::uint64_t all = ~std::uint64_t {0}, any = 0;
        for (std::uint64_t word : words)
        {
            all &= word;
            any |= word;
        }
        if (all == ~std::uint64_t {0})
        {
            s0 = n0, s1 = n1, s2 = n2, s3 = n3;
        }
        else
        {
            // A generator that has all its pairs draws no further.
            const U step = (U) active;
            s0 = (n0 & step) | (s0 & ~step);
            s1 = (n1 & step) | (s1 & ~step);
            s2 = (n2 & step) | (s2 & ~step);
            s3 = (n3 & step) | (s3 & ~step);
        }
        if (any == 0)
            break;
        active = kept < wanted;
    }
    for (int l = 0; l < Width; ++l)
    {
        Rng& rng = *rngs[l];
        rng.s[0] = s0[l];
        rng.s[1] = s1[l];
        rng.s[2] = s2[l];
        rng.s[3] = s3[l];
    }
}

} // namespace

void GaussianLanes::prepare(int maxCount)
{
    maxDeviates = maxCount > 0 ? maxCount : 0;
    // Room for every pair a fill can need, plus the slot a finished
    // generator keeps overwriting while the others still draw.
    pairStride = maxDeviates / 2 + 2;
    scratch.assign(static_cast<std::size_t>(kMaxGenerators * pairStride), Pair {});
    multipliers.assign(static_cast<std::size_t>(kMaxGenerators * pairStride), 0.0f);
}

FENWIP_WIDE_VECTORS
void GaussianLanes::fill(Rng* const* rngs, float* const* outs, int generators, int count, int step) noexcept
{
    if (count > maxDeviates)
        count = maxDeviates;
    generators = generators < kMaxGenerators ? generators : kMaxGenerators;
    generators -= generators % 4;
    if (count <= 0 || generators <= 0)
        return;
    int first[kMaxGenerators];
    int pairs[kMaxGenerators];
    for (int g = 0; g < generators; ++g)
    {
        first[g] = 0;
        if (rngs[g]->hasCached)
        {
            outs[g][0] = rngs[g]->cachedGaussian;
            rngs[g]->hasCached = false;
            first[g] = 1;
        }
        pairs[g] = (count - first[g] + 1) / 2;
    }
    int g = 0;
    for (; g + 8 <= generators; g += 8)
        drawEight(rngs, pairs, g);
    for (; g < generators; g += 4)
        drawFour(rngs, pairs, g);
    for (g = 0; g < generators; g += 4)
    {
        const bool interleaved = step == 4 && outs[g + 1] == outs[g] + 1 && outs[g + 2] == outs[g] + 2
                                 && outs[g + 3] == outs[g] + 3 && first[g + 1] == first[g]
                                 && first[g + 2] == first[g] && first[g + 3] == first[g];
        if (interleaved)
        {
            finishInterleaved(rngs + g, outs[g], first[g], count, pairs[g], g);
            continue;
        }
        for (int l = g; l < g + 4; ++l)
            finish(*rngs[l], outs[l], step, first[l], count, pairs[l], l);
    }
}

// target_clones does not reach template instances: the two widths are
// plain functions around one inlined body.
FENWIP_WIDE_VECTORS
void GaussianLanes::drawEight(Rng* const* rngs, const int* pairs, int first) noexcept
{
    Pair* lists[8];
    for (int l = 0; l < 8; ++l)
        lists[l] = pairsOf(first + l);
    drawPairs<8>(rngs + first, pairs + first, lists);
}

FENWIP_WIDE_VECTORS
void GaussianLanes::drawFour(Rng* const* rngs, const int* pairs, int first) noexcept
{
    Pair* lists[4];
    for (int l = 0; l < 4; ++l)
        lists[l] = pairsOf(first + l);
    drawPairs<4>(rngs + first, pairs + first, lists);
}

FENWIP_WIDE_VECTORS
void GaussianLanes::finish(Rng& rng, float* out, int step, int first, int count, int pairs, int generator) noexcept
{
    const Pair* p = pairsOf(generator);
    float* m = multipliersOf(generator);
    // The logarithm stays the library's, called as Rng calls it; the rest
    // runs over the pairs in vectors (no errno, so the root is one
    // instruction, correctly rounded like the scalar one).
    for (int j = 0; j < pairs; ++j)
        m[j] = std::log(p[j].r);
    for (int j = 0; j < pairs; ++j)
        m[j] = __builtin_sqrtf(-2.0f * m[j] / p[j].r);
    const int whole = (count - first) / 2;
    float* at = out + first * step;
    for (int j = 0; j < whole; ++j)
    {
        at[0] = p[j].x * m[j];
        at[step] = p[j].y * m[j];
        at += 2 * step;
    }
    if (whole < pairs)
    {
        at[0] = p[whole].x * m[whole];
        rng.cachedGaussian = p[whole].y * m[whole];
        rng.hasCached = true;
    }
}

FENWIP_WIDE_VECTORS
void GaussianLanes::finishInterleaved(Rng* const* rngs, float* out, int first, int count, int pairs,
                                      int generator) noexcept
{
    using Index = std::int32_t __attribute__((vector_size(16)));
    const Pair* p[4];
    for (int l = 0; l < 4; ++l)
        p[l] = pairsOf(generator + l);
    // The logarithms, lane by lane into one vector per pair index.
    float* logs = multipliersOf(generator);
    for (int l = 0; l < 4; ++l)
        for (int j = 0; j < pairs; ++j)
            logs[4 * j + l] = std::log(p[l][j].r);
    const int whole = (count - first) / 2;
    float* at = out + 4 * first;
    for (int j = 0; j < pairs; ++j)
    {
        // Pair j of the four generators, transposed into x, y and r.
        const V4f row0 = lanes::loadF(&p[0][j].x), row1 = lanes::loadF(&p[1][j].x);
        const V4f row2 = lanes::loadF(&p[2][j].x), row3 = lanes::loadF(&p[3][j].x);
        const V4f t01 = __builtin_shuffle(row0, row1, Index {0, 4, 1, 5});
        const V4f t23 = __builtin_shuffle(row2, row3, Index {0, 4, 1, 5});
        const V4f u01 = __builtin_shuffle(row0, row1, Index {2, 6, 3, 7});
        const V4f u23 = __builtin_shuffle(row2, row3, Index {2, 6, 3, 7});
        const V4f x = __builtin_shuffle(t01, t23, Index {0, 1, 4, 5});
        const V4f y = __builtin_shuffle(t01, t23, Index {2, 3, 6, 7});
        const V4f r = __builtin_shuffle(u01, u23, Index {0, 1, 4, 5});
        V4f m = -2.0f * lanes::loadF(logs + 4 * j) / r;
        for (int l = 0; l < 4; ++l)
            m[l] = __builtin_sqrtf(m[l]);
        lanes::storeF(at, x * m);
        if (j < whole)
        {
            lanes::storeF(at + 4, y * m);
            at += 8;
            continue;
        }
        const V4f cached = y * m;
        for (int l = 0; l < 4; ++l)
        {
            rngs[l]->cachedGaussian = cached[l];
            rngs[l]->hasCached = true;
        }
    }
}
} // namespace fenwip::dsp
