/*
 * Converts between Hz and cents, with 440 Hz at 6900 cents and 1200 cents per octave, and measures
 * a contour's four anchors: rule, steady, landing and average, in that order. computeAnchors is
 * measureAnchors rounded to 0.01 cents as stored; placePivot steers with the unrounded form.
 */
#include "bankgen/RuleAnchors.h"

#include <cmath>

namespace bankgen {

double hzToCents(double hz)
{
    return 6900.0 + 1200.0 * std::log2(hz / 440.0);
}

double centsToHz(double cents)
{
    return 440.0 * std::exp2((cents - 6900.0) / 1200.0);
}

double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

fenwip::control::RuleValues computeAnchors(const std::vector<double>& fHz, const std::vector<double>& a,
                                           int spanLo, int spanHi)
{
    fenwip::control::RuleValues values = measureAnchors(fHz, a, spanLo, spanHi);
    for (double& v : values)
        v = roundTo(v, 2);
    return values;
}

fenwip::control::RuleValues measureAnchors(const std::vector<double>& fHz, const std::vector<double>& a,
                                           int spanLo, int spanHi)
{
    const std::size_t n = fHz.size();
    std::vector<double> c(n);
    for (std::size_t k = 0; k < n; ++k)
        c[k] = hzToCents(fHz[k]);

    double sum = 0.0;
    for (double v : c)
        sum += v;
    const double average = sum / static_cast<double>(n);

    // Landing is the mean of the last quarter, at least one point: 10 points use the last 2.
    const std::size_t quarter = n / 4 > 0 ? n / 4 : 1;
    double tail = 0.0;
    for (std::size_t k = n - quarter; k < n; ++k)
        tail += c[k];
    const double landing = tail / static_cast<double>(quarter);

    double weighted = 0.0;
    double weights = 0.0;
    double spanSum = 0.0;
    for (int k = spanLo; k < spanHi; ++k)
    {
        weighted += a[static_cast<std::size_t>(k)] * c[static_cast<std::size_t>(k)];
        weights += a[static_cast<std::size_t>(k)];
        spanSum += c[static_cast<std::size_t>(k)];
    }
    // Rule is the amplitude-weighted mean over the span, falling back to the plain span mean when
    // every amplitude there is zero.
    const double rule = weights > 0.0 ? weighted / weights : spanSum / static_cast<double>(spanHi - spanLo);

    double stableSum = 0.0;
    double stableWeights = 0.0;
    for (std::size_t k = 0; k < n; ++k)
    {
        const double before = c[k > 0 ? k - 1 : k];
        const double after = c[k + 1 < n ? k + 1 : k];
        const double steps = (k > 0 && k + 1 < n) ? 2.0 : 1.0;
        // Each point weighs 1 / (1 + s²), s being a quarter of the local slope in cents per point:
        // steady 4-cent steps give weight 1/2, 40-cent steps about 0.01, so flat stretches
        // dominate.
        const double slope = std::fabs(after - before) / steps / 4.0;
        const double w = 1.0 / (1.0 + slope * slope);
        stableSum += w * c[k];
        stableWeights += w;
    }
    const double steady = stableSum / stableWeights;

    return {rule, steady, landing, average};
}

} // namespace bankgen
