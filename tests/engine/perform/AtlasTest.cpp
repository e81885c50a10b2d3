// The committed atlas against what it claims: the tension and range tables
// where they are known, their shape, and, the strongest check, that the
// controls the map hands out make the built oscillator sound the wanted
// frequency.
#include "control/InverseMap.h"
#include "generated/Atlas.h"
#include "model/LabialOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using fenwip::control::InverseMap;
using namespace fenwip::generated;

double tension(int row, int column)
{
    return kAtlasBetaOfAlphaNu[row * kAtlasColumns + column];
}

struct TensionSample
{
    int row;
    int column;
    double beta; // NaN: no tension sounds there
};

TEST(Atlas, KnownTensions)
{
    const double none = std::nan("");
    const TensionSample samples[] = {
        {40, 164, 0.1025},   {40, 200, 0.1801},   {40, 230, 0.4441},  {40, 255, 1.0501},
        {60, 164, -0.0366},  {60, 200, 0.0455},   {60, 230, 0.2922},  {60, 255, 0.8927},
        {80, 164, -0.1728},  {80, 200, -0.0924},  {80, 230, 0.1428},  {80, 255, 0.7372},
        {100, 164, none},    {100, 200, -0.2287}, {100, 230, -0.0061}, {100, 255, 0.5821},
        {140, 164, none},    {140, 200, none},    {140, 230, none},   {140, 255, 0.2612},
    };
    for (const TensionSample& s : samples)
    {
        SCOPED_TRACE(testing::Message() << "row " << s.row << " column " << s.column);
        if (std::isnan(s.beta))
            EXPECT_TRUE(std::isnan(tension(s.row, s.column)));
        else
            EXPECT_NEAR(tension(s.row, s.column), s.beta, 5e-4);
    }
    EXPECT_NEAR(InverseMap::lookupBeta(0.3, 0.5), -0.0956, 5e-4);
    EXPECT_NEAR(InverseMap::lookupBeta(0.35, 0.5), -0.1638, 5e-4);
    EXPECT_TRUE(std::isnan(InverseMap::lookupBeta(0.6, InverseMap::kBandLowNu)));
}

struct RangeSample
{
    int column;
    double lo;
    double hi;
};

TEST(Atlas, ActivationRanges)
{
    const RangeSample samples[] = {{164, 0.0816667, 0.365}, {180, 0.055, 0.3816667}, {200, 0.0116667, 0.4216667},
                                   {220, 0.035, 0.495},     {240, 0.0433333, 0.6},   {255, 0.05, 0.6}};
    for (const RangeSample& s : samples)
    {
        SCOPED_TRACE(testing::Message() << "column " << s.column);
        EXPECT_NEAR(kAtlasAlphaLo[s.column], s.lo, 0.035);
        EXPECT_NEAR(kAtlasAlphaHi[s.column], s.hi, 0.005);
    }
    for (int c = 0; c < kAtlasColumns; ++c)
    {
        SCOPED_TRACE(testing::Message() << "column " << c);
        const bool usable = std::isfinite(kAtlasAlphaLo[c]) && std::isfinite(kAtlasAlphaHi[c]);
        EXPECT_EQ(usable, c >= 164);
        if (!usable)
        {
            for (int r = 0; r < kAtlasRows; ++r)
                ASSERT_TRUE(std::isnan(tension(r, c))) << "row " << r;
            continue;
        }
        EXPECT_LE(kAtlasAlphaLo[c], kAtlasAlphaHi[c]);
        // On the 1/600 grid of the scan.
        for (double a : {double(kAtlasAlphaLo[c]), double(kAtlasAlphaHi[c])})
            EXPECT_NEAR((a + 0.1) * 600.0, std::round((a + 0.1) * 600.0), 1e-3);
    }
    double lo = 0.0;
    double hi = 0.0;
    ASSERT_TRUE(InverseMap::sampleLoHi(InverseMap::kBandHighNu, lo, hi));
    EXPECT_EQ(lo, double(kAtlasAlphaLo[255]));
    EXPECT_EQ(hi, double(kAtlasAlphaHi[255]));
}

// More tension sounds higher. Inside the usable range, more activation needs
// less tension for the same frequency (just above alpha 0, under every range,
// the lips barely swing and the order is not kept).
TEST(Atlas, TensionRisesWithFrequencyAndFallsWithActivation)
{
    int finite = 0;
    for (int r = 0; r < kAtlasRows; ++r)
        for (int c = 0; c + 1 < kAtlasColumns; ++c)
        {
            if (!std::isfinite(tension(r, c)))
                continue;
            ++finite;
            if (std::isfinite(tension(r, c + 1)))
            {
                ASSERT_GT(tension(r, c + 1), tension(r, c)) << "row " << r << " column " << c;
            }
            const bool inRange = r + 1 < kAtlasRows && InverseMap::rowAlpha(r) >= kAtlasAlphaLo[c] - 0.005 &&
                                 InverseMap::rowAlpha(r + 1) <= kAtlasAlphaHi[c] + 0.005;
            if (inRange && std::isfinite(tension(r + 1, c)))
            {
                ASSERT_LT(tension(r + 1, c), tension(r, c)) << "row " << r << " column " << c;
            }
        }
    // About a quarter of the table has a tension.
    EXPECT_GT(finite, kAtlasRows * kAtlasColumns / 5);
    EXPECT_LT(finite, kAtlasRows * kAtlasColumns / 3);
}

TEST(Atlas, NoLookupInsideTheRangeNeedsTheOutwardSearch)
{
    for (int i = 0; i <= 2000; ++i)
    {
        const double nu = InverseMap::kBandLowNu *
                          std::pow(InverseMap::kBandHighNu / InverseMap::kBandLowNu, i / 2000.0);
        double lo = 0.0;
        double hi = 0.0;
        ASSERT_TRUE(InverseMap::sampleLoHi(nu, lo, hi)) << "nu " << nu;
        for (int k = 0; k <= 40; ++k)
        {
            const double alpha = lo + (hi - lo) * k / 40.0;
            ASSERT_TRUE(InverseMap::hasNeighbourTension(alpha, nu)) << "nu " << nu << " alpha " << alpha;
        }
    }
}

// The frequency the oscillator settles to, measured from upward crossings of
// the displacement's mean; NaN when it does not keep swinging.
double soundedNu(double alpha, double beta)
{
    constexpr double kRate = 192000.0; // the voice's automatic rate at 48 kHz
    constexpr double kGamma = 24000.0;
    fenwip::model::LabialOscillator lips;
    lips.prepare(kRate);
    lips.x = fenwip::model::restDisplacement(alpha, beta) + 0.01;
    for (int i = 0; i < 6000; ++i)
        lips.step(alpha, beta, kGamma);
    std::vector<double> xs(12000);
    double mean = 0.0;
    for (double& x : xs)
    {
        lips.step(alpha, beta, kGamma);
        x = lips.x;
        mean += x / static_cast<double>(xs.size());
    }
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::size_t i = 1; i < xs.size(); ++i)
        if (xs[i - 1] < mean && xs[i] >= mean)
        {
            last = static_cast<double>(i - 1) + (mean - xs[i - 1]) / (xs[i] - xs[i - 1]);
            first = crossings++ == 0 ? last : first;
        }
    if (crossings < 10 || lips.resetCount != 0)
        return std::nan("");
    const double period = (last - first) / (crossings - 1);
    return 2.0 * M_PI / (period * kGamma / kRate);
}

TEST(Atlas, MappedControlsSoundTheWantedFrequency)
{
    const InverseMap map;
    double worstCents = 0.0;
    for (int f = 0; f < 10; ++f)
    {
        const double nu = 0.31 * std::pow(1.09 / 0.31, (f + 0.37) / 10.0); // between columns
        // Inside the range and at both its ends: the lowest activation that
        // sounds nu is where tone 0 sings.
        for (double position : {0.0, 0.05, 0.15, 0.25, 0.35, 0.45, 0.55, 0.65, 0.75, 0.85, 0.95, 1.0})
        {
            const InverseMap::Result r = map.solve(nu, position, 0.0, 0.0, false);
            SCOPED_TRACE(testing::Message() << "nu " << nu << " alpha " << r.alpha << " beta " << r.beta);
            ASSERT_TRUE(r.ok);
            const double sounded = soundedNu(r.alpha, r.beta);
            ASSERT_TRUE(std::isfinite(sounded));
            const double cents = 1200.0 * std::log2(sounded / nu);
            worstCents = std::max(worstCents, std::fabs(cents));
            EXPECT_LT(std::fabs(cents), 1.0);
        }
    }
    RecordProperty("worst_cents", std::to_string(worstCents));
}

// The tail rises: nothing at the range's lowest activation (so the tension
// meets the map's there), more tension the further the activation has
// fallen below it, held beyond the table and before it; none under the band.
TEST(Atlas, TailRisesStartAtNothingAndGrowBelowTheRange)
{
    for (int column = 164; column < kAtlasColumns; column += 13)
    {
        SCOPED_TRACE(column);
        const double nu = InverseMap::columnNu(column);
        EXPECT_EQ(InverseMap::lookupTailRise(0.0, nu), 0.0);
        EXPECT_EQ(InverseMap::lookupTailRise(-0.1, nu), 0.0);
        const double shallow = InverseMap::lookupTailRise(0.02, nu);
        const double deep = InverseMap::lookupTailRise(0.05, nu);
        EXPECT_GT(shallow, 0.005);
        EXPECT_GT(deep, shallow);
        EXPECT_NEAR(InverseMap::lookupTailRise(1.0, nu), kAtlasTailRise[(kAtlasTailRows - 1) * kAtlasColumns + column], 1e-5);
        // Halfway between two rows, halfway between their values.
        const double row = 0.5 * (kAtlasTailRise[2 * kAtlasColumns + column] + kAtlasTailRise[3 * kAtlasColumns + column]);
        EXPECT_NEAR(InverseMap::lookupTailRise(2.5 * InverseMap::kRowStep, nu), row, 1e-5);
    }
    EXPECT_TRUE(std::isnan(InverseMap::lookupTailRise(0.02, InverseMap::columnNu(100))));
    EXPECT_TRUE(std::isnan(InverseMap::lookupTailRise(std::nan(""), InverseMap::columnNu(200))));
}

} // namespace
