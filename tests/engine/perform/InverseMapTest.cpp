#include "control/InverseMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using fenwip::control::InverseMap;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kLow = InverseMap::kBandLowNu;
constexpr double kHigh = InverseMap::kBandHighNu;

struct FoldCase
{
    double nu;
    bool fold;
    double nuUsed;
    bool folded;
    bool clamped;
    bool ok;
};

TEST(InverseMap, FoldsByOctavesOrClampsIntoTheBand)
{
    const InverseMap map;
    const FoldCase cases[] = {
        {0.6, true, 0.6, false, false, true},     // inside: unchanged
        {2.4, true, 0.6, true, false, true},      // halved twice
        {0.1, true, 0.4, true, false, true},      // doubled twice
        {0.1, false, kLow, false, true, false},   // clamped without fold
        {2.4, false, kHigh, false, true, false},  //
        {1e9, true, kHigh, true, true, false},    // eight halvings are not enough
        {0.0, true, kLow, false, true, false},    // nothing to fold
        {-3.0, true, kLow, false, true, false},   //
        {kNaN, true, kLow, false, true, false},   // non-finite: clamped, never folded
        {kInf, true, kHigh, false, true, false},  //
        {-kInf, true, kLow, false, true, false},  //
    };
    for (const FoldCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "nu " << c.nu << " fold " << c.fold);
        const InverseMap::Result r = map.solve(c.nu, 0.5, 0.2, 0.0, c.fold);
        EXPECT_NEAR(r.nuUsed, c.nuUsed, 1e-12);
        EXPECT_EQ(r.folded, c.folded);
        EXPECT_EQ(r.clamped, c.clamped);
        EXPECT_EQ(r.ok, c.ok);
        // A clamped result still carries a tension the voice can use.
        EXPECT_TRUE(std::isfinite(r.alpha) && std::isfinite(r.beta));
        double lo = 0.0;
        double hi = 0.0;
        ASSERT_TRUE(InverseMap::sampleLoHi(r.nuUsed, lo, hi));
        EXPECT_TRUE(r.alpha >= lo && r.alpha <= hi);
    }
}

TEST(InverseMap, PositionAndBlendPlaceTheActivation)
{
    const InverseMap map;
    const double nu = 0.7;
    double lo = 0.0;
    double hi = 0.0;
    ASSERT_TRUE(InverseMap::sampleLoHi(nu, lo, hi));
    ASSERT_LT(lo + 0.1, hi);
    struct Case
    {
        double position;
        double target;
        double blend;
        double alpha;
    };
    const Case cases[] = {
        {0.0, 0.3, 0.0, lo},                      // bottom of the register
        {1.0, 0.3, 0.0, hi},                      // top
        {0.5, 0.3, 0.0, 0.5 * (lo + hi)},         //
        {7.0, 0.3, 0.0, hi},                      // position clamped
        {0.0, 0.2, 1.0, 0.2},                     // full pull to the breath target
        {0.0, -0.5, 1.0, lo},                     // target clamped into the range
        {0.0, 0.9, 3.0, hi},                      // blend clamped
        {1.0, lo, 0.5, 0.5 * lo + 0.5 * hi},      // half way
        {kNaN, 0.3, 0.0, lo},                     // non-finite position counts as 0
        {0.0, kNaN, 1.0, lo},                     // non-finite target: no pull
        {1.0, 0.2, kNaN, hi},                     // non-finite blend: no pull
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " target " << c.target << " blend " << c.blend);
        const InverseMap::Result r = map.solve(nu, c.position, c.target, c.blend, true);
        EXPECT_NEAR(r.alpha, c.alpha, 1e-12);
        EXPECT_NEAR(r.beta, InverseMap::lookupBeta(r.alpha, nu), 1e-15);
        EXPECT_TRUE(r.ok);
    }
}

TEST(InverseMap, AxesAndNonFiniteLookups)
{
    EXPECT_NEAR(InverseMap::columnNu(164), kLow, 1e-7);
    EXPECT_NEAR(InverseMap::columnNu(255), kHigh, 1e-12);
    EXPECT_NEAR(InverseMap::fractionalColumn(InverseMap::columnNu(200)), 200.0, 1e-9);
    EXPECT_EQ(InverseMap::fractionalColumn(0.0), 0.0);
    EXPECT_EQ(InverseMap::fractionalColumn(-1.0), 0.0);
    EXPECT_EQ(InverseMap::fractionalColumn(kInf), 255.0);
    EXPECT_EQ(InverseMap::fractionalRow(kInf), 140.0);
    EXPECT_EQ(InverseMap::fractionalRow(-kInf), 0.0);
    EXPECT_NEAR(InverseMap::fractionalRow(0.3), 80.0, 1e-5);

    double lo = -7.0;
    double hi = -7.0;
    EXPECT_FALSE(InverseMap::sampleLoHi(kNaN, lo, hi));
    EXPECT_FALSE(InverseMap::sampleLoHi(0.1, lo, hi)); // below the band: no range
    EXPECT_EQ(lo, -7.0);
    EXPECT_EQ(hi, -7.0);
    EXPECT_TRUE(std::isnan(InverseMap::lookupBeta(kNaN, 0.6)));
    EXPECT_TRUE(std::isnan(InverseMap::lookupBeta(0.2, kNaN)));
    EXPECT_FALSE(InverseMap::hasNeighbourTension(kNaN, 0.6));
    // Infinite inputs land on the tables' edges, never past them.
    EXPECT_TRUE(std::isfinite(InverseMap::lookupBeta(0.1, kInf)));
    EXPECT_TRUE(std::isnan(InverseMap::lookupBeta(-kInf, kHigh))); // alpha -0.1 and the rows above it never sound
}

// A pitch near an anchor goes with the anchor's octave: into the band, and
// onto its edge when that octave puts it just outside; far from the band it
// is left to solve's own fold.
TEST(InverseMap, FoldLikeKeepsAPitchInItsAnchorsOctave)
{
    struct Case
    {
        double nu;
        double anchor;
        double moved;
    };
    const double quarterTone = std::pow(2.0, 50.0 / 1200.0);
    const Case cases[] = {
        {0.6, 0.6, 0.6},                                    // in the band with its anchor: unchanged
        {0.3 * quarterTone, 0.3, 0.6 * quarterTone},        // the anchor is doubled, so is nu
        {0.3 / quarterTone, 0.6 / quarterTone, kLow},       // its anchor is in the band: onto the edge
        {kHigh * quarterTone, kHigh, kHigh},                // above the top with an anchor at it
        {2.0 * kHigh * quarterTone, 2.0 * kHigh, kHigh},    // the anchor is halved, so is nu: onto the edge
        {1.7, 0.6, 1.7},                                    // beyond half an octave past the band: solve folds
        {0.1, 0.6, 0.1},                                    //
        {0.6, 1e12, 0.6},                                   // an anchor no fold brings in does not move nu
        {0.6, 0.0, 0.6},                                    // no anchor
        {0.6, kNaN, 0.6},                                   //
        {kNaN, 0.6, kNaN},                                  // nothing to move
        {-1.0, 0.6, -1.0},                                  //
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "nu " << c.nu << " anchor " << c.anchor);
        const double moved = InverseMap::foldLike(c.nu, c.anchor);
        if (std::isnan(c.moved))
            EXPECT_TRUE(std::isnan(moved));
        else
            EXPECT_NEAR(moved, c.moved, 1e-12);
    }
}

} // namespace
