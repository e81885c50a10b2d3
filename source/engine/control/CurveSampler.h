#pragma once

#include "control/Archetypes.h"

namespace fenwip::control {

// The curve at grid position x (0..63) by monotone cubic Hermite
// interpolation: harmonic-mean tangents inside, which are 0 at a turning
// point, so the curve never overshoots its grid values. Only the four
// neighbouring points are read. x outside 0..63 is clamped.
double sampleMonotone(const std::array<double, kCurvePoints>& curve, double x) noexcept;

// The curve at grid position x by linear interpolation; x clamped to 0..63.
double sampleLinear(const std::array<double, kCurvePoints>& curve, double x) noexcept;

} // namespace fenwip::control
