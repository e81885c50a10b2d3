#include "dsp/Fft.h"

#include "dsp/WideVectors.h"

#include <cmath>
#include <utility>

namespace fenwip::dsp {

namespace {

// One run of butterflies between the halves a and b of a group; the four
// ranges never overlap, which lets the compiler vectorise the loop.
void butterflyRun(float* __restrict aRe, float* __restrict aIm, float* __restrict bRe,
                  float* __restrict bIm, const float* __restrict wc, const float* __restrict ws,
                  float sinSign, int half)
{
    for (int j = 0; j < half; ++j) {
        const float c = wc[j];
        const float s = ws[j] * sinSign;
        const float tRe = c * bRe[j] - s * bIm[j];
        const float tIm = c * bIm[j] + s * bRe[j];
        bRe[j] = aRe[j] - tRe;
        bIm[j] = aIm[j] - tIm;
        aRe[j] += tRe;
        aIm[j] += tIm;
    }
}

} // namespace

void Fft::prepare(int size)
{
    n = size;
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;

    // Only the pairs that actually move, so the permutation runs without a
    // data-dependent branch.
    swapPairs.clear();
    for (int i = 0; i < n; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        if (r > i) {
            swapPairs.push_back(i);
            swapPairs.push_back(r);
        }
    }

    // Stage tables take the values of the size-n table at index j * (n / (2h)),
    // computed in double and rounded once.
    twiddleCos.assign(static_cast<std::size_t>(n > 1 ? n - 1 : 0), 0.0f);
    twiddleSin.assign(twiddleCos.size(), 0.0f);
    const double pi = 3.14159265358979323846;
    for (int half = 1; half < n; half *= 2) {
        const int step = n / (2 * half);
        for (int j = 0; j < half; ++j) {
            const double angle = -2.0 * pi * (j * step) / n;
            twiddleCos[static_cast<std::size_t>(half - 1 + j)] = static_cast<float>(std::cos(angle));
            twiddleSin[static_cast<std::size_t>(half - 1 + j)] = static_cast<float>(std::sin(angle));
        }
    }
}

void Fft::forward(float* re, float* im) const
{
    permute(re, im);
    butterflies(re, im, 1.0f);
}

void Fft::inverse(float* re, float* im) const
{
    permute(re, im);
    butterflies(re, im, -1.0f);
    const float scale = 1.0f / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        re[i] *= scale;
        im[i] *= scale;
    }
}

void Fft::permute(float* re, float* im) const
{
    for (std::size_t p = 0; p < swapPairs.size(); p += 2) {
        const int i = swapPairs[p];
        const int j = swapPairs[p + 1];
        std::swap(re[i], re[j]);
        std::swap(im[i], im[j]);
    }
}

FENWIP_WIDE_VECTORS
void Fft::butterflies(float* re, float* im, float sinSign) const
{
    int half = 1;
    if (n >= 4) {
        firstTwoStages(re, im, sinSign);
        half = 4;
    }
    for (; half < n; half *= 2) {
        const float* wc = twiddleCos.data() + (half - 1);
        const float* ws = twiddleSin.data() + (half - 1);
        for (int start = 0; start < n; start += 2 * half)
            butterflyRun(re + start, im + start, re + start + half, im + start + half, wc, ws,
                         sinSign, half);
    }
}

FENWIP_WIDE_VECTORS
void Fft::firstTwoStages(float* re, float* im, float sinSign) const
{
    // Stages of length 2 and 4 have the twiddles 1 and -j (+j inverse): no
    // multiplications, and no inner loops too short to pay off.
    for (int i = 0; i < n; i += 4) {
        const float s0Re = re[i] + re[i + 1], s0Im = im[i] + im[i + 1];
        const float d0Re = re[i] - re[i + 1], d0Im = im[i] - im[i + 1];
        const float s1Re = re[i + 2] + re[i + 3], s1Im = im[i + 2] + im[i + 3];
        const float d1Re = re[i + 2] - re[i + 3], d1Im = im[i + 2] - im[i + 3];
        const float tRe = sinSign * d1Im;
        const float tIm = -sinSign * d1Re;
        re[i] = s0Re + s1Re;
        im[i] = s0Im + s1Im;
        re[i + 2] = s0Re - s1Re;
        im[i + 2] = s0Im - s1Im;
        re[i + 1] = d0Re + tRe;
        im[i + 1] = d0Im + tIm;
        re[i + 3] = d0Re - tRe;
        im[i + 3] = d0Im - tIm;
    }
}

} // namespace fenwip::dsp
