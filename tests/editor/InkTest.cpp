// Ink, engraving tiles and the drawing primitives.
#include "Ink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace orvane::ui;

namespace
{
// One straight drawn piece of a path, from the pen position before a lineTo to its end point. Its
// length is the straight distance between the two.
struct Piece
{
    juce::Point<float> from, to;
    float length() const { return from.getDistanceFrom(to); }
};

// Walks the path's elements while keeping the current pen position. A start of subpath only moves
// the pen, and each lineTo adds one Piece from the pen to its end. Curves and closePath elements
// are skipped and do not move the pen, so only lines drawn as explicit lineTo elements are
// counted. That fits the straight pieces that dashed produces.
std::vector<Piece> piecesOf(const juce::Path& path)
{
    std::vector<Piece> pieces;
    juce::Path::Iterator it(path);
    juce::Point<float> start;
    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            start = { it.x1, it.y1 };
        else if (it.elementType == juce::Path::Iterator::lineTo)
        {
            pieces.push_back({ start, { it.x1, it.y1 } });
            start = { it.x1, it.y1 };
        }
    }
    return pieces;
}

// One open subpath with a single straight line, the simplest input for dashed and the strokes.
juce::Path segment(float x1, float y1, float x2, float y2)
{
    juce::Path p;
    p.startNewSubPath(x1, y1);
    p.lineTo(x2, y2);
    return p;
}

// A line with a corner, and a curve: paths that are not straight pieces.
juce::Path bentLine()
{
    juce::Path bent;
    bent.startNewSubPath(4.0f, 4.0f);
    bent.lineTo(30.0f, 10.0f);
    // This line turns back from the first at (30, 10), giving a corner join rather than two
    // separate pieces.
    bent.lineTo(12.0f, 34.0f);
    return bent;
}

juce::Path arch()
{
    juce::Path curved;
    curved.startNewSubPath(4.0f, 30.0f);
    // A quadratic element, which piecesOf would skip and which the straight-piece paths never
    // contain.
    curved.quadraticTo(20.0f, 0.0f, 36.0f, 30.0f);
    return curved;
}

juce::Image blank(int w = 40, int h = 40)
{
    // The true argument clears the image, so every pixel starts at ARGB zero. The 40 by 40 default
    // matches the coordinates the tests draw at.
    return juce::Image(juce::Image::ARGB, w, h, true);
}

bool untouched(const juce::Image& image)
{
    // Any nonzero ARGB counts as drawn, even an antialiased fringe with tiny alpha. A passing
    // result therefore means nothing at all reached the image.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getARGB() != 0)
                return false;
    return true;
}
} // namespace

// withAlphaTimes scales only the alpha by the multiplier, rounds to nearest and clamps to 0..255.
// For example 0.85 × 255 = 216.75 gives 217, 0.5 × 255 = 127.5 gives 128, and the half-transparent
// colour starts at alpha 128, so 0.5 gives 64. A multiplier of -1 clamps to 0 and 2.5 clamps to
// 255.
TEST(InkAlpha, MultiplierIsRoundedAndLimited)
{
    struct Case
    {
        juce::Colour colour;
        float multiplier;
        int alpha;
    };
    const Case cases[] = {
        { ink::ink, 0.0f, 0 },     { ink::ink, 1.0f, 255 },  { ink::ink, 2.5f, 255 },
        { ink::ink, 0.5f, 128 },   { ink::ink, 0.85f, 217 }, { juce::Colour(0x80ffffff), 0.5f, 64 },
        { ink::red, -1.0f, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.multiplier);
        const juce::Colour out = withAlphaTimes(c.colour, c.multiplier);
        EXPECT_EQ(out.getAlpha(), c.alpha);
        // The colour channels must come through untouched whatever happens to the alpha.
        EXPECT_EQ(out.getRed(), c.colour.getRed());
        EXPECT_EQ(out.getGreen(), c.colour.getGreen());
        EXPECT_EQ(out.getBlue(), c.colour.getBlue());
    }
}

// opacityByte uses the same round and clamp: 0.2 × 255 = 51 and 0.5 gives 128. Values below 0 give
// 0 and values above 1 give 255. NaN must give 0 rather than pass an undefined conversion through.
TEST(InkAlpha, OpacityByteOfTileFills)
{
    const std::pair<float, int> cases[] = { { -1.0f, 0 }, { 0.0f, 0 },     { 0.5f, 128 }, { 0.2f, 51 },
                                            { 1.0f, 255 }, { 7.0f, 255 }, { NAN, 0 } };
    for (const auto& [opacity, byte] : cases)
    {
        SCOPED_TRACE(opacity);
        EXPECT_EQ(opacityByte(opacity), byte);
    }
}

// A start-only path has a position but nothing drawable. All three primitives, colour stroke, tile
// fill and tile stroke, must leave every pixel at zero for it and for an empty path.
TEST(Primitives, EmptyOrStartOnlyPathsDrawNothing)
{
    Patterns patterns;
    juce::Path empty;
    juce::Path startOnly;
    startOnly.startNewSubPath(10.0f, 10.0f);
    for (const juce::Path* path : { &empty, &startOnly })
    {
        juce::Image image = blank();
        {
            juce::Graphics g(image);
            stroke(g, *path, 4.0f, ink::ink);
            fillPat(g, *path, patterns.bone, 1.0f);
            strokePat(g, *path, patterns.bone, 4.0f, 1.0f);
        }
        EXPECT_TRUE(untouched(image));
    }
}

TEST(Primitives, EmptyClipDrawsNothing)
{
    juce::Image image = blank();
    {
        juce::Graphics g(image);
        // A zero-sized clip must stop a 6-wide stroke that would otherwise cross the whole image.
        g.reduceClipRegion(0, 0, 0, 0);
        stroke(g, segment(0, 20, 40, 20), 6.0f, ink::ink);
    }
    EXPECT_TRUE(untouched(image));
}

// The line at y 20 with width 6 covers rows 17 to 23, so pixel (20, 20) is fully inside and its
// alpha is exactly the scaled ink alpha. A multiplier of 3 clamps to 255 and 0.5 gives 128. The
// final true asks for flat ends, as the framework comparison further down shows.
TEST(Primitives, StrokeAlphaFollowsMultiplier)
{
    for (const auto& [multiplier, alpha] : { std::pair { 3.0f, 255 }, { 0.0f, 0 }, { 0.5f, 128 } })
    {
        SCOPED_TRACE(multiplier);
        juce::Image image = blank();
        {
            juce::Graphics g(image);
            stroke(g, segment(0, 20, 40, 20), 6.0f, ink::ink, multiplier, true);
        }
        EXPECT_EQ(image.getPixelAt(20, 20).getAlpha(), alpha);
    }
}

// The square covers the whole image, and both the centre and a pixel near a corner are checked.
// Since the ground is opaque, the drawn alpha is the opacity byte: negative values give 0 and 4
// clamps to 255.
TEST(Primitives, FillPatOpacityExtremes)
{
    Patterns patterns;
    juce::Path square;
    square.addRectangle(0.0f, 0.0f, 40.0f, 40.0f);
    for (const auto& [opacity, alpha] : { std::pair { -0.5f, 0 }, { 0.0f, 0 }, { 1.0f, 255 }, { 4.0f, 255 } })
    {
        SCOPED_TRACE(opacity);
        juce::Image image = blank();
        {
            juce::Graphics g(image);
            fillPat(g, square, patterns.skin, opacity);
        }
        EXPECT_EQ(image.getPixelAt(20, 20).getAlpha(), alpha);
        EXPECT_EQ(image.getPixelAt(3, 37).getAlpha(), alpha);
    }
}

// Each tile is rendered at 4 pixels per page unit, so a tile of w by h units is 4w by 4h pixels.
// groundPixel must hold the exact ground colour, which also shows the motif does not bleed there.
TEST(Patterns, TilesHaveFourPixelsPerUnitAndTheirGround)
{
    Patterns p;
    struct Case
    {
        const Pattern* tile;
        int w, h;
        juce::uint32 ground;
        juce::Point<int> groundPixel; // a pixel the motif does not reach
    };
    const Case cases[] = {
        { &p.air, 14, 8, 0xffcbd9d2, { 2, 2 } },    { &p.airSac, 14, 8, 0xffd6e0d6, { 2, 2 } },
        { &p.bone, 16, 10, 0xffeadbb0, { 8, 10 } }, { &p.beak, 16, 10, 0xffd9b46a, { 8, 10 } },
        { &p.muscle, 12, 7, 0xffc4705a, { 2, 25 } }, { &p.lung, 12, 12, 0xffdcab9b, { 40, 4 } },
        { &p.skin, 9, 9, 0xffe7d4a4, { 30, 4 } },   { &p.lips, 5, 5, 0xffd98c82, { 2, 2 } },
        { &p.hill1, 10, 10, 0xffd9b160, { 30, 4 } }, { &p.hill2, 14, 6, 0xff9aab86, { 28, 22 } },
        { &p.hill3, 16, 10, 0xff86a0ad, { 8, 10 } }, { &p.hill4, 6, 6, 0xffcf9584, { 12, 12 } },
    };
    for (const Case& c : cases)
    {
        // The trace label packs the size, so a 14 by 8 tile fails as 1408.
        SCOPED_TRACE(c.w * 100 + c.h);
        EXPECT_EQ(c.tile->image.getWidth(), 4 * c.w);
        EXPECT_EQ(c.tile->image.getHeight(), 4 * c.h);
        EXPECT_EQ(c.tile->image.getPixelAt(c.groundPixel.x, c.groundPixel.y).getARGB(), c.ground);
    }
}

TEST(Patterns, MotifIsDrawnInItsColour)
{
    Patterns p;
    // The bone courses run along y 0.5 and 5.5 page units: pixel rows 2 and 22.
    const juce::Colour course = p.bone.image.getPixelAt(30, 22);
    const juce::Colour ground(0xffeadbb0);
    EXPECT_LT(course.getBrightness(), ground.getBrightness() - 0.1f);
    // The skin dots are centred at (2, 2) and (6.5, 6.5) units.
    EXPECT_EQ(p.skin.image.getPixelAt(8, 8).getARGB(), 0xff7a5a2cu);
    // At 4 pixels per unit, a dot at 6.5 units lands on pixel 26, just as the one at 2 units lands
    // on pixel 8.
    EXPECT_EQ(p.skin.image.getPixelAt(26, 26).getARGB(), 0xff7a5a2cu);
}

// The transform maps tile pixels back to page units, and its 0.25 scale undoes the 4 pixels per
// unit. Only hill4 adds a rotation. No tile gets a translation, which is what anchors the tiling
// at the page origin.
TEST(Patterns, TransformScalesToPageUnitsAndRotatesOnlyTheLastHill)
{
    Patterns p;
    const juce::AffineTransform& plain = p.hill1.transform;
    EXPECT_FLOAT_EQ(plain.mat00, 0.25f);
    EXPECT_FLOAT_EQ(plain.mat11, 0.25f);
    EXPECT_FLOAT_EQ(plain.mat01, 0.0f);
    EXPECT_FLOAT_EQ(plain.mat10, 0.0f);

    // -35 degrees in radians. The expected matrix below is the usual rotation matrix [cos −sin;
    // sin cos] scaled by 0.25.
    const float a = -35.0f * 3.1415927f / 180.0f;
    const juce::AffineTransform& turned = p.hill4.transform;
    EXPECT_FLOAT_EQ(turned.mat00, 0.25f * std::cos(a));
    EXPECT_FLOAT_EQ(turned.mat01, -0.25f * std::sin(a));
    EXPECT_FLOAT_EQ(turned.mat10, 0.25f * std::sin(a));
    EXPECT_FLOAT_EQ(turned.mat11, 0.25f * std::cos(a));
    // No offset, so the rotated tile still repeats from the origin.
    EXPECT_FLOAT_EQ(turned.mat02, 0.0f);
    EXPECT_FLOAT_EQ(turned.mat12, 0.0f);
}

TEST(Patterns, TilingIsAnchoredAtTheOriginNotAtTheShape)
{
    Patterns p;
    // Two shapes filled separately give the pixels of one shape filled whole.
    juce::Image whole = blank(64, 40), halves = blank(64, 40);
    juce::Path all, left, right;
    all.addRectangle(0.0f, 0.0f, 64.0f, 40.0f);
    left.addRectangle(0.0f, 0.0f, 23.0f, 40.0f);
    // The split at x 23 is not a multiple of the 12-unit period. If each fill started its tiling
    // at its own bounds, the right half would be shifted by 23 mod 12 = 11 units and the
    // comparison would fail.
    right.addRectangle(23.0f, 0.0f, 41.0f, 40.0f);
    {
        juce::Graphics g(whole);
        fillPat(g, all, p.muscle, 1.0f);
    }
    {
        juce::Graphics g(halves);
        fillPat(g, left, p.muscle, 1.0f);
        fillPat(g, right, p.muscle, 1.0f);
    }
    // With no transform on the Graphics, one pixel is one page unit. ASSERT stops at the first
    // mismatch instead of reporting up to 2560 of them.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(whole.getPixelAt(x, y).getARGB(), halves.getPixelAt(x, y).getARGB()) << x << "," << y;
    // The tile repeats with its period in page units (12 x 7 here).
    EXPECT_EQ(whole.getPixelAt(5, 3).getARGB(), whole.getPixelAt(17, 10).getARGB());
}

TEST(Dashed, EmptyPathGivesEmptyPath)
{
    // An empty path has no length to dash, so the result must be empty rather than hold a stray
    // start point.
    EXPECT_TRUE(dashed(juce::Path(), 6.0f, 4.0f, 0.0f).isEmpty());
}

TEST(Dashed, SegmentShorterThanFirstDashIsOnePiece)
{
    // The segment from (0, 0) to (3, 4) is 5 long, a 3-4-5 triangle. That is shorter than the
    // first dash of 7, so the whole segment is one piece of length 5.
    const auto pieces = piecesOf(dashed(segment(0, 0, 3, 4), 7.0f, 5.0f, 0.0f));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NEAR(pieces[0].length(), 5.0f, 1e-4f);
}

TEST(Dashed, PiecesAlongAStraightLine)
{
    // dash 6, gap 4 over 25 units: [0, 6], [10, 16], [20, 25].
    const auto pieces = piecesOf(dashed(segment(0, 0, 25, 0), 6.0f, 4.0f, 0.0f));
    // The third dash is cut at the path's end, 25, so it is 5 long rather than 6.
    ASSERT_EQ(pieces.size(), 3u);
    const float expected[3][2] = { { 0, 6 }, { 10, 16 }, { 20, 25 } };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(pieces[i].from.x, expected[i][0], 1e-4f);
        EXPECT_NEAR(pieces[i].to.x, expected[i][1], 1e-4f);
    }
}

// The period is dash plus gap, 10. A phase of 10 or -10 must therefore give the same dash starts
// as 0.
TEST(Dashed, PhaseShiftsThePatternAndWrapsAtThePeriod)
{
    const juce::Path line = segment(0, 0, 40, 0);
    auto starts = [&](float phase) {
        std::vector<float> xs;
        for (const Piece& p : piecesOf(dashed(line, 6.0f, 4.0f, phase)))
            xs.push_back(p.from.x);
        return xs;
    };
    // The start lists are compared exactly, so the wrapped phase must land on the same floats.
    EXPECT_EQ(starts(10.0f), starts(0.0f));
    EXPECT_EQ(starts(-10.0f), starts(0.0f));
    // Phase 3: the first dash has 3 units left; a negative phase of -7 is the same point of the period.
    const auto shifted = piecesOf(dashed(line, 6.0f, 4.0f, 3.0f));
    ASSERT_FALSE(shifted.empty());
    // With phase 3, three units of the first dash are already used, so it runs from 0 to 3. The
    // gap then runs from 3 to 7, and the next dash starts at 7. -7 mod 10 is also 3.
    EXPECT_NEAR(shifted[0].length(), 3.0f, 1e-4f);
    EXPECT_NEAR(shifted[1].from.x, 7.0f, 1e-4f);
    const auto negative = piecesOf(dashed(line, 6.0f, 4.0f, -7.0f));
    ASSERT_EQ(negative.size(), shifted.size());
    for (size_t i = 0; i < negative.size(); ++i)
        EXPECT_NEAR(negative[i].from.x, shifted[i].from.x, 1e-3f);
}

TEST(Dashed, PatternRunsOnAcrossCornersAndClosingSegments)
{
    // A 4 x 4 square, dash 6 gap 2: the first dash turns the corner at (4, 0)
    // and the closing side is dashed too.
    juce::Path square;
    square.startNewSubPath(0, 0);
    square.lineTo(4, 0);
    square.lineTo(4, 4);
    square.lineTo(0, 4);
    square.closeSubPath();
    // The outline is 16 long and the period is 8, so dashes run from 0 to 6 and from 8 to 14. The
    // first dash covers the top side's 4 units and then 2 units down the right side.
    const auto pieces = piecesOf(dashed(square, 6.0f, 2.0f, 0.0f));
    float total = 0.0f;
    for (const Piece& p : pieces)
        total += p.length();
    EXPECT_NEAR(total, 12.0f, 1e-3f); // 16 units of outline, two gaps of 2
    ASSERT_GE(pieces.size(), 3u);
    // The corner splits one dash into two lineTo pieces, which piecesOf counts separately.
    EXPECT_NEAR(pieces[0].length(), 4.0f, 1e-4f);
    EXPECT_NEAR(pieces[1].length(), 2.0f, 1e-4f); // the same dash after the corner
    // Dashes cover 0..6 and 8..14 of the 16 units: the last ends half-way up the closing side.
    EXPECT_NEAR(pieces.back().to.x, 0.0f, 1e-4f);
    EXPECT_NEAR(pieces.back().to.y, 2.0f, 1e-4f);
}

// poly of no points is an empty path. One point yields only a start and a close, and that sequence
// is checked element by element below.
TEST(Poly, EmptyAndSinglePoint)
{
    EXPECT_TRUE(poly({}).isEmpty());
    const juce::Path one = poly({ { 3.0, 4.0 } });
    EXPECT_TRUE(one.isEmpty()); // no drawing element, so nothing is drawn
    juce::Path::Iterator it(one);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.elementType, juce::Path::Iterator::startNewSubPath);
    EXPECT_FLOAT_EQ(it.x1, 3.0f);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.elementType, juce::Path::Iterator::closePath);
    EXPECT_FALSE(it.next());
}

TEST(Poly, ClosedPolygonThroughEveryPoint)
{
    // For the triangle (0, 0), (10, 0), (0, 10), the point (2, 2) is inside because 2 + 2 < 10,
    // and (8, 8) is outside because 16 > 10. Bounds of 10 by 10 show that every point is on the
    // outline.
    const juce::Path tri = poly({ { 0, 0 }, { 10, 0 }, { 0, 10 } });
    EXPECT_TRUE(tri.contains(2.0f, 2.0f));
    EXPECT_FALSE(tri.contains(8.0f, 8.0f));
    EXPECT_EQ(tri.getBounds(), juce::Rectangle<float>(0, 0, 10, 10));
}

// coarser holds two smaller levels, each half the size of the one above. The tiles chosen halve
// exactly twice: lips goes from 20 to 10 to 5 pixels, and hill4 from 24 to 12 to 6.
TEST(Patterns, CoarserLevelsAverageTheTile)
{
    Patterns p;
    for (const Pattern* pattern : { &p.air, &p.skin, &p.lips, &p.hill4 })
    {
        const juce::Image& fine = pattern->image;
        ASSERT_EQ(pattern->coarser[0].getWidth(), fine.getWidth() / 2);
        ASSERT_EQ(pattern->coarser[1].getHeight(), fine.getHeight() / 4);
        // Each pixel of a level is the mean of the 2 x 2 block above it.
        for (int level = 0; level < 2; ++level)
        {
            const juce::Image& above = level == 0 ? fine : pattern->coarser[0];
            const juce::Image& here = pattern->coarser[static_cast<size_t>(level)];
            // Three pixels are checked per level, including the last corner, where a size that did
            // not halve evenly would show.
            for (const auto& [x, y] : { std::pair { 0, 0 }, { 1, 2 }, { here.getWidth() - 1, here.getHeight() - 1 } })
            {
                int sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += above.getPixelAt(2 * x + k % 2, 2 * y + k / 2).getGreen();
                EXPECT_NEAR(here.getPixelAt(x, y).getGreen(), sum / 4.0, 1.0) << "level " << level << " at " << x << "," << y;
            }
        }
    }
}

TEST(Patterns, FillSamplesTheLevelOfItsScale)
{
    // Sampled nearest-pixel at exactly 4, 2 and 1 pixels per unit, a fill
    // shows the pixels of the tile's level at that resolution one for one
    // (within the framework's rounding of the blend), and not another level's.
    Patterns p;
    const Pattern& tile = p.bone;
    const juce::Image* levels[3] = { &tile.image, &tile.coarser[0], &tile.coarser[1] };
    const float scales[3] = { 4.0f, 2.0f, 1.0f };
    auto largestDifference = [](const juce::Image& drawn, const juce::Image& level) {
        int worst = 0;
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
            {
                // The drawn pixel is compared with the level's pixel wrapped by modulo. This lines
                // up only because the tiling starts at the origin and each drawn pixel maps to
                // exactly one level pixel at the matching scale: level 0 at 4 pixels per unit,
                // level 1 at 2, level 2 at 1.
                const auto a = drawn.getPixelAt(x, y), b = level.getPixelAt(x % level.getWidth(), y % level.getHeight());
                worst = std::max({ worst, std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                                   std::abs(a.getBlue() - b.getBlue()) });
            }
        return worst;
    };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(scales[i]);
        juce::Image image = blank(64, 64);
        {
            juce::Graphics g(image);
            // Nearest-pixel sampling copies level pixels one for one, with no blur to hide which
            // level was used.
            g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
            g.addTransform(juce::AffineTransform::scale(scales[i]));
            juce::Path all;
            all.addRectangle(0.0f, 0.0f, 64.0f, 64.0f);
            fillPat(g, all, tile, 1.0f);
        }
        for (int j = 0; j < 3; ++j)
        {
            // The matching level must agree within 3. Every other level must differ by more than
            // 20 somewhere, which proves the fill picks its level by the scale.
            if (i == j)
                EXPECT_LE(largestDifference(image, *levels[j]), 3);
            else
                EXPECT_GT(largestDifference(image, *levels[j]), 20) << "looks like level " << j;
        }
    }
}

TEST(Primitives, StrokePiecesDrawsRoundEndedStrokes)
{
    // Against the general stroke: the same ink, round ends included, give or
    // take the edge pixels of the ends' polygons.
    juce::Path hatch;
    for (int k = 0; k < 6; ++k)
        hatch.addPath(segment(4.0f + 6.0f * k, 6.0f, 9.0f + 5.0f * k, 30.0f));
    juce::Path ring;
    ring.addEllipse(6.0f, 6.0f, 28.0f, 28.0f);
    const struct
    {
        const char* what;
        juce::Path path;
        float width;
    } rows[] = {
        { "dashed line", dashed(segment(2.0f, 20.0f, 38.0f, 20.0f), 5.0f, 3.0f, 0.0f), 2.0f },
        { "dashed ring", dashed(ring, 4.0f, 3.0f, 1.0f), 1.5f },
        { "hatching", hatch, 1.2f },
    };
    // Scale 6 magnifies the round ends so that their shape, not just their presence, is compared.
    // The image is 40 × scale pixels, 240 at scale 6, so the 40-unit scene fills it.
    for (const float scale : { 1.0f, 6.0f })
        for (const auto& row : rows)
        {
            SCOPED_TRACE(::testing::Message() << row.what << " at scale " << scale);
            const int size = juce::roundToInt(40 * scale);
            juce::Image general = blank(size, size), pieces = blank(size, size);
            {
                juce::Graphics g(general);
                g.addTransform(juce::AffineTransform::scale(scale));
                stroke(g, row.path, row.width, ink::ink);
            }
            {
                juce::Graphics g(pieces);
                g.addTransform(juce::AffineTransform::scale(scale));
                strokePieces(g, row.path, row.width, ink::ink);
            }
            // The total alpha stands for the amount of ink. The two strokes must agree within 3
            // percent overall.
            double inkGeneral = 0.0, inkPieces = 0.0;
            int worst = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    const int a = general.getPixelAt(x, y).getAlpha(), b = pieces.getPixelAt(x, y).getAlpha();
                    inkGeneral += a;
                    inkPieces += b;
                    worst = std::max(worst, std::abs(a - b));
                }
            EXPECT_NEAR(inkPieces / inkGeneral, 1.0, 0.03);
            EXPECT_LE(worst, 96); // only where an end's polygon cuts a pixel differently
        }
}

// For a path with a corner and for a curve, strokePieces must match stroke pixel for pixel, with
// the same colour and 0.8 multiplier.
TEST(Primitives, StrokePiecesHandsOtherPathsToStroke)
{
    const juce::Path bent = bentLine(), curved = arch();
    for (const juce::Path* path : { &bent, &curved })
    {
        juce::Image general = blank(), pieces = blank();
        {
            juce::Graphics g(general);
            stroke(g, *path, 2.0f, ink::sienna, 0.8f);
        }
        {
            juce::Graphics g(pieces);
            strokePieces(g, *path, 2.0f, ink::sienna, 0.8f);
        }
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(general.getPixelAt(x, y), pieces.getPixelAt(x, y)) << x << "," << y;
        // This guards against two empty images passing the equality check.
        EXPECT_FALSE(untouched(pieces));
    }
}

TEST(Primitives, StrokesDrawWhatTheFrameworkStrokeDrawsAgainAndAgain)
{
    // The strokes fill kept outlines; each paint, the first and the ones
    // after it, must give the framework's own stroke pixel for pixel.
    juce::Path ring;
    ring.addEllipse(5.5f, 7.0f, 29.0f, 24.0f);
    const struct
    {
        const char* what;
        juce::Path path;
        float width;
        bool flatEnds;
    } rows[] = {
        { "a curve, round ends", arch(), 2.2f, false },
        { "a bent line, flat ends", bentLine(), 3.0f, true },
        { "a closed ring, thin", ring, 0.6f, false },
    };
    // The transforms are a plain shrink, and a rotation by 0.3 radians about (20, 20) followed by
    // scaling by 2.5. The 2.5 scale takes the 40-unit scene to about 100 pixels, hence the 100 by
    // 100 images.
    const juce::AffineTransform transforms[] = { juce::AffineTransform::scale(0.9f),
                                                 juce::AffineTransform::rotation(0.3f, 20.0f, 20.0f).scaled(2.5f) };
    for (const auto& t : transforms)
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.what);
            juce::Image framework = blank(100, 100);
            {
                juce::Graphics g(framework);
                g.addTransform(t);
                g.setColour(ink::sienna);
                // The reference is the framework's stroke with curved joints and butt or rounded
                // ends. This ties stroke's last argument, true, to butt ends.
                g.strokePath(row.path, juce::PathStrokeType(row.width, juce::PathStrokeType::curved,
                                                            row.flatEnds ? juce::PathStrokeType::butt
                                                                         : juce::PathStrokeType::rounded));
            }
            // The first paint and a repeated paint must both equal the same reference image.
            for (int paint = 0; paint < 2; ++paint)
            {
                juce::Image ours = blank(100, 100);
                {
                    juce::Graphics g(ours);
                    g.addTransform(t);
                    stroke(g, row.path, row.width, ink::sienna, 1.0f, row.flatEnds);
                }
                for (int y = 0; y < 100; ++y)
                    for (int x = 0; x < 100; ++x)
                        ASSERT_EQ(ours.getPixelAt(x, y), framework.getPixelAt(x, y)) << x << "," << y << " paint " << paint;
            }
        }
}

TEST(Primitives, AShapeReachingIntoTheClipOnlyByItsWidthIsStillDrawn)
{
    // A small repaint skips shapes whose bounds miss it; the bounds must take
    // in the stroke's width and the antialiased pixel beyond it. A line runs
    // just outside the clip's top edge, at distances that put its ink
    // inside, at the edge and clear of it.
    const juce::Rectangle<int> clip { 10, 20, 20, 12 };
    const float width = 4.0f;
    // With width 4 the ink reaches 2 units below the line at y = 20 − gap. A gap of 0.2 reaches
    // down to 21.8, inside the clip. A gap of 1.9 reaches 20.1, just over the edge. A gap of 2.4
    // stops at 19.6, with only antialiasing left near the edge. Gaps of 3 and 6 stay clear. Every
    // case must match the framework exactly.
    for (const float gap : { 0.2f, 1.0f, 1.9f, 2.4f, 3.0f, 6.0f })
    {
        SCOPED_TRACE(gap);
        const float y = static_cast<float>(clip.getY()) - gap;
        const juce::Path path = segment(2.0f, y, 38.0f, y);
        juce::Image framework = blank(), ours = blank(), tiled = blank();
        {
            juce::Graphics g(framework);
            g.reduceClipRegion(clip);
            g.setColour(ink::ink);
            g.strokePath(path, juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        {
            juce::Graphics g(ours);
            g.reduceClipRegion(clip);
            stroke(g, path, width, ink::ink);
        }
        // A 4 by 4 tile whose motif draws nothing, so it is plain ground. Only the stroke's
        // coverage is then being compared.
        const Pattern tile = makePattern(4, 4, ink::ochre, [](juce::Graphics&) {}, 0.0f);
        juce::Image tileFramework = blank();
        {
            juce::Graphics g(tiled);
            g.reduceClipRegion(clip);
            strokePat(g, path, tile, width);
        }
        {
            juce::Graphics g(tileFramework);
            g.reduceClipRegion(clip);
            // The reference tile stroke uses the tile's image and transform directly as the
            // framework's image fill.
            g.setFillType(juce::FillType(tile.image, tile.transform));
            g.strokePath(path, juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        for (int py = 0; py < 40; ++py)
            for (int px = 0; px < 40; ++px)
            {
                ASSERT_EQ(ours.getPixelAt(px, py), framework.getPixelAt(px, py)) << px << "," << py;
                ASSERT_EQ(tiled.getPixelAt(px, py), tileFramework.getPixelAt(px, py)) << px << "," << py;
            }
    }
}
