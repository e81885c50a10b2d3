#pragma once

// The glide of the eleven anatomy values to a target over 0.55 s: smoothstep
// in time, geometric for size and pouch (they scale), linear for the rest.

#include "model/anatomy/Params.h"

namespace orvane::ui
{

inline constexpr double kMorphSeconds = 0.55;

// (3 - 2e) e^2 of the progress clamped to 0..1.
double morphWeight(double progress);

// The values at weight w between from (0) and to (1).
fenwip::model::anatomy::Params morphValues(const fenwip::model::anatomy::Params& from,
                                           const fenwip::model::anatomy::Params& to, double w);

struct AnatomyMorph
{
    fenwip::model::anatomy::Params from; // the values on show when it started
    fenwip::model::anatomy::Params to;   // the sanitised target
    double progress = 0.0;

    // Moves on by dt seconds and returns the values there.
    fenwip::model::anatomy::Params advance(double dt);
    bool finished() const noexcept { return progress >= 1.0; }
};

} // namespace orvane::ui
