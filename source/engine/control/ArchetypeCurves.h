#pragma once

#include "control/Archetypes.h"

#include <cstdint>

namespace fenwip::control {

// An archetype's parameters after lookup and clamping; excursion is its one
// pitch excursion in cents (isPitchExcursion). Fields it does not have keep
// these values.
struct ArchetypeValues
{
    double dur = 100.0;
    double excursion = 0.0;
    double curvature = 0.0;
    double sharpness = 1.0;
    double rate = 1.0;
    double duty = 1.0;
    double crossover = 0.5;
    double tone = 0.0;
    double oecRatio = 0.0;
};

// Fills the pitch, amplitude (before normalisation), tone and side curves and
// the extras of archetype number (0..10) into element. Only the buzz reads
// the seed.
void fillArchetypeCurves(std::int32_t number, const ArchetypeValues& values, std::uint64_t seed,
                         GestureInstance& element) noexcept;

// The sweep shape S(t) for a curvature: 0 at t = 0, 1 at t = 1, concave for a
// positive curvature; t itself for a curvature near 0.
double sweepShape(double t, double curvature) noexcept;

} // namespace fenwip::control
