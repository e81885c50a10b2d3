#include "atlasgen/AtlasBuilder.h"
#include "atlasgen/AtlasSource.h"

#include "control/InverseMap.h"
#include "generated/Atlas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace atlasgen;
using fenwip::generated::kAtlasColumns;
using fenwip::generated::kAtlasRows;
using fenwip::generated::kAtlasTailRows;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(OscillationProbe, RestingAndSoundingLips)
{
    const ProbeSettings probe;
    EXPECT_FALSE(probeOscillation(-0.1, 0.3, probe).sounding); // breath below the rest region
    EXPECT_FALSE(probeOscillation(0.0, 0.5, probe).sounding);  // at alpha 0 the swing only decays
    const Oscillation sung = probeOscillation(0.3, 0.2, probe);
    ASSERT_TRUE(sung.sounding);
    EXPECT_GT(sung.swing, 1.0);
    EXPECT_GT(sung.nu, 0.3);
    EXPECT_LT(sung.nu, 1.1);
}

struct CrossingCase
{
    double nu;
    double beta;
};

TEST(ActivationScan, FirstStraddlingIntervalWithBothEndsSounding)
{
    const TensionGrid grid{0.0, 1.0, 5}; // tensions 0, 0.2 .. 1
    ActivationScan scan;
    scan.nu = {kNaN, 0.2, 0.4, kNaN, 0.3, 0.5};
    const CrossingCase cases[] = {
        {0.3, 0.3},   // the first crossing wins, not the one at 0.8..1
        {0.2, 0.2},   // an end exactly on the target
        {0.45, 0.95}, // intervals with a silent end are skipped
        {0.1, kNaN},  // below every sounding pair
        {0.6, kNaN},  //
    };
    for (const CrossingCase& c : cases)
    {
        SCOPED_TRACE(c.nu);
        const double beta = tensionForNu(scan, grid, c.nu);
        if (std::isnan(c.beta))
            EXPECT_TRUE(std::isnan(beta));
        else
            EXPECT_NEAR(beta, c.beta, 1e-12);
    }
}

TEST(ActivationScan, RefinementLandsCloserOnTheTarget)
{
    const ProbeSettings probe;
    const TensionGrid coarse{-0.3, 1.2, 30};
    const ActivationScan scan = scanActivation(0.1, coarse, probe);
    for (double nu : {0.33, 0.5, 0.9})
    {
        SCOPED_TRACE(nu);
        const double plain = tensionForNu(scan, coarse, nu);
        const double refined = refinedTensionForNu(scan, coarse, nu, probe, 3);
        const double plainCents = std::fabs(1200.0 * std::log2(probeOscillation(0.1, plain, probe).nu / nu));
        const double refinedCents = std::fabs(1200.0 * std::log2(probeOscillation(0.1, refined, probe).nu / nu));
        EXPECT_LT(refinedCents, 0.1);
        EXPECT_LE(refinedCents, plainCents);
    }
}

// Synthetic scans: the lips sound at the fine activation steps in sounding,
// with nu rising linearly from 0.2 to 1.0 over the tensions.
std::vector<ActivationScan> syntheticScans(const AtlasRecipe& recipe, bool (*sounding)(int))
{
    std::vector<ActivationScan> scans(static_cast<std::size_t>((kAtlasRows - 1) * recipe.stepsPerRow + 1));
    for (std::size_t k = 0; k < scans.size(); ++k)
    {
        scans[k].alpha = fineAlpha(static_cast<int>(k), recipe.stepsPerRow);
        for (int i = 0; i < recipe.tensions.points(); ++i)
            scans[k].nu.push_back(sounding(static_cast<int>(k)) ? 0.2 + 0.8 * i / recipe.tensions.steps : kNaN);
    }
    return scans;
}

struct RangeCase
{
    const char* what;
    bool (*sounding)(int);
    int loStep; // fine steps of 1/600
    int hiStep;
};

TEST(AtlasBuilder, RangesKeepAMarginInsideRealBoundaries)
{
    AtlasRecipe recipe;
    recipe.refineProbes = 0; // the synthetic scans are not the oscillator's
    const RangeCase cases[] = {
        {"both ends real", [](int k) { return k >= 100 && k <= 300; }, 118, 282},
        {"up to the grid's top", [](int k) { return k >= 100; }, 118, 420},
        {"an isolated step below the rows", [](int k) { return k == 50 || (k >= 200 && k <= 300); }, 201, 282},
        {"narrower than both margins", [](int k) { return k >= 200 && k <= 230; }, -1, -1},
    };
    const int column = 230; // nu 0.77, inside the synthetic frequencies
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const AtlasTables tables = tablesFromScans(syntheticScans(recipe, c.sounding), recipe, 2);
        const float lo = tables.alphaLo[column];
        const float hi = tables.alphaHi[column];
        if (c.loStep < 0)
        {
            EXPECT_TRUE(std::isnan(lo) && std::isnan(hi));
            continue;
        }
        EXPECT_NEAR(lo, -0.1 + c.loStep / 600.0, 1e-6);
        EXPECT_NEAR(hi, -0.1 + c.hiStep / 600.0, 1e-6);
        // Below the first column of the band there is nothing, by definition.
        EXPECT_TRUE(std::isnan(tables.alphaLo[recipe.firstColumn - 1]));
        EXPECT_TRUE(std::isnan(tables.beta[static_cast<std::size_t>(100 * kAtlasColumns + recipe.firstColumn - 1)]));
    }
}

TEST(AtlasSource, WrittenTablesReadBackAndDifferencesAreFound)
{
    AtlasTables tables;
    tables.alphaLo.assign(kAtlasColumns, std::nanf(""));
    tables.alphaHi.assign(kAtlasColumns, 0.6f);
    tables.beta.assign(static_cast<std::size_t>(kAtlasRows * kAtlasColumns), -0.123456789f);
    tables.tailRise.assign(static_cast<std::size_t>(kAtlasTailRows * kAtlasColumns), 0.0f);
    tables.tailRise[kAtlasColumns + 200] = 2.0f; // whole numbers too must stay float literals
    tables.tailRise[2 * kAtlasColumns + 200] = 0.0123f;
    tables.alphaLo[200] = 0.0116667f;
    tables.beta[5] = std::nanf("");
    const std::string text = atlasSource(tables);
    EXPECT_NE(text.find(" 2.0f,"), std::string::npos);
    EXPECT_EQ(text.find(" 0f,"), std::string::npos);

    AtlasTables back;
    std::string error;
    ASSERT_TRUE(readAtlasSource(text, back, error)) << error;
    EXPECT_EQ(compareAtlases(back, tables, 0.0), "");

    AtlasTables near = back;
    near.beta[7] += 5e-7f;
    EXPECT_EQ(compareAtlases(near, tables, 1e-6), "");
    AtlasTables moved = back;
    moved.beta[7] += 3e-6f;
    EXPECT_NE(compareAtlases(moved, tables, 1e-6).find("kAtlasBetaOfAlphaNu[7]"), std::string::npos);
    AtlasTables filled = back;
    filled.beta[5] = 0.5f; // a value where there was none
    EXPECT_NE(compareAtlases(filled, tables, 1e-6), "");
    AtlasTables risen = back;
    risen.tailRise[kAtlasColumns + 200] = 2.1f;
    EXPECT_NE(compareAtlases(risen, tables, 1e-6).find("kAtlasTailRise"), std::string::npos);
    AtlasTables emptied = back;
    emptied.alphaLo[200] = std::nanf("");
    EXPECT_NE(compareAtlases(emptied, tables, 1e-6), "");

    EXPECT_FALSE(readAtlasSource(text.substr(0, text.size() / 2), back, error));
    EXPECT_NE(error.find("kAtlasBetaOfAlphaNu"), std::string::npos);
    std::string garbled = text;
    garbled.replace(garbled.find("f,", garbled.find("kAtlasAlphaHi")), 1, "q");
    EXPECT_FALSE(readAtlasSource(garbled, back, error));
}

// Lips rung down as the breath dies away: every cycle the ring-down keeps
// lasts the wanted period, the activation falls below the range the map
// holds, and the tension that holds the pitch there has risen above the one
// at the range's lowest activation (left there, the lips sag flat).
TEST(TailScan, RingDownHoldsThePeriodBelowTheRange)
{
    const TailRecipe recipe;
    for (const int column : {166, 200, 240})
    {
        SCOPED_TRACE(column);
        const double nu = fenwip::control::InverseMap::columnNu(column);
        const double lo = fenwip::generated::kAtlasAlphaLo[column];
        const double startAlpha = fenwip::control::InverseMap::rowAlpha(50);
        const double startBeta = fenwip::control::InverseMap::lookupBeta(startAlpha, nu);
        const auto cycles = ringDown(nu, startAlpha, startBeta, lo - 0.04, recipe);
        ASSERT_GT(cycles.size(), 10u);
        EXPECT_LT(cycles.back().alpha, lo - 0.04);
        for (std::size_t i = 1; i < cycles.size(); ++i)
            ASSERT_LT(cycles[i].alpha, cycles[i - 1].alpha) << "the breath keeps falling";
        const double atLowest = tensionAt(cycles, lo);
        EXPECT_GT(tensionAt(cycles, lo - 0.04), atLowest + 0.02);
        // The ring-down's own tension at the lowest activation is the map's.
        EXPECT_NEAR(atLowest, fenwip::control::InverseMap::lookupBeta(lo, nu), 0.03);
    }
}

TEST(TailScan, TensionAtInterpolatesBetweenCyclesAndHoldsTheEnds)
{
    const std::vector<TailPoint> cycles{{0.2, 0.1}, {0.1, 0.3}, {0.0, 0.4}};
    EXPECT_DOUBLE_EQ(tensionAt(cycles, 0.3), 0.1);
    EXPECT_DOUBLE_EQ(tensionAt(cycles, 0.15), 0.2);
    EXPECT_DOUBLE_EQ(tensionAt(cycles, 0.05), 0.35);
    EXPECT_DOUBLE_EQ(tensionAt(cycles, -0.2), 0.4);
    EXPECT_TRUE(std::isnan(tensionAt({}, 0.1)));
}

} // namespace
