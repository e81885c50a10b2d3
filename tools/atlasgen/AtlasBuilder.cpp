/*
 * Builds the atlas tables. buildAtlas scans every fine activation step in parallel.
 * tablesFromScans then works column by column: each row's tension for the column's frequency, the
 * activation range where the column sounds, and the tail rise. Every table starts as NaN, so
 * anything not filled reads as no value, including columns before recipe.firstColumn. A column's
 * work writes only that column's entries, which lets columns run on separate threads.
 */
#include "AtlasBuilder.h"

#include "control/InverseMap.h"
#include "generated/Atlas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace atlasgen {

namespace {

using fenwip::control::InverseMap;
using fenwip::generated::kAtlasColumns;
using fenwip::generated::kAtlasRows;
using fenwip::generated::kAtlasTailRows;

constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

int fineSteps(const AtlasRecipe& recipe)
{
    // Rows fall on every stepsPerRow-th fine step: 3 rows at 4 steps per row give 9 fine steps,
    // with rows at 0, 4 and 8.
    return (kAtlasRows - 1) * recipe.stepsPerRow + 1;
}

// Lowest and highest fine step that sounds nu; -1, -1 when none does.
struct Extent
{
    int low = -1;
    int high = -1;
};

// The first and last of 0..count-1 for which finite(k) holds.
template <typename Finite>
Extent extentWhere(int count, Finite finite)
{
    Extent extent;
    for (int k = 0; k < count; ++k)
    {
        if (!finite(k))
            continue;
        if (extent.low < 0)
            extent.low = k;
        extent.high = k;
    }
    return extent;
}

Extent soundingExtent(const std::vector<ActivationScan>& scans, const TensionGrid& grid, double nu)
{
    return extentWhere(static_cast<int>(scans.size()), [&](int k) {
        return std::isfinite(tensionForNu(scans[static_cast<std::size_t>(k)], grid, nu));
    });
}

Extent finiteRows(const std::vector<float>& beta, int column)
{
    return extentWhere(kAtlasRows, [&](int r) {
        return std::isfinite(beta[static_cast<std::size_t>(r * kAtlasColumns + column)]);
    });
}

void fillRange(AtlasTables& tables, const std::vector<ActivationScan>& scans, const AtlasRecipe& recipe, int column)
{
    const Extent sounding = soundingExtent(scans, recipe.tensions, InverseMap::columnNu(column));
    const Extent rows = finiteRows(tables.beta, column);
    if (sounding.low < 0 || rows.low < 0)
        return;
    const int top = fineSteps(recipe) - 1;
    // Converts the margin from activation to fine steps at 0.005 per row: a margin of 0.01 at 4
    // steps per row is 8 steps.
    const int margin = static_cast<int>(std::lround(recipe.rangeMargin * recipe.stepsPerRow / 0.005));
    // The margin applies only at ends inside the scanned range; an end at the first or last fine
    // step is kept as it is.
    int low = sounding.low > 0 ? sounding.low + margin : sounding.low;
    int high = sounding.high < top ? sounding.high - margin : sounding.high;
    // The range is then kept within the rows whose tension is finite, expressed in fine steps.
    low = std::max(low, rows.low * recipe.stepsPerRow);
    high = std::min(high, rows.high * recipe.stepsPerRow);
    if (low > high)
        return;
    tables.alphaLo[static_cast<std::size_t>(column)] = static_cast<float>(fineAlpha(low, recipe.stepsPerRow));
    tables.alphaHi[static_cast<std::size_t>(column)] = static_cast<float>(fineAlpha(high, recipe.stepsPerRow));
}

// Runs work(i) for i = 0 .. count - 1 on threads; each i is independent.
template <typename Work>
void parallelFor(int count, int threads, Work work)
{
    std::atomic<int> next{0};
    auto run = [&] {
        // Each thread takes the next unclaimed index from the shared counter until all are taken.
        // The calling thread works too, so a thread count of 1 or less runs everything on the
        // caller.
        for (int i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < std::max(threads, 1); ++t)
        pool.emplace_back(run);
    run();
    for (std::thread& t : pool)
        t.join();
}

} // namespace

void fillTailRise(AtlasTables& tables, const AtlasRecipe& recipe, int column)
{
    const double lo = tables.alphaLo[static_cast<std::size_t>(column)];
    const double hi = tables.alphaHi[static_cast<std::size_t>(column)];
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return;
    const double fullBreath = 0.45 + recipe.tail.bias;
    // The ring-down starts at the row nearest the middle of the range, or nearest full breath if
    // that is lower.
    const int row = static_cast<int>(std::lround(InverseMap::fractionalRow(std::min(0.5 * (lo + hi), fullBreath))));
    const double startBeta = tables.beta[static_cast<std::size_t>(row * kAtlasColumns + column)];
    const double step = InverseMap::kRowStep;
    const auto cycles = ringDown(InverseMap::columnNu(column), InverseMap::rowAlpha(row), startBeta,
                                 lo - step * (kAtlasTailRows - 1), recipe.tail);
    const double atLowest = tensionAt(cycles, lo);
    if (!std::isfinite(atLowest))
        return;
    // Each entry is relative to the tension at alphaLo, taken d row steps below it, so entry 0 is
    // zero.
    for (int d = 0; d < kAtlasTailRows; ++d)
        tables.tailRise[static_cast<std::size_t>(d * kAtlasColumns + column)] =
            static_cast<float>(tensionAt(cycles, lo - step * d) - atLowest);
}

double fineAlpha(int k, int stepsPerRow)
{
    // Fine steps that land on a row use the map's own row activation. The others step linearly: k
    // 6 at 4 steps per row gives -0.0925.
    if (k % stepsPerRow == 0)
        return InverseMap::rowAlpha(k / stepsPerRow);
    return -0.1 + 0.005 * k / stepsPerRow;
}

AtlasTables tablesFromScans(const std::vector<ActivationScan>& scans, const AtlasRecipe& recipe, int threads)
{
    AtlasTables tables;
    tables.alphaLo.assign(kAtlasColumns, kNoValue);
    tables.alphaHi.assign(kAtlasColumns, kNoValue);
    tables.beta.assign(static_cast<std::size_t>(kAtlasRows * kAtlasColumns), kNoValue);
    tables.tailRise.assign(static_cast<std::size_t>(kAtlasTailRows * kAtlasColumns), kNoValue);
    parallelFor(kAtlasColumns - recipe.firstColumn, threads, [&](int i) {
        const int column = recipe.firstColumn + i;
        const double nu = InverseMap::columnNu(column);
        for (int r = 0; r < kAtlasRows; ++r)
        {
            // The row's scan is the fine scan that lands on that row.
            const ActivationScan& scan = scans[static_cast<std::size_t>(r * recipe.stepsPerRow)];
            tables.beta[static_cast<std::size_t>(r * kAtlasColumns + column)] =
                static_cast<float>(refinedTensionForNu(scan, recipe.tensions, nu, recipe.probe, recipe.refineProbes));
        }
        fillRange(tables, scans, recipe, column);
        fillTailRise(tables, recipe, column);
    });
    return tables;
}

AtlasTables buildAtlas(const AtlasRecipe& recipe, int threads)
{
    std::vector<ActivationScan> scans(static_cast<std::size_t>(fineSteps(recipe)));
    parallelFor(fineSteps(recipe), threads, [&](int k) {
        // The vector is sized beforehand, so each worker writes only its own slot.
        scans[static_cast<std::size_t>(k)] = scanActivation(fineAlpha(k, recipe.stepsPerRow), recipe.tensions, recipe.probe);
    });
    return tablesFromScans(scans, recipe, threads);
}

} // namespace atlasgen
