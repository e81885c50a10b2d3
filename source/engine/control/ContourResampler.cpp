/*
 * Resamples one syllable's ln-frequency and amplitude contours from the bank's shared pools by
 * linear interpolation, then scales the pitch excursions by rate. The point count comes from the
 * same resampledPoints the scheduler uses, so timing matches.
 */
#include "control/ContourResampler.h"

#include "control/ContourLength.h"
#include "control/SyllableBank.h"

#include <cmath>

namespace fenwip::control {

int resampleContour(const SyllableBank& bank, std::int32_t x, double stretch, double rate, double* logOut,
                    float* ampOut)
{
    const BankSyllable& syl = bank.syllables[static_cast<std::size_t>(x)];
    const int length = syl.length;
    const double* logIn = bank.logFreqPool.data() + syl.poolStart;
    const float* ampIn = bank.ampPool.data() + syl.poolStart;
    const int n = resampledPoints(length, stretch);

    for (int k = 0; k < n; ++k)
    {
        // Pinning the last point to length-1 keeps rounding from missing the contour's end. For
        // length 100 and stretch 1.5, n is 150, and k=75 gives q≈49.83, i=49, frac≈0.83.
        const double q = k == n - 1 ? static_cast<double>(length - 1)
                                    : static_cast<double>(k) * (length - 1) / (n - 1);
        const int i = static_cast<int>(q);
        if (i < length - 1)
        {
            const double frac = q - i;
            logOut[k] = logIn[i] + (logIn[i + 1] - logIn[i]) * frac;
            ampOut[k] = ampIn[i] + (ampIn[i + 1] - ampIn[i]) * static_cast<float>(frac);
        }
        else
        {
            logOut[k] = logIn[length - 1];
            ampOut[k] = ampIn[length - 1];
        }
    }

    if (rate != 1.0)
    {
        // Reads anchors[0] as cents with 6900 at 440 Hz and converts it to ln Hz, so that anchor
        // stays fixed while the other points scale.
        const double pivot = std::log(440.0) + (syl.anchors[0] - 6900.0) * std::log(2.0) / 1200.0;
        for (int k = 0; k < n; ++k)
            logOut[k] = pivot + (logOut[k] - pivot) * rate;
    }
    return n;
}

} // namespace fenwip::control
