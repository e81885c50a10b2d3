// The plate page: construction, feed reading, status texts, paint faults,
// partial repaints and the layout of the widest texts.
#include "FakePlateHost.h"
#include "PlateState.h"
#include "Snapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

using namespace orvane::ui;
using orvane::test::FakePlateHost;

namespace
{
// Stops the compiler from dropping writes to memory that is freed next.
void keepWrites(void* p)
{
#if defined(__GNUC__)
    asm volatile("" : : "r"(p) : "memory");
#else
    static void* volatile sink;
    sink = p;
#endif
}

juce::uint32 argb(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

} // namespace

TEST(PlatePage, OpaqueFixedSizeAndLetsKeysPass)
{
    FakePlateHost host;
    PlatePage page(host);
    EXPECT_EQ(page.getWidth(), 1600);
    EXPECT_EQ(page.getHeight(), 1067);
    EXPECT_TRUE(page.isOpaque());
    EXPECT_FALSE(page.getWantsKeyboardFocus());
    EXPECT_FALSE(page.keyPressed(juce::KeyPress('a')));
    EXPECT_FALSE(page.animating()); // not showing: no timer
}

TEST(PlatePage, CopiesTheProcessorsAnatomyAsItIs)
{
    FakePlateHost host;
    host.anatomy.size = 1.7;
    host.anatomy.beak_mm = 40.0; // out of range: copied unchanged, sanitised where drawn
    host.anatomy.tuning = 0.25;
    PlatePage page(host);
    EXPECT_DOUBLE_EQ(page.state().current.size, 1.7);
    EXPECT_DOUBLE_EQ(page.state().current.beak_mm, 40.0);
    EXPECT_DOUBLE_EQ(page.state().current.tuning, 0.25);
}

TEST(PlatePage, NewPageStartsFromTheCurrentFeedCount)
{
    FakePlateHost host;
    host.sing(3000.0f, 0.3f, 256, 700); // a song that ended before the editor opened
    PlatePage page(host);
    EXPECT_EQ(page.state().feedSeen, 700u);
    EXPECT_FALSE(page.state().takeNewFeedEntry().has_value());

    host.sing(4100.0f, 0.25f, 256);
    const auto fresh = page.state().takeNewFeedEntry();
    ASSERT_TRUE(fresh.has_value());
    EXPECT_FLOAT_EQ(fresh->hz, 4100.0f);
    EXPECT_FLOAT_EQ(fresh->amp, 0.25f);
    EXPECT_FALSE(page.state().takeNewFeedEntry().has_value()); // seen: nothing new
}

TEST(PlatePage, EmptyFeedGivesNoEntry)
{
    FakePlateHost host;
    PlatePage page(host);
    EXPECT_FALSE(page.state().takeNewFeedEntry().has_value());
}

TEST(PlatePage, StatusTextPrefersHeldThenHoveredHandleThenStatus)
{
    FakePlateHost host;
    PlatePage page(host);
    auto& s = page.state();
    s.handles.resize(2);
    s.handles[0].help = "beak help";
    s.handles[1].help = "pouch help";
    struct Case
    {
        std::optional<int> held;
        int hovered;
        juce::String status;
        juce::String expected;
    };
    const Case cases[] = {
        { std::nullopt, -1, {}, kDefaultStatus },
        { std::nullopt, -1, "a button's tip", "a button's tip" },
        { std::nullopt, 1, "a button's tip", "pouch help" },
        { 0, 1, "a button's tip", "beak help" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        s.drag.reset();
        if (c.held)
            s.drag = PlatePage::Impl::Drag { *c.held };
        s.hoverHandle = c.hovered;
        s.status = c.status;
        EXPECT_EQ(s.statusText(), c.expected);
    }
}

TEST(PlatePage, TextCachePointerIsResetWhenPaintThrows)
{
    FakePlateHost host;
    PlatePage page(host);
    PlatePage::Impl::Button faulty;
    faulty.rect = { 1046.0f, 880.0f, 120.0f, 24.0f };
    faulty.label = "Faulty";
    faulty.on = []() -> bool { throw std::runtime_error("lit test failed"); };
    page.state().buttons.push_back(faulty);

    EXPECT_THROW(renderPage(page, 1.0f), std::runtime_error);
    EXPECT_EQ(gTextCache, nullptr);
    EXPECT_FALSE(page.state().textCache.empty()); // it was in use while painting
}

TEST(PlatePage, BackgroundIsRebuiltOnlyWhenTheScaleMoves)
{
    FakePlateHost host;
    PlatePage page(host);
    auto& s = page.state();
    renderPage(page, 0.9f); // the default window: built at its own scale
    EXPECT_FLOAT_EQ(s.backgroundScale, 0.9f);
    EXPECT_EQ(s.background.getWidth(), 1440);
    EXPECT_EQ(s.background.getHeight(), 960);
    const juce::Image first = s.background;

    renderPage(page, 0.9009f); // within 0.001: kept
    EXPECT_TRUE(s.background == first);
    EXPECT_FLOAT_EQ(s.backgroundScale, 0.9f);

    renderPage(page, 0.1f); // far below any window: limited
    EXPECT_FLOAT_EQ(s.backgroundScale, 0.25f);

    renderPage(page, 1.5f);
    EXPECT_FLOAT_EQ(s.backgroundScale, 1.5f);
    EXPECT_EQ(s.background.getWidth(), 2400);
    EXPECT_EQ(s.background.getHeight(), 1600);
}

TEST(PlatePage, BackgroundStartsFromAClearedImage)
{
    // At scale 1 the image has 1067 rows and the paper covers 1066.67 of them:
    // what lies under the last row shows through it.
    FakePlateHost host;
    PlatePage page(host);
    const int w = 1600, h = 1067;
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    // Leave freed memory full of ones where the next images of this size are
    // likely to be placed (the picture rendered into, then the background):
    // releasing a larger mapped block raises the allocator's threshold, so
    // blocks of the image's size then come from the heap, and return there.
    std::vector<void*> blocks;
    for (const size_t size : { 4 * bytes, bytes, bytes, bytes })
    {
        blocks.push_back(std::malloc(size));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 0xff, size);
        keepWrites(blocks.back());
        if (size > bytes)
        {
            std::free(blocks.back());
            blocks.pop_back();
        }
    }
    for (void* block : blocks)
        std::free(block);
    renderPage(page, 1.0f);
    const juce::Image& bg = page.state().background;
    ASSERT_EQ(bg.getHeight(), h);

    juce::Image reference(juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g(reference);
        page.state().paintBackground(g);
    }
    for (int x = 0; x < w; ++x)
        ASSERT_EQ(argb(bg, x, h - 1), argb(reference, x, h - 1)) << "x " << x;
}

TEST(PlatePage, TwoBuildsOfTheBackgroundAreIdentical)
{
    FakePlateHost host;
    PlatePage a(host), b(host);
    renderPage(a, 1.0f);
    renderPage(b, 1.0f);
    const juce::Image& x = a.state().background;
    const juce::Image& y = b.state().background;
    for (int row = 0; row < x.getHeight(); row += 7)
        for (int col = 0; col < x.getWidth(); col += 3)
            ASSERT_EQ(argb(x, col, row), argb(y, col, row)) << col << "," << row;
}

class PartialRepaint : public ::testing::TestWithParam<float>
{
};

TEST_P(PartialRepaint, GivesTheSamePixelsAsAFullPaint)
{
    const float scale = GetParam();
    FakePlateHost host;
    host.anatomy.pouch = 2.1; // not the finch: the dashed curve is drawn too
    host.anatomy.tuning = 0.4;
    orvane::test::singPhrase(host.feed, 900, 2600.0f, 1800.0f, 0.05f);
    host.anatomy.tremor = 0.6;
    host.anatomy.twin_st = 3.0;
    PlatePage page(host);
    // Both figures mid-song: trembling, fluttering, a handle hovered.
    poseSinging(page, 3300.0, 0.35);
    page.state().flutterPhase = 1.9;
    page.state().airFlowPhase = 41.0;
    page.state().clock = 2.3;
    page.state().wobble = 0.05;
    page.state().hoverHandle = 2;
    page.state().settleFit();
    PlatePage::Impl::Button lit;
    lit.rect = { 1046.0f, 880.0f, 120.0f, 24.0f };
    lit.label = "Lit";
    lit.on = [] { return true; };
    page.state().buttons.push_back(lit);

    const juce::Image full = renderPage(page, scale);
    const juce::Rectangle<int> clips[] = {
        { 0, 0, 1600, 1067 },     { 43, 133, 968, 718 },   { 1029, 445, 528, 224 }, { 43, 861, 968, 86 },
        { 1029, 679, 528, 334 },  { 40, 1017, 1520, 26 },  { 1001, 600, 37, 90 },   { 777, 901, 3, 3 },
        { 1500, 1050, 200, 200 }, { 1031, 447, 101, 33 }, { 211, 907, 417, 29 },
        // The figures' own regions, and pieces cutting through their drawings.
        { 1029, 133, 528, 302 },  { 420, 260, 310, 240 },  { 980, 140, 100, 80 },  { 1400, 250, 200, 60 },
        { 700, 600, 330, 120 },
    };
    for (const auto& clip : clips)
    {
        SCOPED_TRACE(clip.toString());
        const juce::Image part = renderPagePart(page, scale, clip);
        const auto pixels = (clip.toFloat() * scale).getSmallestIntegerContainer().getIntersection(full.getBounds());
        // Only pixels wholly inside the clip are compared; its edge pixels are partly covered.
        const auto inner = pixels.reduced(1);
        // Tile textures drawn through a turned or scaled transform are sampled
        // along each span from the span's own ends, so a span cut short by the
        // clip may pick the neighbouring texel at a few lone pixels. Anything
        // drawn differently shows as far more pixels, or as touching ones.
        std::vector<juce::Point<int>> differing;
        for (int y = inner.getY(); y < inner.getBottom(); ++y)
            for (int x = inner.getX(); x < inner.getRight(); ++x)
                if (argb(part, x, y) != argb(full, x, y))
                    differing.push_back({ x, y });
        const size_t allowed = 1 + static_cast<size_t>(inner.getWidth()) * static_cast<size_t>(inner.getHeight()) / 10000;
        ASSERT_LE(differing.size(), allowed);
        for (const auto& p : differing)
            for (const auto& q : differing)
                ASSERT_FALSE(p != q && std::abs(p.x - q.x) + std::abs(p.y - q.y) == 1)
                    << "touching differences at " << p.toString() << " and " << q.toString();
    }
}

INSTANTIATE_TEST_SUITE_P(DisplayScales, PartialRepaint, ::testing::Values(1.0f, 1.5f, 2.0f, 0.9f));

TEST(PlatePageLayout, WidestTextsFitTheirPlaces)
{
    // The subtitle spans the double rule at most.
    const float subtitle = layoutNow("or the singing organ of the House Finch, ", Type::Subtitle).width
                           + layoutNow(juce::String::fromUTF8("H\xc3\xa6morhous mexicanus"), Type::Roman).width
                           + layoutNow(", laid open to shew the parts that make the song, each of which may be "
                                       "altered by hand",
                                       Type::Subtitle)
                                 .width;
    EXPECT_LT(subtitle, 1556.0f - 44.0f);
    // The default status, centred at 527, stays clear of the keys line that ends at 1556.
    const float status = layoutNow(kDefaultStatus, Type::Note).width;
    const float keys = layoutNow(kKeysLine, Type::Small).width;
    EXPECT_GT(527.0f - status / 2.0f, 40.0f);
    EXPECT_LT(527.0f + status / 2.0f + 8.0f, 1556.0f - keys);
    // Fig. 1's note and Fig. 4's caption stay inside their frames.
    EXPECT_LT(58.0f + layoutNow("The ringed points may be dragged to alter the specimen; a double click puts that "
                                "part back as it was in the finch.",
                                Type::Small)
                          .width,
              1010.0f);
    // The title block's two headings do not reach the title.
    const float title = layoutNow("ORVANE", Type::Title).width;
    EXPECT_LT(48.0f + layoutNow("Plate I.", Type::Heading).width, 813.0f - title / 2.0f);
    EXPECT_GT(1552.0f - layoutNow("Fenwip Instruments sculp.", Type::Heading).width, 813.0f + title / 2.0f);
}

TEST(PlateBackgroundLayout, CaptionsAnchorAtTheirPoints)
{
    FakePlateHost host;
    PlatePage page(host);
    const juce::Image image = renderPage(page, 2.0f);
    auto dark = [&](int x, int y) {
        const juce::Colour c = image.getPixelAt(x, y);
        return c.getRed() + c.getGreen() + c.getBlue() < 400;
    };
    // Ink columns within a band of rows, in page units.
    auto inkSpan = [&](float left, float right, float top, float bottom) {
        int first = -1, last = -1;
        for (int x = juce::roundToInt(left * 2); x < juce::roundToInt(right * 2); ++x)
            for (int y = juce::roundToInt(top * 2); y < juce::roundToInt(bottom * 2); ++y)
                if (dark(x, y))
                {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
        return std::pair { first / 2.0f, (last + 1) / 2.0f };
    };
    // Fig. 4's caption is right-aligned at 1002, clear of its frame at 1010.
    EXPECT_NEAR(inkSpan(600.0f, 1008.0f, 866.0f, 879.0f).second, 1002.0f, 1.5f);
    // Fig. 1's and Fig. 3's captions start at their x.
    EXPECT_NEAR(inkSpan(50.0f, 400.0f, 148.0f, 161.0f).first, 58.0f, 1.5f);
    EXPECT_NEAR(inkSpan(1036.0f, 1300.0f, 456.0f, 469.0f).first, 1042.0f, 1.5f);
    // The title is anchored at 813 so that, the tracking after its last letter
    // counted in its width, its ink sits in the middle of the page.
    const auto title = inkSpan(300.0f, 1300.0f, 50.0f, 82.0f);
    EXPECT_NEAR((title.first + title.second) / 2.0f, 800.0f, 2.0f);
}
