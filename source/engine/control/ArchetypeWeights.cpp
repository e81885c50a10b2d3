#include "control/ArchetypeWeights.h"

#include "control/MovementTable.h"

#include <algorithm>
#include <cmath>

namespace fenwip::control {

namespace {

// Base chance of each archetype before the movement bias and the tone.
constexpr ArchetypeWeightTable kBaseWeights = {1.1, 0.28, 0.28, 0.18, 0.55, 0.22, 0.4, 2.6, 0.06, 0.06, 0.0};

double unitOr(double value, double fallback) noexcept
{
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : fallback;
}

// (m / G)^k: above 1 for archetypes that move more than the geometric mean
// when k > 0, below 1 when k < 0; 1 for a value that cannot be weighed.
double movementBias(double movement, double k) noexcept
{
    const double scale = kGrammarMoveGeometricMean;
    if (!(movement > 0.0) || !(scale > 0.0) || !std::isfinite(movement) || !std::isfinite(scale))
        return 1.0;
    return std::exp(k * std::log(movement / scale));
}

} // namespace

std::array<double, 4> elementCountWeights(double motion) noexcept
{
    const double a = unitOr(motion, 0.3);
    return {std::max(0.0, 4.8 - 2.4 * a), std::max(0.0, 1.1 + 0.9 * a), std::max(0.0, 0.1 + 0.4 * a),
            std::max(0.0, 0.02 + 0.08 * a)};
}

ArchetypeWeightTable archetypeWeights(double motion, double tone) noexcept
{
    const double k = 2.0 * unitOr(motion, 0.3) - 1.0;
    const double t = unitOr(tone, 0.6);
    ArchetypeWeightTable weights = kBaseWeights;
    for (std::int32_t j = 0; j < kArchetypeCount; ++j)
        weights[static_cast<std::size_t>(j)] *= movementBias(kGrammarMove[j], k);
    weights[kWhistleArchetype] *= std::max(t, 0.05);
    weights[kBuzzArchetype] *= 1.0 - t;
    weights[kStackArchetype] *= 1.0 - t;
    for (double& w : weights)
        w = std::max(0.0, w);
    return weights;
}

int weightedChoice(const double* weights, int count, double u) noexcept
{
    double total = 0.0;
    for (int i = 0; i < count; ++i)
        total += std::max(0.0, weights[i]);
    if (!(total > 0.0) || !std::isfinite(total))
        return -1;
    const double r = u * total;
    double running = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double w = std::max(0.0, weights[i]);
        running += w;
        // A weight of 0 is never picked, not even by u = 0.
        if (w > 0.0 && r - running <= 0.0)
            return i;
    }
    return -1;
}

} // namespace fenwip::control
