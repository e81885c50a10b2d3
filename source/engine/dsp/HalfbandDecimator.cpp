#include "dsp/HalfbandDecimator.h"

#include <algorithm>
#include <cmath>

namespace fenwip::dsp
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kKaiserBeta = 8.95926;  // about 90 dB stop-band attenuation

// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0(double x) noexcept
{
    const double quarterSquare = (x * 0.5) * (x * 0.5);
    double sum = 1.0;
    double term = 1.0;
    for (int j = 1; j <= 47; ++j)
    {
        term *= quarterSquare / (static_cast<double>(j) * static_cast<double>(j));
        if (term < sum * 1.0e-18)
            break;
        sum += term;
    }
    return sum;
}
} // namespace

int HalfbandDecimator::tapsForRate(double inRate) noexcept
{
    const double rate = inRate > 0.0 ? inRate : 96000.0;
    // The band above 40 kHz may alias into the band the next stage removes.
    const double transitionHz = std::max(400.0, rate * 0.5 - 40000.0);
    int estimate = static_cast<int>(std::ceil(82.0 / (2.285 * 2.0 * kPi * transitionHz / rate)));
    if (estimate < 5)
        estimate = 4;
    const int odd = (estimate % 2 == 0) ? estimate - 1 : estimate;
    const int length = (odd % 4 == 3) ? odd : odd + 2;
    // The margin keeps the stop band clean after the even taps are zeroed.
    return length + 18 + (transitionHz < 10000.0 ? 32 : 0);
}

void HalfbandDecimator::design(double inRate)
{
    taps = tapsForRate(inRate);
    const int c = centre();
    coeffs.assign(static_cast<size_t>(taps), 0.0);
    const double i0Beta = besselI0(kKaiserBeta);
    for (int n = 0; n < taps; ++n)
    {
        const int k = n - c;
        const double ratio = static_cast<double>(k) / static_cast<double>(c);
        const double window = besselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))) / i0Beta;
        const double ideal = k == 0 ? 0.5 : std::sin(k * kPi * 0.5) / (k * kPi);
        coeffs[static_cast<size_t>(n)] = window * ideal;
    }
    // A halfband filter is exactly 0.5 at the centre and 0 at even offsets.
    coeffs[static_cast<size_t>(c)] = 0.5;
    for (int k = 2; k <= c; k += 2)
    {
        coeffs[static_cast<size_t>(c + k)] = 0.0;
        coeffs[static_cast<size_t>(c - k)] = 0.0;
    }
    double sum = 0.0;
    for (double tap : coeffs)
        sum += tap;
    if (std::fabs(sum) > 1.0e-18)
        for (double& tap : coeffs)
            tap /= sum;

    oddTaps.clear();
    for (int k = 1; k <= c; k += 2)
        oddTaps.push_back(static_cast<float>(coeffs[static_cast<size_t>(c + k)]));
    const size_t q = static_cast<size_t>(c / 2);
    centreLine.assign(q + kPiece / 2 + 1, 0.0f);
    otherLine.assign(2 * q + 1 + kPiece / 2 + 1, 0.0f);
    reset();
}

void HalfbandDecimator::reset() noexcept
{
    std::fill(centreLine.begin(), centreLine.end(), 0.0f);
    std::fill(otherLine.begin(), otherLine.end(), 0.0f);
    otherPending = 0;
    phase = 0;
}

int HalfbandDecimator::process(const float* in, int count, float* out) noexcept
{
    if (taps <= 0)
        return 0;
    const int q = centre() / 2;
    float* centreIn = centreLine.data();
    float* otherIn = otherLine.data();
    int written = 0;
    while (count > 0)
    {
        const int piece = count < kPiece ? count : kPiece;
        int outputs = 0;
        int others = otherPending;
        // Inputs alternate between the streams, the other stream first
        // after a reset; a chunk may end between the two.
        int i = 0;
        if (phase == 1 && piece > 0)
        {
            centreIn[q + outputs++] = in[i++];
            phase = 0;
        }
        for (; i + 1 < piece; i += 2)
        {
            otherIn[2 * q + others++] = in[i];
            centreIn[q + outputs++] = in[i + 1];
        }
        if (i < piece)
        {
            otherIn[2 * q + others++] = in[i];
            phase = 1;
        }
        runPiece(outputs, out + written);
        written += outputs;
        // Keep what the next outputs read: the last q centre inputs, the last
        // 2q other inputs before the next output and a pending one.
        std::copy(centreIn + outputs, centreIn + outputs + q, centreIn);
        std::copy(otherIn + outputs, otherIn + 2 * q + others, otherIn);
        otherPending = others - outputs;
        in += piece;
        count -= piece;
    }
    return written;
}

void HalfbandDecimator::runPiece(int outputs, float* out) const noexcept
{
    const int q = centre() / 2;
    const float* centreIn = centreLine.data();
    const float* otherIn = otherLine.data();
    float sums[kPiece / 2 + 1];
    for (int j = 0; j < outputs; ++j)
        sums[j] = 0.5f * centreIn[j];
    const float* odd = oddTaps.data();
    for (int p = 0; p < q; ++p)
    {
        const float tap = odd[p];
        const float* later = otherIn + q + p + 1;
        const float* earlier = otherIn + q - p;
        for (int j = 0; j < outputs; ++j)
            sums[j] += tap * (later[j] + earlier[j]);
    }
    std::copy(sums, sums + outputs, out);
}
} // namespace fenwip::dsp
