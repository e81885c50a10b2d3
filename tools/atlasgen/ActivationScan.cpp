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
        scan.nu[static_cast<std::size_t>(i)] = o.sounding ? o.nu : std::nan("");
    }
    return scan;
}

double tensionForNu(const ActivationScan& scan, const TensionGrid& grid, double nu)
{
    for (std::size_t i = 0; i + 1 < scan.nu.size(); ++i)
    {
        const double a = scan.nu[i];
        const double b = scan.nu[i + 1];
        if (!std::isfinite(a) || !std::isfinite(b) || a == b)
            continue;
        if ((a - nu) * (b - nu) > 0.0)
            continue;
        const double t = (nu - a) / (b - a);
        const double lower = grid.at(static_cast<int>(i));
        const double upper = grid.at(static_cast<int>(i) + 1);
        return lower + t * (upper - lower);
    }
    return std::nan("");
}

} // namespace atlasgen
