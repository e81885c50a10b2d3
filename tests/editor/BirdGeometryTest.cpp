// Fig. 1's bird geometry: the finch's worked values, the silhouette's hull
// over random anatomies, the beak's opening, the pouch and the cut.
#include "BirdGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace orvane::ui;
using fenwip::model::anatomy::Params;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// The pose the fit of Fig. 1 measures the bird in.
Pose extentPose()
{
    return { 0.7865712845872615, kPouchMaxVolume, 1.03, 0.0 };
}

// Positive when v lies clockwise of u on screen, where y grows downward; the convexity check below
// relies on this sign.
double cross(V a, V b)
{
    return a.x * b.y - a.y * b.x;
}

// Screen angle in degrees that turns u onto v.
double turn(V u, V v)
{
    // Signed angle in (-180, 180]. For example, u = (1, 0) and v = (0, 1) give cross 1 and dot 0,
    // so 90 degrees: clockwise on screen.
    return std::atan2(cross(u, v), dot(u, v)) * 180.0 / kPi;
}

// The points the silhouette must enclose: a circle of radius 78 round the origin, the body circle,
// and the pouch circle widened by 8 plus the pose's swell.
std::vector<V> silhouettePoints(const Geom& g, double swell)
{
    std::vector<V> points;
    circlePts(points, { 0.0, 0.0 }, 78.0, 56);
    circlePts(points, g.bodyCentre, g.bodyRadius, 84);
    circlePts(points, g.pouchCentre, g.pouchRadius + 8.0 + swell, 30);
    return points;
}

// Fails unless every three consecutive vertices, wrapping round, turn strictly one way, and every
// point lies on the inner side of every edge. The ASSERTs return only from this helper, so the
// calling test carries on after a failure.
void expectConvexClockwiseAndHolding(const std::vector<V>& outline, const std::vector<V>& points)
{
    ASSERT_GE(outline.size(), 3u);
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i)
    {
        const V a = outline[i], b = outline[(i + 1) % n], c = outline[(i + 2) % n];
        // Strictly turning one way: clockwise on screen, no collinear vertex.
        ASSERT_GT(cross(b - a, c - b), 0.0) << "at vertex " << i;
    }
    for (const V& p : points)
        for (size_t i = 0; i < n; ++i)
        {
            const V a = outline[i], b = outline[(i + 1) % n];
            // The allowance is scaled by the edge's length, so a point lying exactly on a hull
            // edge passes despite rounding, while one clearly outside still fails.
            ASSERT_GE(cross(b - a, p - a), -1e-9 * std::hypot(b.x - a.x, b.y - a.y))
                << "point (" << p.x << ", " << p.y << ") outside edge " << i;
        }
}
} // namespace

TEST(BirdGeometry, FinchWorkedValues)
{
    const Params finch;
    // The windpipe, body and pouch rows are checked against rest, the beak rows against fit.
    // Tolerances follow how many digits each expected value is written to.
    const Geom rest = birdGeom(finch, { 0.5, 3.573470400942573e-7, 1.0, 0.0 });
    const Geom fit = birdGeom(finch, extentPose());
    struct Row
    {
        const char* name;
        V actual;
        V expected;
        double tolerance;
    };
    const Row rows[] = {
        { "tracheaBase", rest.tracheaBase, { -113.5, 286.046 }, 1e-9 },
        { "bodyCentre", rest.bodyCentre, { -188.5, 296.046 }, 1e-9 },
        { "cutCentre", rest.cutCentre, { -188.5, 415.946 }, 1e-9 },
        { "glottis", rest.glottis, { 8.4, 81.2 }, 1e-9 },
        { "pouchMaxCentre", rest.pouchMaxCentre, { 39.2092, 58.0931 }, 1e-4 },
        { "pouchGrip", rest.pouchGrip, { 56.0894, 91.4783 }, 1e-4 },
        { "gapeCorner", rest.gapeCorner, { 65.3284, 20.9803 }, 1e-4 },
        { "upperTip", fit.upperTip, { 147.537, 22.623 }, 1e-3 },
        { "lowerTip", fit.lowerTip, { 129.074, 61.199 }, 1e-3 },
        { "tipMid", fit.tipMid, { 138.306, 41.911 }, 1e-3 },
        { "upperMid", fit.upperMid, { 112.883, -6.083 }, 1e-3 },
        { "lowerMid", fit.lowerMid, { 99.200, 55.981 }, 1e-3 },
        { "nostril", fit.nostril, { 85.383, 3.601 }, 1e-3 },
        { "outline start", fit.outline.front(), { -379.05, 296.046 }, 1e-9 },
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_NEAR(r.actual.x, r.expected.x, r.tolerance);
        EXPECT_NEAR(r.actual.y, r.expected.y, r.tolerance);
    }
    EXPECT_DOUBLE_EQ(rest.windpipeLength, 231.0);
    EXPECT_NEAR(rest.pouchMaxRadius, 37.5115, 1e-4);
    EXPECT_NEAR(rest.pouchMinRadius, 23.8097, 1e-4);
    EXPECT_DOUBLE_EQ(fit.bodyRadius, 190.55);
    EXPECT_EQ(fit.outline.size(), 74u);
}

TEST(BirdGeometry, HullIsConvexAndHoldsEveryPointOverRandomAnatomies)
{
    // The fixed seed makes all 40 random trials the same on every run.
    std::mt19937 random(11);
    auto between = [&random](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    for (int trial = 0; trial < 40; ++trial)
    {
        Params a;
        a.trachea_mm = between(14.0, 80.0);
        a.pouch = between(0.3, 3.2);
        a.beak_mm = between(3.5, 18.0);
        // The pouch volume is drawn between zero and a.pouch times kPouchMaxVolume, and the swell
        // between -1.6 and 1.6, so shrunken outlines are tested as well as swollen ones.
        const Pose pose { between(0.0, 1.0), a.pouch * between(0.0, kPouchMaxVolume), between(0.9, 1.1),
                          between(-1.6, 1.6) };
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " trachea " << a.trachea_mm << " pouch " << a.pouch);
        const Geom g = birdGeom(a, pose);
        expectConvexClockwiseAndHolding(g.outline, silhouettePoints(g, pose.pouchSwell));
        EXPECT_LE(g.outline[1].y, g.outline[0].y); // from the leftmost point along the top edge
    }
}

TEST(BirdGeometry, HullDropsPointsOnItsEdges)
{
    std::vector<V> grid;
    // A 3 by 3 grid has five points on the hull's edges or inside it. Only the four corners may
    // remain, starting at (0, 0) and going clockwise on screen.
    for (int x = 0; x <= 2; ++x)
        for (int y = 0; y <= 2; ++y)
            grid.push_back({ static_cast<double>(x), static_cast<double>(y) });
    const std::vector<V> h = hull(grid);
    ASSERT_EQ(h.size(), 4u);
    const V corners[4] = { { 0, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(h[i].x, corners[i].x);
        EXPECT_EQ(h[i].y, corners[i].y);
    }
    // Degenerate input: no points give no hull, and one point gives itself.
    EXPECT_TRUE(hull({}).empty());
    EXPECT_EQ(hull({ { 3, 4 } }).size(), 1u);
}

TEST(BirdGeometry, GapeTurnsTheTwoHalvesAboutTheirHinges)
{
    const Params finch;
    const double length = 72.0;
    const V upperHinge = B0 - 24.0 * AY;
    const V lowerHinge = B0 + 6.0 * AY - 8.0 * AX + V { -12.0, 3.0 };
    const V upperAtRest = B0 + length * AX + 3.0 * AY;
    const V lowerAtRest = B0 + 0.9 * length * AX + 7.5 * AY;
    // The expected angles grow linearly with gape: lower = 1.5 + 25·gape and upper = -0.3 -
    // 5·gape. At gape 0.5 these are 14.0 and -2.8. The lower half turns clockwise and the upper
    // anticlockwise, so the beak opens.
    const struct
    {
        double gape, lower, upper;
    } cases[] = { { 0.0, 1.5, -0.3 }, { 0.5, 14.0, -2.8 }, { 1.0, 26.5, -5.3 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gape);
        const Geom g = birdGeom(finch, { c.gape, kPouchMaxVolume, 1.0, 0.0 });
        EXPECT_NEAR(turn(lowerAtRest - lowerHinge, g.lowerTip - lowerHinge), c.lower, 1e-9);
        EXPECT_NEAR(turn(upperAtRest - upperHinge, g.upperTip - upperHinge), c.upper, 1e-9);
    }
}

TEST(BirdGeometry, EmptyPouchHasNoRadiusAndTheThroatEndsAtItsCentre)
{
    Params a;
    // The pose's pouch volume is 0, so the pouch has no radius; its centre is expected 9 along WP
    // from G0.
    const Geom g = birdGeom(a, { 0.5, 0.0, 1.0, 0.0 });
    EXPECT_EQ(g.pouchRadius, 0.0);
    EXPECT_NEAR(g.pouchCentre.x, (G0 + 9.0 * WP).x, 1e-12);
    EXPECT_NEAR(g.pouchCentre.y, (G0 + 9.0 * WP).y, 1e-12);
    EXPECT_EQ(g.throatEnd.x, g.pouchCentre.x);
    EXPECT_EQ(g.throatEnd.y, g.pouchCentre.y);
    EXPECT_TRUE(std::isfinite(g.throatLine.getBounds().getWidth()));
    // Touching the same point as every other pouch, it still sits on the silhouette.
    expectConvexClockwiseAndHolding(g.outline, silhouettePoints(g, 0.0));
}

TEST(BirdGeometry, PouchSwellMovesOnlyTheSilhouette)
{
    const Params finch;
    const Geom still = birdGeom(finch, { 0.5, 4e-7, 1.0, 0.0 });
    const Geom swollen = birdGeom(finch, { 0.5, 4e-7, 1.0, 1.6 });
    EXPECT_EQ(still.pouchRadius, swollen.pouchRadius);
    EXPECT_EQ(still.pouchCentre.x, swollen.pouchCentre.x);
    EXPECT_EQ(still.throatEnd.y, swollen.throatEnd.y);
    EXPECT_EQ(still.pouchGrip.x, swollen.pouchGrip.x);
    // Counts as moved if the outline's size differs or any vertex differs.
    bool outlineMoved = still.outline.size() != swollen.outline.size();
    for (size_t i = 0; !outlineMoved && i < still.outline.size(); ++i)
        outlineMoved = still.outline[i].x != swollen.outline[i].x || still.outline[i].y != swollen.outline[i].y;
    EXPECT_TRUE(outlineMoved);
}

TEST(BirdGeometry, CutLineRunsAcrossTheWindpipeAndClosesOnTheHeadsSide)
{
    Params a;
    a.trachea_mm = 61.0;
    const Geom g = birdGeom(a, extentPose());
    ASSERT_EQ(g.cutLine.size(), 81u);
    // The cut's ends lie 440 either side of cutCentre along UN, each shifted along U by
    // 8·sin(±440/17), the wave the cut line follows.
    const V first = g.cutCentre - 440.0 * UN + 8.0 * std::sin(-440.0 / 17.0) * U;
    const V last = g.cutCentre + 440.0 * UN + 8.0 * std::sin(440.0 / 17.0) * U;
    EXPECT_NEAR(g.cutLine.front().x, first.x, 1e-9);
    EXPECT_NEAR(g.cutLine.front().y, first.y, 1e-9);
    EXPECT_NEAR(g.cutLine.back().x, last.x, 1e-9);
    EXPECT_NEAR(g.cutLine.back().y, last.y, 1e-9);
    // The keep region has two more points than the cut's 81.
    ASSERT_EQ(g.keepRegion.size(), 83u);
    // The head is kept, the far breast below the cut is not.
    const juce::Path keep = poly(g.keepRegion);
    EXPECT_TRUE(keep.contains(0.0f, 0.0f));
    // A point 40 along U from the cut's centre lies beyond the cut and must fall outside the kept
    // region.
    const V beyond = g.cutCentre + 40.0 * U;
    EXPECT_FALSE(keep.contains(static_cast<float>(beyond.x), static_cast<float>(beyond.y)));
}
