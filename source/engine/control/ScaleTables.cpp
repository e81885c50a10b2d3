/*
 * Snaps a pitch in cents to the nearest semitone of a scale built on a root. It tests every
 * semitone within two octaves whose pitch class is one of the scale's degrees.
 */
#include "control/ScaleTables.h"

#include <algorithm>
#include <cmath>

namespace fenwip::control {

namespace {

constexpr int kSearchSemitones = 24;
// Far beyond hearing; keeps the semitone arithmetic exact.
constexpr double kLargestCents = 1.0e12;

int pitchClass(long long semitone) noexcept
{
    // The % operator keeps the dividend's sign, so -1 gives -1 here and the adjustment turns it
    // into 11.
    const long long m = semitone % 12;
    return static_cast<int>(m < 0 ? m + 12 : m);
}

} // namespace

double nearestScaleCents(double cents, std::int32_t scale, std::int32_t root) noexcept
{
    if (!std::isfinite(cents) || std::fabs(cents) > kLargestCents)
        return cents;
    if (scale < 1)
        return std::round(cents / 100.0) * 100.0;
    const int row = std::min<int>(scale, kScaleCount - 1);
    const int degrees = std::max<int>(1, kScaleN[row]);
    const int rootClass = pitchClass(root);
    const long long base = static_cast<long long>(std::floor(cents / 100.0));
    double best = cents;
    double bestDistance = INFINITY;
    for (int d = 0; d < degrees; ++d)
    {
        const int wanted = (kScaleDeg[row][d] + rootClass) % 12;
        // A 49-semitone window holds every pitch class, so each degree is always found and best
        // never stays at cents.
        for (long long j = base - kSearchSemitones; j <= base + kSearchSemitones; ++j)
        {
            if (pitchClass(j) != wanted)
                continue;
            const double candidate = 100.0 * static_cast<double>(j);
            const double distance = std::fabs(candidate - cents);
            // The strict < keeps the first of equals: the whole-tone scale at root 0 with 100
            // cents finds 0 and 200 equally near and returns 0.
            if (distance < bestDistance)
            {
                best = candidate;
                bestDistance = distance;
            }
        }
    }
    return best;
}

} // namespace fenwip::control
