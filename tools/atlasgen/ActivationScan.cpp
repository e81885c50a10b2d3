/*
 * Measures the frequency one activation sounds at across a grid of tensions, then inverts that
 * scan. tensionForNu interpolates inside the first interval whose sounding ends bracket a target
 * frequency. refinedTensionForNu first shrinks that bracket with extra probes at the same
 * activation.
 */
#include "ActivationScan.h"

#include <cmath>

namespace atlasgen {

ActivationScan scanActivation(double alpha, const TensionGrid& grid, const ProbeSettings& probe)
{
    ActivationScan scan;
    scan.alpha = alpha;
    scan.nu.resize(static_cast<std::size_t>(grid.points()));
    for (int i = 0; i < grid.points(); ++i)
    {
        const Oscillation o = probeOscillation(alpha, grid.at(i), probe);
        // NaN marks silence, so crossingInterval skips any interval touching a silent tension.
        scan.nu[static_cast<std::size_t>(i)] = o.sounding ? o.nu : std::nan("");
    }
    return scan;
}

namespace {

// The first interval, from the lowest tension, whose two ends both sound and
// straddle nu; -1 when there is none.
int crossingInterval(const ActivationScan& scan, double nu)
{
    for (std::size_t i = 0; i + 1 < scan.nu.size(); ++i)
    {
        const double a = scan.nu[i];
        const double b = scan.nu[i + 1];
        // a != b rules out flat intervals, which would divide by zero in interpolate. The product
        // is at most zero when nu lies between the ends or equals one of them: ends 100 and 110
        // with nu 104 give -24.
        if (std::isfinite(a) && std::isfinite(b) && a != b && (a - nu) * (b - nu) <= 0.0)
            return static_cast<int>(i);
    }
    return -1;
}

struct Bracket
{
    double lowBeta;
    double lowNu;
    double highBeta;
    double highNu;

    double interpolate(double nu) const
    {
        // Ends 0.2 at 100 and 0.3 at 110 with nu 104 give 0.24.
        return lowBeta + (nu - lowNu) / (highNu - lowNu) * (highBeta - lowBeta);
    }
};

} // namespace

double tensionForNu(const ActivationScan& scan, const TensionGrid& grid, double nu)
{
    // With zero probes the refinement loop never runs, so the default probe settings go unused.
    return refinedTensionForNu(scan, grid, nu, ProbeSettings{}, 0);
}

double refinedTensionForNu(const ActivationScan& scan, const TensionGrid& grid, double nu,
                           const ProbeSettings& probe, int probes)
{
    const int i = crossingInterval(scan, nu);
    if (i < 0)
        return std::nan("");
    const std::size_t k = static_cast<std::size_t>(i);
    Bracket bracket{grid.at(i), scan.nu[k], grid.at(i + 1), scan.nu[k + 1]};
    for (int n = 0; n < probes; ++n)
    {
        const double beta = bracket.interpolate(nu);
        const Oscillation o = probeOscillation(scan.alpha, beta, probe);
        // A silent probe or an exact hit ends the search at that tension.
        if (!o.sounding || o.nu == nu)
            return beta;
        // The probe replaces whichever end lies on its side of nu, so nu stays bracketed.
        const bool sameSideAsLow = (o.nu - nu) * (bracket.lowNu - nu) > 0.0;
        if (sameSideAsLow)
            bracket = {beta, o.nu, bracket.highBeta, bracket.highNu};
        else
            bracket = {bracket.lowBeta, bracket.lowNu, beta, o.nu};
    }
    return bracket.interpolate(nu);
}

} // namespace atlasgen
