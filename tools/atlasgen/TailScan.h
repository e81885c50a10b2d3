#pragma once

#include "OscillationProbe.h"

#include <vector>

namespace atlasgen {

// How lips that were singing are rung down as the breath envelope dies
// away under a syllable's tail: from a limit cycle at startAlpha the
// activation falls as 0.55 env - 0.1 + bias with env decaying over
// releaseMs, and every cycle gets the one tension that keeps its period at
// the wanted nu.
struct TailRecipe
{
    ProbeSettings probe{};
    double releaseMs = 15.0; // the voice's default release, body size 1
    double bias = 0.0;       // the activation offset of a typical syllable
    int bisections = 48;     // per cycle, on the tension
    double periodTolerance = 0.01; // a cycle further off than this share ends the ring-down
    int maxCycles = 2000;
};

struct TailPoint
{
    double alpha = 0.0; // the activation in the middle of the cycle
    double beta = 0.0;  // the tension that held the cycle's period
};

// The cycles of lips rung down from (startAlpha, startBeta), in order,
// until one cannot be held at nu or the activation has fallen below
// stopAlpha.
std::vector<TailPoint> ringDown(double nu, double startAlpha, double startBeta, double stopAlpha,
                                const TailRecipe& recipe);

// The tension of a ring-down at activation alpha, interpolated between the
// cycles around it (the first cycle's above them, the last one's below).
// NaN for an empty ring-down.
double tensionAt(const std::vector<TailPoint>& cycles, double alpha);

} // namespace atlasgen
