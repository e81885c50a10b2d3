/*
 * Finds the rest displacement of one lip side. cubicCandidates solves the lip cubic in closed form
 * for up to three candidate roots, and polish refines each one by Newton's method on the same
 * cubic. restDisplacement then keeps the largest candidate that still satisfies the cubic and
 * passes the damping and spring tests. Nothing is stored between calls, so each answer depends
 * only on alpha and beta.
 */
#include "model/LabialOscillator.h"

#include <algorithm>
#include <cmath>

namespace fenwip::model
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kThird = 1.0 / 3.0;

// The rest points: the real roots of the cubic, by Cardano (one real root)
// or the trigonometric form (three real roots), before polishing.
int cubicCandidates(double alpha, double beta, double (&roots)[3]) noexcept
{
    // x = t + 1/3 gives the depressed cubic t^3 + p t + q = 0.
    const double p = beta - kThird;
    // For the prepare() rest controls alpha -0.1 and beta 0.3: p is about -0.0333, q about -0.0741
    // and d about 0.00137 > 0, so the Cardano branch gives one root near 0.78.
    const double q = alpha + (9.0 * beta - 2.0) / 27.0;
    const double h = q * 0.5;
    const double m = p / 3.0;
    const double d = h * h + m * m * m;
    double raw[3];
    int rawCount = 0;
    // A d at or below 1e-16 counts as zero or negative, so near-repeated roots come from the
    // branches that return every root.
    if (d > 1.0e-16)
    {
        const double root = std::sqrt(d);
        raw[rawCount++] = std::cbrt(root - h) + std::cbrt(-h - root) + kThird;
        if (!std::isfinite(raw[0]))
            return -1;  // the caller answers 0 at once
    }
    else if (p < 0.0)
    {
        const double r = std::sqrt(-m);
        const double r3 = r * r * r;
        // Rounding can push -h / r3 just past ±1, where acos would give NaN; a vanishing r3 takes
        // c = 0, so theta is pi / 2.
        const double c = r3 > 1.0e-18 ? std::clamp(-h / r3, -1.0, 1.0) : 0.0;
        const double theta = std::acos(c);
        raw[rawCount++] = 2.0 * r * std::cos(theta / 3.0) + kThird;
        raw[rawCount++] = 2.0 * r * std::cos((theta - 2.0 * kPi) / 3.0) + kThird;
        raw[rawCount++] = 2.0 * r * std::cos((theta - 4.0 * kPi) / 3.0) + kThird;
    }
    else
    {
        const double u = std::cbrt(-h);
        raw[rawCount++] = 2.0 * u + kThird;
        raw[rawCount++] = kThird - u;
    }
    int kept = 0;
    for (int i = 0; i < rawCount; ++i)
    {
        if (!std::isfinite(raw[i]))
            continue;
        bool duplicate = false;
        for (int j = 0; j < kept; ++j)
            duplicate = duplicate || std::fabs(raw[i] - roots[j]) <= 1.0e-10;
        if (!duplicate)
            roots[kept++] = raw[i];
    }
    return kept;
}

double cubic(double x, double alpha, double beta) noexcept
{
    return ((x - 1.0) * x + beta) * x + alpha;
}

double cubicSlope(double x, double beta) noexcept
{
    return 3.0 * x * x - 2.0 * x + beta;
}

double polish(double x, double alpha, double beta) noexcept
{
    for (int i = 0; i < 16; ++i)
    {
        const double slope = cubicSlope(x, beta);
        // Stops early on a flat slope, a non-finite step or a move under 1e-15; the residual test
        // in restDisplacement then rejects a root that never converged.
        if (std::fabs(slope) < 1.0e-18)
            break;
        const double next = x - cubic(x, alpha, beta) / slope;
        if (!std::isfinite(next))
            break;
        const double moved = std::fabs(next - x);
        x = next;
        if (moved < 1.0e-15)
            break;
    }
    return x;
}
} // namespace

double restDisplacement(double alpha, double beta) noexcept
{
    if (!std::isfinite(alpha) || !std::isfinite(beta))
        return 0.0;
    double roots[3];
    const int count = cubicCandidates(alpha, beta, roots);
    bool found = false;
    double best = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double x = polish(roots[i], alpha, beta);
        const bool stable = std::isfinite(x) && std::fabs(cubic(x, alpha, beta)) <= 1.0e-8
                            && x * (x + 1.0) > 0.0 && cubicSlope(x, beta) > 0.0;
        if (stable && (!found || x > best))
        {
            best = x;
            found = true;
        }
    }
    return found ? best : 0.0;
}
} // namespace fenwip::model
