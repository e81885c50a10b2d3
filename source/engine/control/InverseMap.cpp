/*
 * Implements InverseMap's atlas lookups. nu maps to a fractional column on a log axis and alpha to
 * a fractional row. Tables are then interpolated between neighbouring columns and rows, and a NaN
 * neighbour yields to its finite one. solve chains the steps: fold or clamp nu into the band, read
 * the activation range lo..hi there, place alpha by position and blend, then read beta at that
 * alpha. locate fills the shared Cell for lookupBeta and hasNeighbourTension.
 */
#include "control/InverseMap.h"

#include "generated/Atlas.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace fenwip::control {

namespace {

using generated::kAtlasAlphaHi;
using generated::kAtlasAlphaLo;
using generated::kAtlasBetaOfAlphaNu;
using generated::kAtlasColumns;
using generated::kAtlasRows;
using generated::kAtlasTailRise;
using generated::kAtlasTailRows;

constexpr int kLastColumn = kAtlasColumns - 1;
constexpr int kLastRow = kAtlasRows - 1;
constexpr int kOutwardRows = 4;
// Eight octaves, a factor of 256, cap each fold loop; a nu farther out stays outside the band.
constexpr int kMaxOctaveMoves = 8;

// A column without a finite lo and hi has no activation range.
bool usableColumn(int c) noexcept
{
    return std::isfinite(kAtlasAlphaLo[c]) && std::isfinite(kAtlasAlphaHi[c]);
}

// The value of row r of table (a row-major atlas table) between columns m
// and m + 1 (capped) at fraction t, taking the one finite neighbour when the
// other is NaN.
double columnValue(const float* table, int row, int m, double t) noexcept
{
    const float* line = table + row * kAtlasColumns;
    const double a = line[m];
    // At the last column both neighbours are the same entry.
    const double b = line[std::min(m + 1, kLastColumn)];
    const bool aFinite = std::isfinite(a);
    const bool bFinite = std::isfinite(b);
    if (aFinite && bFinite)
        return (1.0 - t) * a + t * b;
    if (aFinite)
        return a;
    if (bFinite)
        return b;
    return std::nan("");
}

// The first finite column value of the rows h - 1, h2 + 1, h - 2, h2 + 2 ...
double searchOutward(int h, int h2, int m, double t) noexcept
{
    // Rows out of the table are skipped, not clamped, so near an edge only one side is searched.
    for (int k = 1; k <= kOutwardRows; ++k)
    {
        for (int row : {h - k, h2 + k})
        {
            if (row < 0 || row > kLastRow)
                continue;
            const double value = columnValue(kAtlasBetaOfAlphaNu, row, m, t);
            if (std::isfinite(value))
                return value;
        }
    }
    return std::nan("");
}

bool insideBand(double nu) noexcept
{
    return nu >= InverseMap::kBandLowNu && nu <= InverseMap::kBandHighNu;
}

// Moves a finite, positive nu by octaves toward the band; true when it moved.
bool foldIntoBand(double& nu) noexcept
{
    // The band spans about 3.6×, more than an octave, so a fold within the cap always lands
    // inside. For example, 2.0 becomes 1.0, and 0.1 becomes 0.4 by way of 0.2. moved is set only
    // after a step has run.
    bool moved = false;
    for (int i = 0; i < kMaxOctaveMoves && nu > InverseMap::kBandHighNu; ++i, moved = true)
        nu *= 0.5;
    for (int i = 0; i < kMaxOctaveMoves && nu < InverseMap::kBandLowNu; ++i, moved = true)
        nu *= 2.0;
    return moved;
}

// Half an octave: foldLike's reach beyond the band.
constexpr double kSqrtTwo = 1.4142135623730951;

} // namespace

double InverseMap::foldLike(double nu, double anchorNu) noexcept
{
    const bool usable = std::isfinite(nu) && nu > 0.0 && std::isfinite(anchorNu) && anchorNu > 0.0;
    if (!usable)
        return nu;
    // For example, anchor 2.0 folds to 1.0, a ratio of 0.5. A nu of 2.3 then moves to 1.15 and is
    // clamped to 1.1.
    double folded = anchorNu;
    foldIntoBand(folded);
    const double moved = nu * (folded / anchorNu); // by a power of two, exactly
    if (moved < kBandLowNu / kSqrtTwo || moved > kBandHighNu * kSqrtTwo)
        return nu;
    return std::clamp(moved, kBandLowNu, kBandHighNu);
}

double InverseMap::columnNu(int column) noexcept
{
    // Column 0 gives 0.03 and column 255 gives 1.1.
    return kFirstColumnNu * std::exp(kColumnLogSpan * column / kLastColumn);
}

double InverseMap::fractionalColumn(double nu) noexcept
{
    if (std::isnan(nu))
        return nu;
    if (nu <= 0.0)
        return 0.0;
    // The inverse of columnNu. Values above 1.1 clamp to column 255, and values below 0.03 to
    // column 0.
    return std::clamp(std::log(nu / kFirstColumnNu) / kColumnLogSpan * kLastColumn, 0.0, double(kLastColumn));
}

double InverseMap::rowAlpha(int row) noexcept
{
    return -0.1 + 0.005 * row;
}

double InverseMap::fractionalRow(double alpha) noexcept
{
    if (std::isnan(alpha))
        return alpha;
    return std::clamp((alpha - kFirstRowAlpha) / kRowStep, 0.0, double(kLastRow));
}

bool InverseMap::sampleLoHi(double nu, double& lo, double& hi) noexcept
{
    const double c = fractionalColumn(nu);
    if (std::isnan(c))
        return false;
    const int i = static_cast<int>(c);
    // j is i + 1, except at column 255, where i = j and t = 0.
    const int j = std::min(i, kLastColumn - 1) + 1;
    const bool iUsable = usableColumn(i);
    const bool jUsable = usableColumn(j);
    if (iUsable && jUsable)
    {
        const double t = c - i;
        lo = (1.0 - t) * kAtlasAlphaLo[i] + t * kAtlasAlphaLo[j];
        hi = (1.0 - t) * kAtlasAlphaHi[i] + t * kAtlasAlphaHi[j];
        // Both columns must interpolate to an ordered, finite range.
        return hi >= lo && std::isfinite(lo) && std::isfinite(hi);
    }
    if (!iUsable && !jUsable)
        return false;
    // With only one usable column, its range is taken whole, without interpolation.
    const int k = iUsable ? i : j;
    lo = kAtlasAlphaLo[k];
    hi = kAtlasAlphaHi[k];
    return hi >= lo;
}

// Column index and fraction of nu, row index and its upper neighbour of
// alpha; false for NaN inputs.
struct InverseMap::Cell
{
    int m = 0;
    double t = 0.0;
    int h = 0;
    int h2 = 0;
    double s = 0.0;
};

bool InverseMap::locate(double alpha, double nu, Cell& cell) noexcept
{
    const double col = fractionalColumn(nu);
    const double row = fractionalRow(alpha);
    if (std::isnan(col) || std::isnan(row))
        return false;
    cell.m = static_cast<int>(col);
    cell.t = col - cell.m;
    cell.h = static_cast<int>(row);
    // h2 is h + 1, except at the last row, where both are the same row.
    cell.h2 = std::min(cell.h, kLastRow - 1) + 1;
    cell.s = row - cell.h;
    return true;
}

double InverseMap::lookupBeta(double alpha, double nu) noexcept
{
    Cell c;
    if (!locate(alpha, nu, c))
        return std::nan("");
    const double d = columnValue(kAtlasBetaOfAlphaNu, c.h, c.m, c.t);
    const double e = columnValue(kAtlasBetaOfAlphaNu, c.h2, c.m, c.t);
    const bool dFinite = std::isfinite(d);
    const bool eFinite = std::isfinite(e);
    if (dFinite && eFinite)
        return (1.0 - c.s) * d + c.s * e;
    if (dFinite)
        return d;
    if (eFinite)
        return e;
    // Only when both neighbouring rows have no tension at nu.
    return searchOutward(c.h, c.h2, c.m, c.t);
}

double InverseMap::lookupTailRise(double depth, double nu) noexcept
{
    const double col = fractionalColumn(nu);
    if (!std::isfinite(col) || !std::isfinite(depth))
        return std::nan("");
    const int m = static_cast<int>(col);
    const double t = col - m;
    // depth is measured in alpha units with the main table's row step; a negative depth clamps to
    // row 0.
    const double row = std::clamp(depth / kRowStep, 0.0, static_cast<double>(kAtlasTailRows - 1));
    const int h = static_cast<int>(row);
    const int h2 = std::min(h + 1, kAtlasTailRows - 1);
    const double s = row - h;
    return (1.0 - s) * columnValue(kAtlasTailRise, h, m, t) + s * columnValue(kAtlasTailRise, h2, m, t);
}

bool InverseMap::hasNeighbourTension(double alpha, double nu) noexcept
{
    Cell c;
    if (!locate(alpha, nu, c))
        return false;
    // The same two row reads with which lookupBeta starts.
    return std::isfinite(columnValue(kAtlasBetaOfAlphaNu, c.h, c.m, c.t))
           || std::isfinite(columnValue(kAtlasBetaOfAlphaNu, c.h2, c.m, c.t));
}

InverseMap::Result InverseMap::solve(double nu, double position, double alphaTarget, double alphaBlend,
                                     bool fold) const noexcept
{
    Result result;
    // A non-finite position counts as 0, the lowest register.
    const double p = std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.0;
    double lo = 0.0;
    double hi = 0.0;
    // Each lookup that succeeds is for the nu finally used, so it is not repeated.
    bool hasRange = insideBand(nu) && sampleLoHi(nu, lo, hi);
    if (!hasRange)
    {
        // Folding is tried only for a finite, positive nu.
        if (fold && std::isfinite(nu) && nu > 0.0)
            result.folded = foldIntoBand(nu);
        hasRange = insideBand(nu) && sampleLoHi(nu, lo, hi);
        if (!hasRange)
        {
            // NaN compares false everywhere: it lands on the lower end.
            nu = nu > kBandHighNu ? kBandHighNu : (nu >= kBandLowNu ? nu : kBandLowNu);
            result.clamped = true;
            // The clamped band edge can still lack a range; the low edge is then tried as a last
            // resort.
            hasRange = sampleLoHi(nu, lo, hi);
            if (!hasRange)
            {
                nu = kBandLowNu;
                hasRange = sampleLoHi(nu, lo, hi);
            }
        }
    }
    // Reported even when no range was found.
    result.nuUsed = nu;
    if (!hasRange)
    {
        result.clamped = true;
        return result;
    }
    result.hasRange = true;
    result.lo = lo;
    result.hi = hi;
    const bool pull = std::isfinite(alphaBlend) && std::isfinite(alphaTarget);
    const double b = pull ? std::clamp(alphaBlend, 0.0, 1.0) : 0.0;
    // For example, lo 0.1, hi 0.3 and position 0.5 give 0.2. With target 0.5 and blend 0.5 this
    // becomes 0.35, which is clamped to 0.3.
    const double registerAlpha = lo + (hi - lo) * p;
    const double alpha = std::clamp((pull ? b * alphaTarget : 0.0) + (1.0 - b) * registerAlpha, lo, hi);
    result.alpha = alpha;
    const double beta = lookupBeta(alpha, nu);
    const bool betaFinite = std::isfinite(beta);
    // Without a tension, beta falls back to 0.3, the Result default.
    result.beta = betaFinite ? beta : 0.3;
    // A fold alone keeps ok true; clamping or a missing tension makes it false.
    result.ok = betaFinite && !result.clamped;
    return result;
}

} // namespace fenwip::control
