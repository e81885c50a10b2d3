#pragma once

#include <cstdint>
#include <vector>

// In-place iterative radix-2 complex FFT in single precision on split real
// and imaginary arrays. The tables are built in prepare (allocates); forward
// and inverse never allocate and are safe on the audio thread.

namespace fenwip::dsp {

class Fft
{
public:
    Fft() = default;
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    // size must be a power of two, at least 2. Message thread / preparation.
    void prepare(int size);

    int size() const { return n; }

    // re and im hold size() values each. The forward butterfly multiplies by
    // w = cos + j sin of -2 pi k / size, the inverse by its conjugate and
    // scales the result by 1 / size.
    void forward(float* re, float* im) const;
    void inverse(float* re, float* im) const;

private:
    void permute(float* re, float* im) const;
    void butterflies(float* re, float* im, float sinSign) const;
    void firstTwoStages(float* re, float* im, float sinSign) const;

    int n = 0;
    std::vector<std::int32_t> swapPairs; // bit-reversal permutation as (i, j) pairs, i < j
    // Twiddles of each stage stored contiguously (stage with half length h
    // starts at h - 1) so the inner loop reads them in order.
    std::vector<float> twiddleCos;
    std::vector<float> twiddleSin;
};

} // namespace fenwip::dsp
