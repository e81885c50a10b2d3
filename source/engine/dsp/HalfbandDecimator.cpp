/*
 * Designs and runs one halfband decimation stage. design() takes its length from a Kaiser estimate
 * for the input rate and builds a windowed ideal half-band low-pass. It forces the exact zeros,
 * normalises the filter to unit DC gain and keeps the odd-offset taps. process() copies inputs
 * into a linear history window and marks, by phase, the positions that give an output. runPiece()
 * then sums each of those outputs from the centre and the symmetric odd pairs.
 */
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
    // The series sums ((x/2)^2)^j / (j!)^2; each term is the previous one times (x/2)^2 / j^2. The
    // loop stops once a term no longer changes the double sum, or after 47 terms.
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
    // This is Kaiser's estimate N = (A - 8) / (2.285 dw) with A = 90 dB. Example: at 192000 Hz the
    // transition is 56000 Hz and 82 / 4.19 = 19.6, which rounds up to 20; made odd that is 19,
    // plus 18 gives 37 taps.
    int estimate = static_cast<int>(std::ceil(82.0 / (2.285 * 2.0 * kPi * transitionHz / rate)));
    if (estimate < 5)
        estimate = 4;
    const int odd = (estimate % 2 == 0) ? estimate - 1 : estimate;
    // The length is made 3 more than a multiple of 4, so after the margin the total is 1 more than
    // a multiple of 4. Example: at 96000 Hz the estimate 69 becomes 71, and 71 + 18 + 32 = 121.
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
        // ratio runs from -1 to 1 across the taps, so the window is 1 at the centre and
        // I0(0)/I0(beta) at both ends.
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
    // The DC gain is normalised to 1, and a sum near zero is left unscaled. The centre tap is
    // scaled too, but runPiece() uses 0.5 in its place.
    if (std::fabs(sum) > 1.0e-18)
        for (double& tap : coeffs)
            tap /= sum;

    oddTaps.clear();
    for (int k = 1; k <= c; k += 2)
        oddTaps.push_back(coeffs[static_cast<size_t>(c + k)]);
    history.assign(static_cast<size_t>(taps - 1 + kPiece), 0.0);
    reset();
}

void HalfbandDecimator::reset() noexcept
{
    std::fill(history.begin(), history.end(), 0.0);
    phase = 0;
}

int HalfbandDecimator::process(const float* in, int count, float* out) noexcept
{
    if (taps <= 0)
        return 0;
    const int kept = taps - 1;
    double* line = history.data();
    int written = 0;
    // These are the line positions of the inputs that give an output; a piece of 256 inputs gives
    // at most 128 of them.
    int newest[kPiece / 2 + 1];
    while (count > 0)
    {
        const int piece = count < kPiece ? count : kPiece;
        int outputs = 0;
        for (int i = 0; i < piece; ++i)
        {
            line[kept + i] = static_cast<double>(in[i]);
            // phase persists across pieces and calls, so an odd count carries the half-pair over
            // to the next call.
            if (phase == 1)
                newest[outputs++] = kept + i;
            phase ^= 1;
        }
        runPiece(line, newest, outputs, out + written);
        written += outputs;
        std::copy(line + piece, line + piece + kept, line);
        in += piece;
        count -= piece;
    }
    return written;
}

void HalfbandDecimator::runPiece(const double* line, const int* newest, int outputs, float* out) const noexcept
{
    // Each output sums its pairs in the same fixed order; running two outputs
    // side by side only lets their independent sums overlap in time.
    const int c = centre();
    const int pairs = static_cast<int>(oddTaps.size());
    const double* odd = oddTaps.data();
    int o = 0;
    for (; o + 1 < outputs; o += 2)
    {
        // newest is at least kept = 2c, so every read from mid - (2p + 1) to mid + (2p + 1) lies
        // between newest - 2c and newest.
        const double* midA = line + (newest[o] - c);
        const double* midB = line + (newest[o + 1] - c);
        double yA = 0.5 * midA[0];
        double yB = 0.5 * midB[0];
        for (int p = 0; p < pairs; ++p)
        {
            const int k = 2 * p + 1;
            yA += odd[p] * (midA[k] + midA[-k]);
            yB += odd[p] * (midB[k] + midB[-k]);
        }
        out[o] = static_cast<float>(yA);
        out[o + 1] = static_cast<float>(yB);
    }
    for (; o < outputs; ++o)
    {
        const double* mid = line + (newest[o] - c);
        double y = 0.5 * mid[0];
        for (int p = 0; p < pairs; ++p)
        {
            const int k = 2 * p + 1;
            y += odd[p] * (mid[k] + mid[-k]);
        }
        out[o] = static_cast<float>(y);
    }
}
} // namespace fenwip::dsp
