// The resting plate's kept pictures: what a resting tick repaints, that the
// window then shows what a whole paint would, and that a kept picture is the
// live drawing to within what the eye can tell.
#include "AnimatedPlate.h"
#include "RestingFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace orvane::ui;
using orvane::test::AnimatedPlate;
using R = juce::Rectangle<int>;

namespace
{
const R kArea { 100, 50, 300, 200 };

// A disc whose radius is the look's step, on a plain ground.
void drawDisc(juce::Graphics& g, double radius)
{
    g.setColour(juce::Colours::wheat);
    g.fillRect(kArea);
    g.setColour(juce::Colours::darkred);
    g.fillEllipse(juce::Rectangle<float>(250.0f, 150.0f, 0.0f, 0.0f).expanded(static_cast<float>(radius)));
}

RestingFrames::Look disc(double radius, double base = 0.0)
{
    return { { base }, { radius } };
}

// A window's pixels, painted where it was told to repaint, as the framework does.
struct Window
{
    explicit Window(float pixelScale)
        : scale(pixelScale), image(juce::Image::ARGB, juce::roundToInt(500.0f * pixelScale),
                                   juce::roundToInt(300.0f * pixelScale), true)
    {
    }

    // Paints the areas through the frames; false when they would not.
    bool paint(RestingFrames& frames, const juce::RectangleList<int>& areas, double radius)
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.reduceClipRegion(areas);
        return frames.paint(g, scale, [radius](juce::Graphics& into) { drawDisc(into, radius); });
    }

    // Repaints what show() asked for: the whole area when it named nothing.
    void repaint(RestingFrames& frames, const RestingFrames::Look& look)
    {
        const auto changed = frames.show(look);
        juce::RectangleList<int> areas;
        if (changed.has_value())
            for (const R& r : *changed)
                areas.add(r);
        else
            areas.add(kArea);
        lastAreas = areas;
        if (!areas.isEmpty())
            paint(frames, areas, look.step[0]);
    }

    float scale;
    juce::Image image;
    juce::RectangleList<int> lastAreas;
};

juce::Image direct(float scale, double radius)
{
    Window w(scale);
    juce::Graphics g(w.image);
    g.addTransform(juce::AffineTransform::scale(scale));
    drawDisc(g, radius);
    return w.image;
}

struct PixelDifference
{
    int count = 0;  // pixels that differ at all
    int largest = 0; // largest difference of a channel
};

PixelDifference compare(const juce::Image& a, const juce::Image& b, R pixels)
{
    PixelDifference d;
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
        {
            const juce::Colour p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            const int channel = std::max({ std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                           std::abs(p.getBlue() - q.getBlue()) });
            d.count += channel > 0 ? 1 : 0;
            d.largest = std::max(d.largest, channel);
        }
    return d;
}

R pixelsOf(R area, float scale)
{
    return area.toFloat().transformedBy(juce::AffineTransform::scale(scale)).getSmallestIntegerContainer();
}

// A picture moved by whole pixels may differ from one drawn in place by the
// renderer's rounding of sub-pixel edges: a level or two at an edge pixel.
int worstChannel(const juce::Image& image, float scale, double radius)
{
    return compare(image, direct(scale, radius), pixelsOf(kArea, scale)).largest;
}
} // namespace

TEST(RestingFrames, RepaintOnlyWhatChangedAndShowWhatADirectDrawingWould)
{
    for (const float scale : { 1.0f, 0.9f, 1.35f, 2.0f })
    {
        SCOPED_TRACE(scale);
        RestingFrames frames(kArea);
        Window window(scale);

        EXPECT_FALSE(frames.show(disc(40.0)).has_value()) << "nothing kept: the whole area";
        window.repaint(frames, disc(40.0));
        EXPECT_LE(worstChannel(window.image, scale, 40.0), 2);

        window.repaint(frames, disc(40.0));
        EXPECT_TRUE(window.lastAreas.isEmpty()) << "the same look repaints nothing";

        EXPECT_FALSE(frames.show(disc(60.0)).has_value()) << "a look not kept yet: the whole area";
        window.repaint(frames, disc(60.0));
        EXPECT_LE(worstChannel(window.image, scale, 60.0), 2);
        EXPECT_EQ(frames.keptLooks(), 2u);

        // Back to a kept look: only the ring between the two discs is repainted.
        window.repaint(frames, disc(40.0));
        // (to the tile: 32 pixels, in page units)
        const R bounds = window.lastAreas.getBounds();
        const int tile = static_cast<int>(std::ceil(RestingFrames::kTile / scale)) + 1;
        EXPECT_FALSE(window.lastAreas.isEmpty());
        EXPECT_TRUE(R(250 - 60, 150 - 60, 120, 120).expanded(tile).contains(bounds)) << bounds.toString();
        double repainted = 0.0;
        for (const R& r : window.lastAreas)
            repainted += r.getWidth() * r.getHeight();
        EXPECT_LT(repainted, 0.6 * kArea.getWidth() * kArea.getHeight());
        EXPECT_LE(worstChannel(window.image, scale, 40.0), 2);

        // Kept looks change places with no drawing at all.
        for (const double radius : { 60.0, 40.0, 60.0 })
        {
            window.repaint(frames, disc(radius));
            EXPECT_LE(worstChannel(window.image, scale, radius), 2) << radius;
        }
    }
}

TEST(RestingFrames, StartOverWhenTheScreenOrTheBaseMovedOn)
{
    RestingFrames frames(kArea);
    Window window(1.0f);
    window.repaint(frames, disc(40.0));
    window.repaint(frames, disc(60.0));
    ASSERT_EQ(frames.keptLooks(), 2u);

    // A live paint in between: the screen no longer shows the kept pictures.
    frames.leave();
    EXPECT_FALSE(frames.showing());
    EXPECT_FALSE(window.paint(frames, juce::RectangleList<int>(kArea), 40.0)) << "nothing wanted: drawn live";
    EXPECT_FALSE(frames.show(disc(40.0)).has_value()) << "the whole area once after a live paint";
    EXPECT_TRUE(frames.show(disc(60.0)).has_value()) << "then only what changed";

    // Another base (the anatomy changed): what was kept is forgotten.
    window.repaint(frames, disc(60.0, 1.0));
    EXPECT_EQ(frames.keptLooks(), 1u);
    EXPECT_LE(worstChannel(window.image, 1.0f, 60.0), 2);

    // Another scale (the window was resized): drawn anew at it.
    Window larger(1.5f);
    frames.show(disc(40.0, 1.0));
    ASSERT_TRUE(larger.paint(frames, juce::RectangleList<int>(kArea), 40.0));
    EXPECT_EQ(frames.keptLooks(), 1u);
    EXPECT_LE(worstChannel(larger.image, 1.5f, 40.0), 2);
    EXPECT_FALSE(frames.show(disc(40.0, 1.0)).has_value()) << "a paint at another scale may not be the screen's";

    // Scales the page's background is not built at are drawn live.
    frames.show(disc(40.0, 1.0));
    Window huge(4.5f);
    EXPECT_FALSE(huge.paint(frames, juce::RectangleList<int>(kArea), 40.0));
    EXPECT_FALSE(frames.show(disc(40.0, 1.0)).has_value()) << "drawn live meanwhile: the whole area";
}

TEST(RestingFrames, WhenFullNewLooksAreDrawnEachTimeAndThePictureStaysRight)
{
    // Room for the tiles of about two discs.
    const size_t room = 2 * 16 * RestingFrames::kTile * RestingFrames::kTile * 4;
    RestingFrames frames(kArea, room);
    Window window(1.0f);
    for (int pass = 0; pass < 2; ++pass)
        for (const double radius : { 20.0, 30.0, 40.0, 50.0, 30.0, 20.0, 45.0 })
        {
            SCOPED_TRACE(radius);
            window.repaint(frames, disc(radius));
            EXPECT_LE(worstChannel(window.image, 1.0f, radius), 2);
            EXPECT_LE(frames.keptBytes(), room);
        }
    EXPECT_GE(frames.keptLooks(), 2u) << "the first looks stay kept";
    EXPECT_LT(frames.keptLooks(), 5u);
    // A kept look still repaints only what changed, even after one that is not kept.
    window.repaint(frames, disc(50.0));
    window.repaint(frames, disc(20.0));
    EXPECT_LE(worstChannel(window.image, 1.0f, 20.0), 2);
}

namespace
{
// The plate page painted as a window paints it: only the areas repainted.
struct PlateWindow
{
    PlateWindow(PlatePage& p, float pixelScale)
        : page(p), scale(pixelScale),
          image(juce::Image::ARGB, juce::roundToInt(kPageWidth * pixelScale), juce::roundToInt(kPageHeight * pixelScale),
                true)
    {
        page.state().onRepaint = [this](R r) {
            invalid.add(r);
            tickArea += static_cast<double>(r.getWidth()) * r.getHeight();
        };
    }

    void paintInvalid()
    {
        if (invalid.isEmpty())
            return;
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.reduceClipRegion(invalid);
        const ScopedTextCache cache(page.state().textCache);
        page.state().paintPage(g);
        invalid.clear();
    }

    PlatePage& page;
    float scale;
    juce::Image image;
    juce::RectangleList<int> invalid;
    double tickArea = 0.0;
};

} // namespace

TEST(RestingPlate, BreathesThroughKeptPicturesThatMatchTheLiveDrawing)
{
    constexpr float kScale = 0.9f;
    AnimatedPlate p;
    p.state().blinkRandom.setSeed(7);
    PlateWindow window(p.page, kScale);
    p.run(6.0, 0.1); // at rest, and the first breaths kept
    window.paintInvalid();
    for (int t = 0; t < 100; ++t)
    {
        p.step(0.1);
        window.paintInvalid();
    }
    ASSERT_EQ(p.page.animationInterval(), 100);

    const double fig1Area = static_cast<double>(kFig1Repaint.getWidth()) * kFig1Repaint.getHeight();
    double repainted = 0.0, breathHandleTravel = 0.0;
    int wholeFigureTicks = 0, blinks = 0;
    const int breath = [&] {
        for (size_t i = 0; i < p.state().handles.size(); ++i)
            if (p.state().handles[i].name == "breath")
                return static_cast<int>(i);
        return -1;
    }();
    ASSERT_GE(breath, 0);
    V lastBreath = p.state().handles[static_cast<size_t>(breath)].pos;
    for (int t = 0; t < 200; ++t)
    {
        window.tickArea = 0.0;
        p.step(0.1);
        blinks += p.state().blinkLeft > 0.0 ? 1 : 0;
        repainted += window.tickArea;
        wholeFigureTicks += window.invalid.containsRectangle(kFig1Repaint) ? 1 : 0;
        window.paintInvalid();
        const V at = p.state().handles[static_cast<size_t>(breath)].pos;
        breathHandleTravel += std::hypot(at.x - lastBreath.x, at.y - lastBreath.y);
        lastBreath = at;
    }
    EXPECT_GT(blinks, 0) << "the bird blinked while kept";
    EXPECT_LE(wholeFigureTicks, 4) << "once breathed, the breath is kept";
    EXPECT_LT(repainted / 200.0, 0.15 * fig1Area) << "a resting tick repaints a small part of Fig. 1";
    EXPECT_GT(breathHandleTravel, 5.0) << "the breath handle follows the breath though the picture is kept";
    EXPECT_TRUE(p.state().fig1Frames.showing());
    EXPECT_LT(p.state().fig1Frames.keptBytes(), 16u * 1024 * 1024);

    // What the repaints built up is what a whole paint shows now.
    const juce::Image whole = renderPage(p.page, kScale);
    for (const R region : { kFig1Repaint, kFig2Repaint })
        EXPECT_EQ(compare(window.image, whole, pixelsOf(region, kScale)).count, 0) << region.toString();

    // The kept picture is the live drawing but for a hair of the breath: a
    // few antialiased edge pixels, each by a little.
    p.state().fig1Frames.leave();
    p.state().fig2Frames.leave();
    const juce::Image live = renderPage(p.page, kScale);
    const R fig1Pixels = pixelsOf(kFig1Repaint, kScale);
    const PixelDifference fig1 = compare(whole, live, fig1Pixels);
    EXPECT_LT(fig1.count, fig1Pixels.getWidth() * fig1Pixels.getHeight() / 100) << "Fig. 1";
    EXPECT_LE(fig1.largest, 64) << "Fig. 1";
    const PixelDifference fig2 = compare(whole, live, pixelsOf(kFig2Repaint, kScale));
    EXPECT_LE(fig2.largest, 64) << "Fig. 2";
    if (::testing::Test::HasFailure())
    {
        const juce::File out(ORVANE_EDITOR_TEST_OUTPUT);
        out.createDirectory();
        writePng(window.image, out.getChildFile("resting_window.png"));
        writePng(live, out.getChildFile("resting_live.png"));
    }
}

TEST(RestingPlate, SoundIsDrawnLiveAndTremblingPartsLiveOverTheKeptPicture)
{
    struct Case
    {
        const char* what;
        std::function<void(AnimatedPlate&)> act; // before each tick
        bool kept;
        bool fig1Live, fig2Live; // parts drawn live over the kept pictures
    };
    const Case cases[] = {
        { "at rest", [](AnimatedPlate&) {}, true, false, false },
        { "singing", [](AnimatedPlate& a) { a.host.sing(3000.0f, 0.2f, 256); }, false, false, false },
        { "a trembling bird", [](AnimatedPlate& a) { a.host.anatomy.tremor = 1.0; }, true, true, true },
        { "a buzzing membrane", [](AnimatedPlate& a) { a.host.anatomy.buzz = 1.0; }, true, false, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimatedPlate p;
        PlateWindow window(p.page, 1.0f);
        for (int t = 0; t < 120; ++t)
        {
            c.act(p);
            p.step(0.1);
            window.paintInvalid();
        }
        ASSERT_EQ(p.state().fig1Frames.showing(), c.kept);
        ASSERT_EQ(p.state().fig2Frames.showing(), c.kept);
        // Drawn live or kept, the window shows what a whole paint does.
        const juce::Image whole = renderPage(p.page, 1.0f);
        for (const R region : { kFig1Repaint, kFig2Repaint })
            EXPECT_EQ(compare(window.image, whole, pixelsOf(region, 1.0f)).count, 0) << region.toString();
        if (!c.kept)
            continue;

        const auto fig1 = p.state().fig1RestingLook(), fig2 = p.state().fig2RestingLook();
        ASSERT_TRUE(fig1.has_value() && fig2.has_value());
        EXPECT_EQ(!fig1->live.isEmpty(), c.fig1Live);
        EXPECT_EQ(!fig2->live.isEmpty(), c.fig2Live);
        EXPECT_TRUE(fig1->live.isEmpty() || kFig1Repaint.contains(fig1->live));
        EXPECT_TRUE(fig2->live.isEmpty() || kFig2Repaint.contains(fig2->live));
        EXPECT_LT(fig1->live.getWidth() * fig1->live.getHeight(), kFig1Repaint.getWidth() * kFig1Repaint.getHeight() / 10);

        // The trembling parts stand where they do now, not where the kept
        // picture caught them: the page is the live drawing but for a hair
        // of the breath.
        p.state().fig1Frames.leave();
        p.state().fig2Frames.leave();
        const juce::Image live = renderPage(p.page, 1.0f);
        for (const R region : { kFig1Repaint, kFig2Repaint })
        {
            const R pixels = pixelsOf(region, 1.0f);
            const PixelDifference d = compare(whole, live, pixels);
            EXPECT_LT(d.count, pixels.getWidth() * pixels.getHeight() / 100) << region.toString();
            EXPECT_LE(d.largest, 64) << region.toString();
        }
    }
}

TEST(RestingPlate, WhatTremblesLiesWithinThePartsDrawnLive)
{
    struct Case
    {
        const char* what;
        fenwip::model::anatomy::Params bird;
        std::function<void(PlatePage::Impl&, int)> tremble; // the k-th pose of the trembling part
    };
    auto with = [](double tremor, double buzz) {
        fenwip::model::anatomy::Params p;
        p.tremor = tremor;
        p.buzz = buzz;
        return p;
    };
    const Case cases[] = {
        { "trembling muscles", with(1.0, 0.0),
          [](PlatePage::Impl& s, int k) { s.wobble = (k % 2 == 0 ? 1.0 : -1.0) * 0.25 * 0.22; } },
        { "a buzzing membrane", with(0.0, 1.0), [](PlatePage::Impl& s, int k) { s.flutterPhase = 0.6 * k; } },
        { "both", with(0.7, 0.8),
          [](PlatePage::Impl& s, int k) {
              s.wobble = (k % 2 == 0 ? 1.0 : -1.0) * 0.25 * 0.7 * 0.22;
              s.flutterPhase = 0.6 * k;
          } },
    };
    for (const Case& c : cases)
        for (const float scale : { 1.0f, 1.35f })
        {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(scale));
            AnimatedPlate p;
            p.host.anatomy = c.bird;
            p.run(8.0, 0.1);
            auto& s = p.state();
            const auto fig1 = s.fig1RestingLook(), fig2 = s.fig2RestingLook();
            ASSERT_TRUE(fig1.has_value() && fig2.has_value());

            // Drawn live, to see all that trembles.
            s.fig1Frames.leave();
            s.fig2Frames.leave();
            c.tremble(s, 0);
            const juce::Image first = renderPage(p.page, scale);
            int trembling = 0;
            for (int k = 1; k < 6; ++k)
            {
                c.tremble(s, k);
                const juce::Image other = renderPage(p.page, scale);
                for (const auto& [region, live] : { std::pair { kFig1Repaint, fig1->live }, std::pair { kFig2Repaint, fig2->live } })
                {
                    const R pixels = pixelsOf(region, scale), inside = pixelsOf(live, scale);
                    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
                        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
                            if (first.getPixelAt(x, y) != other.getPixelAt(x, y))
                            {
                                ++trembling;
                                ASSERT_TRUE(inside.contains(x, y)) << x << ", " << y << " outside " << inside.toString();
                            }
                }
            }
            EXPECT_GT(trembling, 0) << "the part trembles";
        }
}
