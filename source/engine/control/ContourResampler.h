#pragma once

#include <cstdint>

namespace fenwip::control {

struct SyllableBank;

// Resamples syllable x's contour to resampledPoints(length, stretch) points
// (one per ms, so stretching lengthens without transposing) and widens or
// narrows its ln-frequency excursions by rate around its "rule" anchor.
// logOut and ampOut hold kMaxContourPoints. Returns the point count.
int resampleContour(const SyllableBank& bank, std::int32_t x, double stretch, double rate, double* logOut,
                    float* ampOut);

} // namespace fenwip::control
