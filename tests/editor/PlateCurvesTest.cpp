// Fig. 3's response curves, Fig. 4's pen trace and the panel's readout, as
// numbers and as drawn.
#include "FakePlateHost.h"
#include "PlateCurves.h"
#include "PlateState.h"
#include "Snapshot.h"

#include "model/anatomy/Bird.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane::ui;
using orvane::test::FakePlateHost;

namespace
{
// One fixed set of anatomy constants is passed to responseCurves in every Fig. 3 test, so expected
// points stay comparable across tests.
const AnatomyConstants kConstants { 1.6483768969320495e-7, 6.445965233527704e-7, 3.573470400942573e-7,
                                    12101.306281823734 };

struct Point
{
    float x, y;
};

// Keeps only startNewSubPath and lineTo elements. Each sub-path becomes a list of points the tests
// can count and measure.
std::vector<std::vector<Point>> subPaths(const juce::Path& path)
{
    std::vector<std::vector<Point>> out;
    juce::Path::Iterator it(path);
    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            out.push_back({ { it.x1, it.y1 } });
        else if (it.elementType == juce::Path::Iterator::lineTo)
            out.back().push_back({ it.x1, it.y1 });
    }
    return out;
}

// Compares red, green and blue each within the tolerance and ignores alpha.
bool near(juce::Colour c, juce::Colour target, int tolerance)
{
    return std::abs(c.getRed() - target.getRed()) <= tolerance && std::abs(c.getGreen() - target.getGreen()) <= tolerance
           && std::abs(c.getBlue() - target.getBlue()) <= tolerance;
}

// Counts pixels in the area near the target colour; the area's right and bottom edges are
// excluded.
int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour target, int tolerance)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += near(image.getPixelAt(x, y), target, tolerance) ? 1 : 0;
    return n;
}
} // namespace

TEST(Fig3, LevelScaleAndLimits)
{
    // 0 dB sits at 60.75 and -39 dB at 194, so the scale is about 3.42 units per dB.
    EXPECT_DOUBLE_EQ(levelY(0.0), 60.75);
    EXPECT_DOUBLE_EQ(levelY(-39.0), 194.0);
    // Levels are clamped to +15 and -59 dB, and NaN draws at the bottom.
    EXPECT_DOUBLE_EQ(levelY(100.0), levelY(15.0));
    EXPECT_DOUBLE_EQ(levelY(-300.0), levelY(-59.0));
    EXPECT_DOUBLE_EQ(levelY(std::nan("")), levelY(-59.0));
    // 500 Hz maps to 46 and 16 kHz to 508: 462 units over five octaves, 92.4 per octave.
    EXPECT_DOUBLE_EQ(responseX(500.0), 46.0);
    EXPECT_NEAR(responseX(16000.0), 508.0, 1e-9);
}

TEST(Fig3, FinchCurveIsZeroDecibelsAtTheNote)
{
    for (const double note : { 1800.0, 3685.0, 5200.0 })
    {
        SCOPED_TRACE(note);
        const ResponseCurves curves = responseCurves(finchParams(), note, kConstants);
        // 151 samples span 500 Hz to 16 kHz in 150 equal steps of a thirtieth of an octave.
        ASSERT_EQ(curves.current.size(), 151u);
        ASSERT_FALSE(curves.harmonics.empty());
        EXPECT_NEAR(curves.harmonics[0].at.x, responseX(note), 1e-9);
        EXPECT_NEAR(curves.harmonics[0].at.y, 60.75, 1e-9);
        // For the finch the two curves are one.
        for (size_t i = 0; i < curves.current.size(); ++i)
            ASSERT_NEAR(curves.current[i].y, curves.finch[i].y, 1e-9);
        // The curve's sample nearest the note lies near 0 dB too.
        const double i = 150.0 * std::log2(note / 500.0) / 5.0;
        const auto nearest = static_cast<size_t>(std::lround(i));
        EXPECT_NEAR(curves.finch[nearest].y, 60.75, 1.5);
    }
}

TEST(Fig3, ANoteThatIsNoFrequencyDrawsTheReferenceNote)
{
    const ResponseCurves reference = responseCurves(finchParams(), 3685.0, kConstants);
    // Zero, negative, NaN and infinite notes must all fall back to the 3685 Hz reference markers,
    // with finite curve points.
    for (const double note : { 0.0, -5.0, std::nan(""), HUGE_VAL })
    {
        SCOPED_TRACE(note);
        const ResponseCurves curves = responseCurves(finchParams(), note, kConstants);
        ASSERT_EQ(curves.harmonics.size(), reference.harmonics.size());
        EXPECT_DOUBLE_EQ(curves.harmonics[0].at.x, reference.harmonics[0].at.x);
        for (const V& p : curves.current)
            ASSERT_TRUE(std::isfinite(p.y));
    }
}

TEST(Fig3, PointsFollowTheAnatomyModel)
{
    fenwip::model::anatomy::Params p;
    p.size = 1.6;
    p.pouch = 2.0;
    p.beak_mm = 12.0;
    const double note = 3000.0;
    const ResponseCurves curves = responseCurves(p, note, kConstants);

    fenwip::model::anatomy::Bird bird;
    bird.set(p);
    const auto now = bird.currentState(note);
    const auto finch = bird.referenceState(note);
    // Both curves are levels relative to the finch's response at the note, so the finch curve
    // passes 0 dB there.
    const double reference = bird.response(note, finch);
    for (const int i : { 0, 37, 75, 150 })
    {
        SCOPED_TRACE(i);
        // Sample i sits at 500·2^(5i/150) Hz; for i = 75 that is 500·2^2.5 ≈ 2828 Hz.
        const double hz = 500.0 * std::pow(2.0, 5.0 * i / 150.0);
        EXPECT_NEAR(curves.current[static_cast<size_t>(i)].x, responseX(hz), 1e-9);
        // A larger bird shows its resonances lower: its level at x is the response at size x f.
        EXPECT_NEAR(curves.current[static_cast<size_t>(i)].y,
                    levelY(20.0 * std::log10(bird.response(1.6 * hz, now) / reference)), 1e-9);
        EXPECT_NEAR(curves.finch[static_cast<size_t>(i)].y,
                    levelY(20.0 * std::log10(bird.response(hz, finch) / reference)), 1e-9);
    }
}

TEST(Fig3, HarmonicsAtOrAbove16kHzAreSkipped)
{
    struct Case
    {
        double size, note;
        size_t markers;
    };
    // There are at most three markers, at (k+1)·note/size, and any at or above 16 kHz is dropped.
    // Size 2 at 6000 Hz puts marks at 3, 6 and 9 kHz, hence three. Size 0.5 puts them at 12 and 24
    // kHz, hence one. 8000 Hz keeps only itself, since its second mark lands on 16 kHz.
    const Case cases[] = { { 1.0, 3685.0, 3 }, { 1.0, 6000.0, 2 }, { 0.5, 6000.0, 1 }, { 2.0, 6000.0, 3 },
                           { 1.0, 8000.0, 1 }, { 1.0, 16000.0, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.note * c.size);
        fenwip::model::anatomy::Params p;
        p.size = c.size;
        const ResponseCurves curves = responseCurves(p, c.note, kConstants);
        ASSERT_EQ(curves.harmonics.size(), c.markers);
        for (size_t k = 0; k < c.markers; ++k)
            EXPECT_NEAR(curves.harmonics[k].at.x, responseX((k + 1) * c.note / c.size), 1e-9);
        if (c.markers > 0)
            EXPECT_FLOAT_EQ(curves.harmonics[0].alpha, 1.0f);
        if (c.markers > 1)
            EXPECT_FLOAT_EQ(curves.harmonics[1].alpha, 0.75f);
    }
}

TEST(Fig3, DashedFinchCurveAndRemarkOnlyWhenTheAnatomyDiffers)
{
    const juce::Rectangle<int> curveArea { 1076, 470, 470, 170 };
    const juce::Rectangle<int> remarkArea { 1300, 454, 252, 16 };
    // The red dash at alpha 0.85 over paper or the hill's strata.
    auto reddish = [](juce::Colour c) { return c.getRed() > 140 && c.getRed() - c.getGreen() > 75; };
    // Renders a default page with the pouch moved by the given amount and the beak set to the
    // given length.
    auto render = [](double pouchChange, double beakMm = 8.0) {
        FakePlateHost host;
        host.anatomy.pouch += pouchChange;
        host.anatomy.beak_mm = beakMm;
        PlatePage page(host);
        return renderPage(page, 1.0f);
    };
    const juce::Image finch = render(0.0);
    auto remarkDiffers = [&](const juce::Image& image) {
        for (int y = remarkArea.getY(); y < remarkArea.getBottom(); ++y)
            for (int x = remarkArea.getX(); x < remarkArea.getRight(); ++x)
                if (image.getPixelAt(x, y) != finch.getPixelAt(x, y))
                    return true;
        return false;
    };
    auto redPixels = [&](const juce::Image& image) {
        int n = 0;
        for (int y = curveArea.getY(); y < curveArea.getBottom(); ++y)
            for (int x = curveArea.getX(); x < curveArea.getRight(); ++x)
                n += reddish(image.getPixelAt(x, y)) ? 1 : 0;
        return n;
    };
    // The plain finch draws no dashed reference curve, so no reddish pixel may appear.
    EXPECT_EQ(redPixels(finch), 0);
    const juce::Image changed = render(0.5, 14.0);
    EXPECT_GT(redPixels(changed), 40);
    // On failure the changed plate is written out as an image for inspection.
    if (HasFailure())
        writePng(changed, juce::File(ORVANE_EDITOR_TEST_OUTPUT).getChildFile("fig3_changed.png"));
    EXPECT_FALSE(remarkDiffers(render(1e-10))); // within 1e-9: still the finch
    // 1.5e-9 is past the 1e-9 margin, so the remark must appear.
    EXPECT_TRUE(remarkDiffers(render(1.5e-9)));
    EXPECT_TRUE(remarkDiffers(changed));
}

TEST(Fig3, HarmonicMarkersOnlyWhileSinging)
{
    const juce::Rectangle<int> fig3 { 1076, 470, 470, 170 };
    auto paperHiPixels = [&](double singEnv) {
        FakePlateHost host;
        PlatePage page(host);
        page.state().singEnv = singEnv;
        page.state().ringHz = 3000.0;
        // The page is rendered at 2x, so the Fig. 3 box is doubled too before counting.
        return countNear(renderPage(page, 2.0f), fig3 * 2, ink::paperHi, 3);
    };
    // An envelope of 0.05 still shows no markers, while 0.06 adds more than 30 paper-highlight
    // pixels, so the threshold lies between them.
    EXPECT_EQ(paperHiPixels(0.05), paperHiPixels(0.0));
    EXPECT_GT(paperHiPixels(0.06), paperHiPixels(0.0) + 30);
}

TEST(Fig4, TraceOfAKnownFeed)
{
    FakePlateHost host;
    host.feed.sampleRate = 48000.0;
    // At 48000 Hz, 480 samples make each entry 10 ms.
    host.sing(2000.0f, 0.2f, 480, 30); // 0.3 s at 2 kHz
    host.sing(0.0f, 0.0f, 480, 10);    // 0.1 s of silence
    host.sing(4000.0f, 0.2f, 480, 20); // then 0.2 s at 4 kHz, the newest
    const auto paths = subPaths(penTrace(host.feed));
    // The silence splits the trace into two strokes.
    ASSERT_EQ(paths.size(), 2u);
    // Newest first: the present at the right, 928 units for five seconds.
    ASSERT_EQ(paths[0].size(), 20u);
    ASSERT_EQ(paths[1].size(), 30u);
    // The newest stroke runs from 0.01 s back, 962 - 928·0.01/5 ≈ 960.14, to 0.2 s back, ≈ 924.88.
    // The older one starts at 0.31 s, after the 0.1 s of silence.
    EXPECT_NEAR(paths[0].front().x, 962.0 - 928.0 * 0.01 / 5.0, 1e-3);
    EXPECT_NEAR(paths[0].back().x, 962.0 - 928.0 * 0.2 / 5.0, 1e-3);
    EXPECT_NEAR(paths[1].front().x, 962.0 - 928.0 * 0.31 / 5.0, 1e-3);
    EXPECT_NEAR(paths[1].back().x, 962.0 - 928.0 * 0.6 / 5.0, 1e-3);
    // The pen lies on the scale of the background's grid (2 k at 918.42, 4 k at 899.69 on the page).
    EXPECT_NEAR(paths[1][0].y, 918.420959 - 862.0, 1e-3);
    EXPECT_NEAR(paths[0][0].y, 899.689148 - 862.0, 1e-3);
}

TEST(Fig4, WalkStopsAtFiveSecondsAndAt4032Entries)
{
    {
        FakePlateHost host;
        // 1000 entries of 10 ms would be 10 s. Only the last 5 s, 500 points, are walked, and the
        // oldest reaches the left edge at 962 - 928 = 34.
        host.sing(3000.0f, 0.1f, 480, 1000); // 10 s of 10 ms entries
        const auto paths = subPaths(penTrace(host.feed));
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(paths[0].size(), 500u);
        EXPECT_GE(paths[0].back().x, 34.0f - 1e-3f);
    }
    {
        FakePlateHost host;
        // 5000 tiny entries cover far less than 5 s, so the entry limit, not time, ends the walk.
        host.sing(3000.0f, 0.1f, 4, 5000); // ring wrapped; entries of 83 us
        ASSERT_EQ(host.feed.writeCount.load(), 5000u);
        const auto paths = subPaths(penTrace(host.feed));
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(paths[0].size(), kTraceMaxEntries);
    }
}

TEST(Fig4, EmptyFeedAndAlternatingSilenceLeaveNoMark)
{
    FakePlateHost host;
    EXPECT_TRUE(penTrace(host.feed).isEmpty());
    for (int i = 0; i < 200; ++i)
    {
        host.sing(3000.0f, 0.2f, 256);
        // Loud and silent entries alternate, so every voiced entry stands alone.
        host.sing(3000.0f, 0.0f, 256);
    }
    const juce::Path trace = penTrace(host.feed);
    EXPECT_EQ(subPaths(trace).size(), 200u);
    EXPECT_TRUE(trace.isEmpty()); // one-point sub-paths only
}

TEST(Fig4, VoicedEntries)
{
    struct Case
    {
        float hz, amp;
        bool voiced;
    };
    // The cases sit on each side of the bounds: amplitude 0.004, pitch 900 and 12000 Hz inclusive.
    // A NaN pitch or amplitude is unvoiced.
    const Case cases[] = { { 3000.0f, 0.004f, true },    { 3000.0f, 0.0039f, false }, { 900.0f, 0.1f, true },
                           { 899.0f, 0.1f, false },      { 12000.0f, 0.1f, true },    { 12001.0f, 0.1f, false },
                           { NAN, 0.1f, false },         { 3000.0f, NAN, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(voiced(c.hz, c.amp), c.voiced);
    }
}

TEST(Fig4, CorruptDurationsDoNotStallTheWalk)
{
    FakePlateHost host;
    host.sing(3000.0f, 0.1f, 480, 100);
    // A NaN and a negative duration must neither stop the walk nor throw points off the 34 to 962
    // span; all 100 entries still appear.
    host.feed.entries[50].dt = NAN;
    host.feed.entries[60].dt = -1.0f;
    const auto paths = subPaths(penTrace(host.feed));
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].size(), 100u);
    for (const Point& p : paths[0])
        ASSERT_TRUE(std::isfinite(p.x) && p.x <= 962.0f && p.x >= 34.0f);
}

TEST(Fig4, ThePenKeepsOutOfItsCaption)
{
    // Five seconds at 11 kHz: the pen runs at the caption's height, right across it.
    FakePlateHost host;
    // 500 entries of 10 ms at 11 kHz fill five seconds at the caption's height.
    host.sing(11000.0f, 0.2f, 480, 500);
    PlatePage page(host);
    const juce::Rectangle<float> caption = fig4CaptionBox();
    // It holds the caption: "Fig. 4." and the words, ending at x 1002, on the baseline 876.
    EXPECT_GE(caption.getWidth(), layoutNow("Fig. 4.", Type::CaptionMark).width
                                      + layoutNow("The song as the pen writes it (pitch against time)", Type::Caption).width);
    EXPECT_TRUE(caption.contains(1001.0f, 875.0f));
    EXPECT_TRUE(kFig4Region.contains(caption.getTopLeft()));

    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE(scale);
        juce::Image image(juce::Image::ARGB, juce::roundToInt(1600 * scale), juce::roundToInt(1067 * scale), true);
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            page.state().paintFig4(g);
        }
        // The box is shrunk by one pixel so anti-aliased edges at its border do not count as pen
        // under it.
        const juce::Rectangle<int> inside = (caption * scale).getSmallestIntegerContainer().reduced(1);
        int underCaption = 0, besideCaption = 0;
        // The scan covers the box's rows, from 80 page units across to the box's right edge.
        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = juce::roundToInt(80 * scale); x < inside.getRight(); ++x)
            {
                const bool inked = image.getPixelAt(x, y).getAlpha() > 0;
                underCaption += inked && x >= inside.getX() ? 1 : 0;
                // Pen more than 3 units left of the box counts as beside it, which shows the pen
                // was really drawn at that height.
                besideCaption += inked && x < inside.getX() - juce::roundToInt(3 * scale) ? 1 : 0;
            }
        EXPECT_EQ(underCaption, 0);
        EXPECT_GT(besideCaption, 100); // the pen does write at that height, left of the caption
        if (underCaption != 0)
            writePng(image, juce::File(ORVANE_EDITOR_TEST_OUTPUT).getChildFile("fig4_pen_under_caption.png"));
    }
}

TEST(Panel, TuningReadoutRoundsHalfToEven)
{
    const std::pair<double, const char*> cases[] = { { 0.125, "12 %" }, { 0.375, "38 %" }, { 1.0, "100 %" },
                                                     { 0.0, "0 %" },    { 0.5, "50 %" },   { 0.994, "99 %" } };
    // Half to even: 0.125 gives 12.5, which rounds to 12; 0.375 gives 37.5, which rounds to 38;
    // 0.994 gives 99.4, which rounds to 99.
    for (const auto& [tuning, readout] : cases)
        EXPECT_EQ(tuningReadout(tuning), readout);
}

TEST(Panel, PointerSitsAtTheTuning)
{
    for (const double tuning : { 0.0, 0.3, 1.0 })
    {
        SCOPED_TRACE(tuning);
        FakePlateHost host;
        host.anatomy.tuning = tuning;
        PlatePage page(host);
        const juce::Image image = renderPage(page, 2.0f);
        // The pointer's sienna face, a row inside its top edge.
        int sum = 0, n = 0;
        // Scans the 2x image along the row at page y 824 for the pointer's sienna.
        for (int x = 2 * 1030; x < 2 * 1556; ++x)
            if (near(image.getPixelAt(x, 2 * 824), ink::sienna, 10))
            {
                sum += x;
                ++n;
            }
        ASSERT_GT(n, 4);
        // The mean x of the sienna pixels, halved back to page units, must sit at 1046 +
        // 494·tuning; for 0.3 that is 1194.2.
        EXPECT_NEAR(static_cast<double>(sum) / n / 2.0, 1046.0 + 494.0 * tuning, 1.0);
    }
}

TEST(Panel, ButtonFacesShowLitHoveredAndPlain)
{
    FakePlateHost host;
    PlatePage page(host);
    auto& s = page.state();
    auto button = [](float x, std::function<bool()> on) {
        PlatePage::Impl::Button b;
        b.rect = { x, 880.0f, 100.0f, 24.0f };
        b.label = "x";
        b.on = std::move(on);
        return b;
    };
    // The first button's lit test returns true, so it is drawn in ink. The second returns false
    // and the last two have none, so they look plain. The hovered fourth is washed in ochre
    // instead.
    s.buttons = { button(1046, [] { return true; }), button(1156, [] { return false; }), button(1266, nullptr),
                  button(1376, nullptr) };
    s.hoverButton = 3;
    const juce::Image image = renderPage(page, 1.0f);
    // Samples each face 8 pixels in from its left edge, on row 884.
    auto face = [&](float x) { return image.getPixelAt(juce::roundToInt(x) + 8, 884); };
    auto over = [&](float x, juce::Colour colour) {
        // Predicts a face by laying the colour over the page's background pixel at the same spot.
        return s.background.getPixelAt(juce::roundToInt(x) + 8, 884).overlaidWith(colour);
    };
    const juce::Colour plain = ink::paperHi.withAlpha(static_cast<juce::uint8>(0x8c));
    EXPECT_TRUE(near(face(1046), ink::ink, 2)) << face(1046).toDisplayString(true);
    EXPECT_TRUE(near(face(1156), over(1156, plain), 2));
    EXPECT_TRUE(near(face(1266), over(1266, plain), 2)); // an absent lit test counts as unlit
    EXPECT_TRUE(near(face(1376), over(1376, ink::ochre.withAlpha(static_cast<juce::uint8>(0x59))), 2));
}
