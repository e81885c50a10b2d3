#pragma once

// How far each animation phase runs before the drawing it drives repeats
// exactly. The tick keeps every phase within one cycle: a phase that grew
// for hours would reach the drawing (the dash patterns in single precision)
// too coarse to move smoothly.

#include <cmath>

namespace orvane::ui
{

inline constexpr double kTwoPi = 6.283185307179586;

// The lips' flutter is drawn at 1, 1.2, 1.31, 1.5, 1.7 and 2.3 times its
// phase: after 100 turns every one of them is back where it began.
inline constexpr double kFlutterCycle = 100.0 * kTwoPi;
inline constexpr double kTremorCycle = kTwoPi;
inline constexpr double kBreathCycle = kTwoPi;
// Fig. 1's air dashes repeat every 10.5 units of the air's phase, Fig. 2's
// every 12 / 1.3: 840 is 80 of the one and 91 of the other.
inline constexpr double kAirFlowCycle = 840.0;

// The phase moved into [0, cycle) by a whole number of cycles; a phase
// already there is returned unchanged.
inline double wrapPhase(double phase, double cycle)
{
    return phase - cycle * std::floor(phase / cycle);
}

} // namespace orvane::ui
