#pragma once

#include "dsp/Rng.h"

#include <cstddef>
#include <vector>

namespace fenwip::dsp
{
// Gaussian deviates from up to twelve generators at once: every stream is,
// bit for bit, what that generator's own fillGaussian() gives, and each
// generator ends in the state (cached deviate included) fillGaussian()
// leaves.
//
// The polar method rejects about a fifth of its candidate pairs, so one
// generator branches unpredictably and runs its steps one after another.
// Here the generators step side by side without branches, eight or four to
// a vector, each pair they accept is kept in that generator's list, and the
// logarithms and square roots then run over the accepted pairs in one pass.
//
// Contract: prepare(maxCount) (message thread) sizes the scratch for fills
// of up to maxCount deviates per generator; fill() (audio thread) neither
// allocates nor locks. It draws `count` deviates (clamped to maxCount;
// nothing below 1) from each of `generators` generators (a multiple of 4,
// at most kMaxGenerators) and writes deviate j of generator g to
// outs[g][j * stride].
class GaussianLanes
{
public:
    static constexpr int kMaxGenerators = 12;

    void prepare(int maxCount);
    void fill(Rng* const* rngs, float* const* outs, int generators, int count, int stride) noexcept;

    // An accepted candidate pair and its squared radius.
    struct Pair
    {
        float x, y, r, unused;
    };

private:
    // Candidate pairs of the generators from `first` on, eight or four at
    // a time, until each has its `pairs` accepted ones in its list.
    void drawEight(Rng* const* rngs, const int* pairs, int first) noexcept;
    void drawFour(Rng* const* rngs, const int* pairs, int first) noexcept;
    // m = sqrt(-2 log r / r) for the accepted pairs, then x m and y m into
    // the generator's stream from `first` on (the last one cached when the
    // count runs out).
    void finish(Rng& rng, float* out, int stride, int first, int count, int pairs, int generator) noexcept;
    // The same for four generators whose streams interleave (stride 4,
    // consecutive outputs) and start alike: one vector per pair index.
    void finishInterleaved(Rng* const* rngs, float* out, int first, int count, int pairs, int generator) noexcept;

    Pair* pairsOf(int generator) noexcept { return scratch.data() + generator * pairStride; }
    float* multipliersOf(int generator) noexcept { return multipliers.data() + generator * pairStride; }

    int maxDeviates = 0;
    std::ptrdiff_t pairStride = 0;
    std::vector<Pair> scratch;
    std::vector<float> multipliers;
};
} // namespace fenwip::dsp
