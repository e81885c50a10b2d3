#pragma once

#include <cmath>

namespace fenwip::control {

// How many contour points (one per millisecond) a requested syllable plays.
// The playing mode schedules with this and the syllable engine resamples to
// it, so a stretched syllable ends exactly where the next one is planned.
inline constexpr int kMaxContourPoints = 2048;  // per-player resampling slot
inline constexpr int kMinResampledPoints = 8;

inline bool playsInPlace(double stretch, double rate) noexcept
{
    return stretch == 1.0 && rate == 1.0;
}

inline int resampledPoints(int length, double stretch) noexcept
{
    const double n = std::floor(static_cast<double>(length) * stretch + 0.5);
    if (!(n >= kMinResampledPoints)) // also catches NaN
        return kMinResampledPoints;
    return n > kMaxContourPoints ? kMaxContourPoints : static_cast<int>(n);
}

inline int playedPoints(int length, double stretch, double rate) noexcept
{
    return playsInPlace(stretch, rate) ? length : resampledPoints(length, stretch);
}

} // namespace fenwip::control
