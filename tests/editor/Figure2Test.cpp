// Fig. 2, the vocal organ: the fixed walls, each side's drive and lips, the
// notes, the handle positions, and a drawing that stays inside its frame.
#include "FakePlateHost.h"
#include "Figure2Geometry.h"
#include "PlateState.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane::ui;
using orvane::test::FakePlateHost;

namespace
{
// Flattens at 0.01 tolerance and stores each straight piece as two consecutive points, so callers
// read the result in pairs (i, i + 1) and never join one piece's end to the next piece's start.
std::vector<V> flattened(const juce::Path& path)
{
    std::vector<V> points;
    for (juce::PathFlatteningIterator it(path, {}, 0.01f); it.next();)
    {
        points.push_back({ it.x1, it.y1 });
        points.push_back({ it.x2, it.y2 });
    }
    return points;
}

// Projects p onto the line through a and b and clamps the parameter to [0, 1] so the closest point
// stays on the segment. A zero-length segment uses a itself (t = 0), which avoids dividing by
// zero.
double distanceToSegment(V p, V a, V b)
{
    const V ab = b - a;
    const double len2 = dot(ab, ab);
    const double t = len2 > 0.0 ? std::clamp(dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    const V closest = a + t * ab;
    return std::hypot(p.x - closest.x, p.y - closest.y);
}

// The narrowest opening between two closed outlines (the lips do not overlap).
double clearance(const juce::Path& a, const juce::Path& b)
{
    // Both directions are needed, since the nearest approach can be a vertex of either outline
    // against an edge of the other. The search starts at 1e9, and that is what comes back if
    // either path flattens to nothing.
    const std::vector<V> pa = flattened(a), pb = flattened(b);
    double best = 1e9;
    for (const V& p : pa)
        for (size_t i = 0; i + 1 < pb.size(); i += 2)
            best = std::min(best, distanceToSegment(p, pb[i], pb[i + 1]));
    for (const V& p : pb)
        for (size_t i = 0; i + 1 < pa.size(); i += 2)
            best = std::min(best, distanceToSegment(p, pa[i], pa[i + 1]));
    return best;
}
} // namespace

// Right-hand points are left ones reflected about x = 263: 138.712 + 387.288 = 526, the width used
// for the figure's frame further down. The wall functions take a distance along the bronchus, 0 to
// 128 here.
TEST(Fig2Geometry, WallsAndMirror)
{
    const struct
    {
        const char* what;
        V actual, expected;
    } rows[] = {
        { "outer far end", outerWall(128.0), { 138.712, 244.045 } },
        { "inner far end", innerWall(128.0), { 180.712, 250.045 } },
        { "right inner far end", mirrored(innerWall(128.0)), { 345.288, 250.045 } },
        { "right outer far end", mirrored(outerWall(128.0)), { 387.288, 244.045 } },
        { "muscle's lower end", outerWall(52.0), { 187.571, 185.831 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_NEAR(row.actual.x, row.expected.x, 1e-3);
        EXPECT_NEAR(row.actual.y, row.expected.y, 1e-3);
    }
    // The bronchus is 36.03 wide across its walls.
    EXPECT_NEAR(dot(innerWall(0.0) - outerWall(0.0), kBronchusIn), 36.03, 1e-2);
}

// The seven inputs are positional. These rows show the second as the second voice in semitones,
// the fourth as where the pitch lies from 0 (low side) to 1 (high side), and the fifth as
// loudness. At 0.5 each side gets 0.8 of the loudness. Within 0.05 semitones there is no second
// voice, while -7 or +7 drives both sides, 0.6 each at loudness 0.6.
TEST(Fig2Drive, SidesFollowThePitchTheLoudnessAndTheSecondVoice)
{
    const struct
    {
        const char* what;
        Fig2Inputs in;
        double left, right;
    } rows[] = {
        { "silence", { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0 }, 0.0, 0.0 },
        { "low notes, full voice", { 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0 }, 1.0, 0.0 },
        { "high notes", { 0.0, 0.0, 0.0, 1.0, 0.5, 1.0, 0.0 }, 0.0, 0.5 },
        { "between the sides", { 0.0, 0.0, 0.0, 0.5, 1.0, 1.0, 0.0 }, 0.8, 0.8 },
        { "second voice at the threshold", { 0.0, 0.05, 0.0, 0.0, 1.0, 1.0, 0.0 }, 1.0, 0.0 },
        { "second voice below", { 0.0, -7.0, 0.0, 0.0, 0.6, 1.0, 0.0 }, 0.6, 0.6 },
        { "second voice, high side", { 0.0, 7.0, 0.0, 1.0, 1.0, 1.0, 0.0 }, 1.0, 1.0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_NEAR(fig2Side(true, row.in).drive, row.left, 1e-12);
        EXPECT_NEAR(fig2Side(false, row.in).drive, row.right, 1e-12);
    }
}

// The swing is lo + (hi - lo)(0.5 + 0.5 sin phase), here 6 + 11.6 times that factor. It reaches
// kLipReach at phase π/2 and 6 at -π/2. The silent right side stays at 9.5, so the low point lies
// 3.5 in from rest.
TEST(Fig2Drive, LipsSwingBetweenTheirLowPointAndTheReach)
{
    // Full song on the low side: the left lips swing from L0 - 3.5 to 17.6,
    // the right ones stay at rest.
    for (const double phase : { -1.5707963267948966, 0.0, 1.5707963267948966 })
    {
        SCOPED_TRACE(phase);
        const Fig2Inputs in { 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, phase };
        const Fig2Side left = fig2Side(true, in), right = fig2Side(false, in);
        EXPECT_DOUBLE_EQ(left.hi, kLipReach);
        EXPECT_DOUBLE_EQ(left.lo, 6.0);
        EXPECT_NEAR(left.swing, 6.0 + 11.6 * (0.5 + 0.5 * std::sin(phase)), 1e-12);
        EXPECT_DOUBLE_EQ(right.swing, 9.5);
    }
    // In silence, before singing, both pairs stand 2.5 in from rest, whatever the phase.
    for (const double phase : { 0.0, 2.0, 4.0 })
    {
        // With loudness and the sixth input at 0 the phase has no effect, and both sides sit at
        // 7.0, 2.5 in from the 9.5 rest.
        const Fig2Inputs quiet { 0.0, 0.0, 0.0, 0.5, 0.0, 0.0, phase };
        EXPECT_DOUBLE_EQ(fig2Side(true, quiet).swing, 7.0);
        EXPECT_DOUBLE_EQ(fig2Side(false, quiet).swing, 7.0);
    }
    // A second voice makes the right lips flutter half as fast again.
    const Fig2Inputs twin { 0.0, -7.0, 0.0, 0.5, 1.0, 1.0, 0.8 };
    // The right side runs at 1.5 times the phase, offset by 1.3, and the left at the phase itself,
    // so the two pairs do not move in step.
    EXPECT_DOUBLE_EQ(fig2Side(false, twin).flutter, std::sin(1.5 * 0.8 + 1.3));
    EXPECT_DOUBLE_EQ(fig2Side(true, twin).flutter, std::sin(0.8));
}

TEST(Fig2Lips, StaggeredLipsLeaveTheBronchusOpen)
{
    // Both lips at their full reach: they stand 0.83 short of each other
    // across the bronchus, but 22 units apart along it, so the way stays wide.
    const double atFullSwing = clearance(lipShape(true, kLipReach), lipShape(false, kLipReach));
    // The widest both pairs can swing is kLipReach. 10.66 is the narrowest flattened gap between
    // the two outlines there, checked to within 0.05.
    EXPECT_NEAR(atFullSwing, 10.66, 0.05);
    for (const double lips : { -1.0, 0.0, 1.0 })
        for (const double loud : { 0.0, 0.5, 1.0 })
            for (const double phase : { 0.0, 1.57, 3.14, 4.71 })
            {
                // Both pairs are drawn at the swing computed for the left side, over every mix of
                // three lips settings, three loudnesses and four phases. The opening must stay
                // above 10 in all 36.
                const Fig2Side s = fig2Side(true, { lips, 0.0, 0.0, 0.0, loud, 1.0, phase });
                EXPECT_GT(clearance(lipShape(true, s.swing), lipShape(false, s.swing)), 10.0)
                    << "lips " << lips << " loudness " << loud << " phase " << phase;
            }
}

TEST(Fig2Membrane, LiesOnTheWallWithoutBuzzAndBowsInWithIt)
{
    // With 0 in the first argument every flattened point lies on the inner wall's line, measured
    // along kBronchusIn from innerWall(0.0).
    const std::vector<V> flat = flattened(membrane(0.0, 1.0, 0.7));
    ASSERT_FALSE(flat.empty());
    for (const V& p : flat)
        EXPECT_NEAR(dot(p - innerWall(0.0), kBronchusIn), 0.0, 1e-3);

    // With 0.5 first and 0 second, no point may pass the wall's line (offsets at most 1e-3), and
    // at least one must lie more than 0.5 off it, so the bow is visible.
    const juce::Path bowed = membrane(0.5, 0.0, 0.7);
    int inward = 0;
    for (const V& p : flattened(bowed))
    {
        const double off = dot(p - innerWall(0.0), kBronchusIn);
        EXPECT_LE(off, 1e-3); // never into the wall
        inward += off < -0.5 ? 1 : 0;
    }
    EXPECT_GT(inward, 0);
}

// Lips of 0.01 and -0.019 still read as recorded. Beyond that the change is linear: 30 dB per unit
// pressed and 18 dB per unit loose. The loose literals are split after the escape because a hex
// escape would otherwise swallow the digits 1 and 8.
TEST(Fig2Notes, LipsBoneAndSides)
{
    const struct
    {
        juce::String actual;
        const char* expected;
    } rows[] = {
        { lipsNote(0.01), "as recorded" },
        { lipsNote(-0.019), "as recorded" },
        { lipsNote(1.0), "pressed: overtones +30 dB" },
        { lipsNote(0.5), "pressed: overtones +15 dB" },
        { lipsNote(-1.0), "loose: overtones \xe2\x88\x92" "18 dB" },
        { lipsNote(-0.5), "loose: overtones \xe2\x88\x92" "9 dB" },
        { boneNote(0.0), "the bone between" },
        { boneNote(0.01), "the bone between" },
        { boneNote(0.5), "membranes rattle 50 %" },
        { sideRemark(true, 0.05), "the low notes" },
        { sideRemark(false, 0.05), "the high notes" },
        { sideRemark(true, -7.0), "the first voice" },
        { sideRemark(false, -7.0), "a second voice, 7.0 semitones below" },
        { sideRemark(false, 12.0), "a second voice, 12.0 semitones above" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.actual, juce::String::fromUTF8(row.expected));
}

TEST(Fig2Notes, SideRemarksStandClearOfTheBronchiAndTheTwinHandle)
{
    // Room kept from the walls (drawn 2 wide) and from the handle's ring (radius 15, drawn 1 wide).
    constexpr float kWallReach = 1.0f + 1.5f, kRingReach = 15.5f + 1.5f;
    // The four corners of one bronchus, 0 to 128 along both walls, reflected for the right side.
    auto quad = [](bool left) {
        std::vector<V> corners { outerWall(0.0), outerWall(128.0), innerWall(128.0), innerWall(0.0) };
        if (!left)
            for (V& c : corners)
                c = mirrored(c);
        return corners;
    };
    // The box meets the polygon's outline (a remark wholly inside a bronchus cannot happen here: it is wider).
    auto overlaps = [](const std::vector<V>& polygon, juce::Rectangle<float> box) {
        for (size_t k = 0; k < polygon.size(); ++k)
        {
            const V a = polygon[k], b = polygon[(k + 1) % polygon.size()];
            const juce::Line<float> edge(juce::Point<float>(static_cast<float>(a.x), static_cast<float>(a.y)),
                                         juce::Point<float>(static_cast<float>(b.x), static_cast<float>(b.y)));
            if (box.contains(edge.getStart()) || box.intersects(edge))
                return true;
        }
        return false;
    };
    for (const double twin : { -12.0, -7.0, 0.0, 3.0, 7.0, 12.0 })
        for (const bool left : { true, false })
        {
            const juce::String remark = sideRemark(left, twin);
            SCOPED_TRACE(remark);
            const LaidOut laid = layoutNow(remark, Type::Small);
            const V at = sideRemarkAt(left);
            ASSERT_LE(laid.width, 2.0f * 109.0f); // set at its own width, not squeezed
            // The laid-out box is centred horizontally on sideRemarkAt and starts at its y.
            const juce::Rectangle<float> box = laid.box.translated(static_cast<float>(at.x) - 0.5f * laid.width,
                                                                   static_cast<float>(at.y));
            // Growing the box by the wall's half-width plus margin turns the wall clearance into a
            // plain overlap test.
            EXPECT_FALSE(overlaps(quad(left), box.expanded(kWallReach)));
            const V ring = twinHandlePos(twin);
            const juce::Point<float> centre(static_cast<float>(ring.x), static_cast<float>(ring.y));
            // The box's nearest point to the ring's centre must lie beyond the ring's outer edge
            // plus margin. A centre inside the box gives a distance of 0 and fails.
            EXPECT_GT(centre.getDistanceFrom(box.getConstrainedPoint(centre)), kRingReach);
            const juce::String label = left ? "Left side" : "Right side";
            const LaidOut labelLaid = layoutNow(label, Type::Label);
            const V labelAt = sideLabelAt(left);
            EXPECT_FALSE(box.intersects(labelLaid.box.translated(static_cast<float>(labelAt.x) - 0.5f * labelLaid.width,
                                                                 static_cast<float>(labelAt.y))));
            // Each remark must also fit the 526 × 300 figure with 4 units to spare on every side.
            EXPECT_TRUE(juce::Rectangle<float>(0.0f, 0.0f, 526.0f, 300.0f).reduced(4.0f).contains(box));
        }
}

TEST(Fig2Handles, Positions)
{
    // kBronchusDir reflected in x, the direction of the right bronchus.
    const V right { -kBronchusDir.x, kBronchusDir.y };
    const V twinTop { 284.0, 149.0 };
    // Pressing moves the lips handle 5.5 along kBronchusIn. The twin handle sits 37.6 along the
    // right bronchus from twinTop at -12 semitones and 114.4 at +12. The buzz handle drops 30
    // straight down over its full range.
    const struct
    {
        const char* what;
        V actual, expected;
    } rows[] = {
        { "lips at rest", lipsHandlePos(0.0), { 204.217, 185.441 } },
        { "lips pressed", lipsHandlePos(1.0), (V { 204.217, 185.441 } + 5.5 * kBronchusIn) },
        { "twin low", twinHandlePos(-12.0), twinTop + 37.6 * right },
        { "twin high", twinHandlePos(12.0), twinTop + 114.4 * right },
        { "buzz off", buzzHandlePos(0.0), { 263.0, 198.0 } },
        { "buzz full", buzzHandlePos(1.0), { 263.0, 228.0 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_NEAR(row.actual.x, row.expected.x, 1e-3);
        EXPECT_NEAR(row.actual.y, row.expected.y, 1e-3);
    }
}

TEST(Fig2Paint, WritesOnlyItsOwnHandles)
{
    FakePlateHost host;
    host.anatomy.lips = -0.4;
    host.anatomy.twin_st = 5.0;
    host.anatomy.buzz = 0.3;
    PlatePage page(host);
    auto& s = page.state();
    // Every handle is first parked at (-1, -1), so a handle the paint left alone is recognised by
    // still being there.
    for (auto& h : s.handles)
        h.pos = { -1.0, -1.0 };
    juce::Image image(juce::Image::ARGB, 1600, 1067, true);
    {
        juce::Graphics g(image);
        s.paintFig2(g);
    }
    for (const auto& h : s.handles)
    {
        SCOPED_TRACE(h.name);
        V expected { -1.0, -1.0 };
        // Only these three may move, each to where its own position function puts the host's
        // value.
        if (h.name == "lips")
            expected = lipsHandlePos(-0.4);
        else if (h.name == "twin")
            expected = twinHandlePos(5.0);
        else if (h.name == "buzz")
            expected = buzzHandlePos(0.3);
        EXPECT_NEAR(h.pos.x, expected.x, 1e-9);
        EXPECT_NEAR(h.pos.y, expected.y, 1e-9);
    }
}

TEST(Fig2Paint, NothingReachesOutsideTheFrame)
{
    // A face wider than ours: the bone's label would run past the frame, into
    // page space that no repaint of the figure covers; the live note under it
    // is squeezed to keep a margin instead.
    FakePlateHost host;
    host.anatomy.buzz = 1.0;
    host.anatomy.twin_st = -12.0;
    PlatePage page(host);
    auto& s = page.state();
    s.loudness = 1.0;
    s.singEnv = 1.0;
    const juce::String note = boneNote(1.0);
    TextCache widerFace;
    // Keys pair the text with its type as an int. Each cached layout is three copies of the text
    // laid out as one, so while the ScopedTextCache lives, the bone note and the Pessulus label
    // measure three times as wide.
    widerFace.emplace(std::make_pair(note, static_cast<int>(Type::Small)), layoutNow(note + note + note, Type::Small));
    widerFace.emplace(std::make_pair(juce::String("Pessulus"), static_cast<int>(Type::Label)),
                      layoutNow("Pessulus Pessulus Pessulus", Type::Label));

    // Painting at 1.5 as well covers the frame's rounding at a fractional scale.
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE(scale);
        juce::Image image(juce::Image::ARGB, juce::roundToInt(1600 * scale), juce::roundToInt(1067 * scale), true);
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            const ScopedTextCache cache(widerFace);
            s.paintFig2(g);
        }
        // kFig2Region scaled to the image and rounded to whole pixels. Any pixel outside it must
        // be fully transparent.
        const auto frame = (kFig2Region * scale).toNearestInt();
        auto rows = [&](float top, float bottom) {
            // Bands of label and note rows, given as offsets from 134 and scaled and rounded the
            // same way as the frame.
            return juce::Range<int>(juce::roundToInt((134.0f + top) * scale), juce::roundToInt((134.0f + bottom) * scale));
        };
        const auto labelRows = rows(144.0f, 157.0f), noteRows = rows(160.0f, 173.0f);
        // Ink in the last three scaled pixels before the frame's right edge is counted separately
        // for the label band and the note band.
        int labelAtEdge = 0, noteAtEdge = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto alpha = image.getPixelAt(x, y).getAlpha();
                if (!frame.contains(x, y))
                    ASSERT_EQ(alpha, 0) << "ink at " << x << "," << y;
                else if (alpha > 0 && x >= frame.getRight() - juce::roundToInt(3 * scale))
                {
                    labelAtEdge += labelRows.contains(y) ? 1 : 0;
                    noteAtEdge += noteRows.contains(y) ? 1 : 0;
                }
            }
        EXPECT_GT(labelAtEdge, 0); // the wide label did run up to the frame
        EXPECT_EQ(noteAtEdge, 0);  // the note kept its margin
    }
}
