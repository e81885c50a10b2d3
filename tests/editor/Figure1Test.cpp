// Fig. 1 as drawn on the page: a silent bird stands still, the eye blinks,
// the handles sit on the bird, the labels stay apart and inside the frame,
// and the bird is fitted into its box.
#include "FakePlateHost.h"
#include "Figure1Parts.h"
#include "PlateState.h"
#include "Snapshot.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane::ui;
using orvane::test::FakePlateHost;
using fenwip::model::anatomy::Params;

namespace
{
const juce::File kOutput(ORVANE_EDITOR_TEST_OUTPUT);

// A named anatomy, used by the layout and fit loops and, by position in kSpecimens, by the
// snapshots.
struct Specimen
{
    const char* name;
    Params anatomy;
};

// Starts from default Params and overwrites only the listed fields, addressed by index through
// anatomy::field; a repeated index keeps its last value.
Params with(std::initializer_list<std::pair<int, double>> values)
{
    Params p;
    for (const auto& [index, value] : values)
        fenwip::model::anatomy::field(p, index) = value;
    return p;
}

// The finch, the prepared birds that stretch the drawing most, and the corners of the ranges.
const Specimen kSpecimens[] = {
    { "finch", {} },
    { "long-necked", with({ { 1, 72.0 }, { 6, 0.35 } }) },
    { "giant", with({ { 0, 2.0 }, { 1, 40.0 }, { 2, 1.4 }, { 5, 0.45 }, { 8, 0.25 } }) },
    { "size 0.5", with({ { 0, 0.5 } }) },
    { "heavy-billed", with({ { 3, 17.0 }, { 4, 0.15 }, { 5, 0.5 } }) },
    { "small-throated", with({ { 2, 0.32 }, { 4, 0.8 } }) },
    { "trembler", with({ { 9, 0.75 }, { 10, 0.35 } }) },
    { "two-voiced", with({ { 7, -12.0 }, { 5, 0.2 } }) },
    { "everything largest", with({ { 0, 2.0 }, { 1, 80.0 }, { 2, 3.2 }, { 3, 18.0 }, { 4, 0.95 }, { 9, 1.0 }, { 10, 1.0 } }) },
    { "everything smallest", with({ { 0, 0.5 }, { 1, 14.0 }, { 2, 0.3 }, { 3, 3.5 }, { 4, 0.05 } }) },
    { "long neck, tiny bird", with({ { 0, 0.5 }, { 1, 80.0 }, { 3, 18.0 } }) },
};

// A page showing the anatomy with the bird fitted into its box.
struct Shown
{
    // The anatomy is set before the page is built so the page starts from it; the singing pose
    // comes before settleFit so the fit settles on the final pose and tests can read it without
    // stepping time.
    explicit Shown(const Params& anatomy, bool singing)
    {
        host.anatomy = anatomy;
        page = std::make_unique<PlatePage>(host);
        if (singing)
            poseSinging(*page, 4400.0, 0.3);
        page->state().settleFit();
    }

    PlatePage::Impl& state() { return page->state(); }
    // The figure's geometry in bird units for the sanitised current anatomy and the current pose;
    // steadyTransform maps it onto the page.
    Geom geom() { return birdGeom(fenwip::model::anatomy::sanitised(state().current), fig1Pose(state())); }

    FakePlateHost host;
    std::unique_ptr<PlatePage> page;
};

// Stops at the first differing pixel; an empty area counts as the same.
bool samePixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// The ink box of a label's title and note, in the frame.
juce::Rectangle<float> labelBox(const Fig1Label& label, const juce::String& note)
{
    // The box is as wide as the wider of title and note, starts 9 above the label's y and is 15 +
    // 4 + 9 = 28 tall; right-side boxes start at 736, left-side ones end at 196, so a 100-wide one
    // starts at 96.
    const float width = std::max(layoutNow(label.title, Type::Label).width, layoutNow(note, Type::Note).width);
    const auto y = static_cast<float>(label.y);
    const float left = label.side > 0 ? 736.0f : 196.0f - width;
    return { left, y - 9.0f, width, 15.0f + 4.0f + 9.0f };
}
} // namespace

TEST(Fig1Motion, SilentBirdStandsStillWhateverTheClock)
{
    // Silence without a gasp, a tremor or a blink: the clock and the phases
    // may run, the figure must not move. Loudness or a gasp must move it.
    const struct
    {
        const char* what;
        double loudness, gasp;
        bool still;
    } rows[] = {
        { "silence", 0.0, 0.0, true },
        { "singing", 0.4, 0.0, false },
        { "gasping", 0.0, 0.6, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Shown shown({}, false);
        auto& s = shown.state();
        s.loudness = row.loudness;
        s.gasp = row.gasp;
        s.clock = 0.0;
        // The clock and every phase are zeroed for the first render and set to other values for
        // the second; only rows with loudness or gasp may differ inside kFig1Repaint.
        s.flutterPhase = s.airFlowPhase = s.tremorPhase = s.breathPhase = 0.0;
        const juce::Image before = renderPagePart(*shown.page, 1.0f, kFig1Repaint);
        s.clock = 3.71;
        s.flutterPhase = 2.2;
        s.airFlowPhase = 57.0;
        s.tremorPhase = 1.3;
        s.breathPhase = 4.4;
        const juce::Image after = renderPagePart(*shown.page, 1.0f, kFig1Repaint);
        EXPECT_EQ(samePixels(before, after, kFig1Repaint), row.still);
    }
}

TEST(Fig1Motion, PositiveBlinkShutsTheEye)
{
    Shown shown({}, false);
    auto& s = shown.state();
    // Inside the pupil, clear of its highlight and of the lid's line.
    const V pupil = mapped(s.steadyTransform(), { 17.0, -25.0 });
    const int x = juce::roundToInt(44.0 + pupil.x), y = juce::roundToInt(134.0 + pupil.y);
    auto pupilColour = [&](double blink) {
        s.blinkLeft = blink;
        return renderPagePart(*shown.page, 1.0f, kFig1Repaint).getPixelAt(x, y);
    };
    // Zero blink shows the ink pupil; any positive value, even 1e-6, must show rib colour there,
    // so the eye shuts fully rather than partway.
    EXPECT_EQ(pupilColour(0.0), ink::ink);
    EXPECT_EQ(pupilColour(0.11), ink::rib);
    EXPECT_EQ(pupilColour(1e-6), ink::rib);
}

TEST(Fig1Handles, SitOnTheBirdThroughTheSteadyTransform)
{
    Shown shown(with({ { 9, 0.5 }, { 10, 0.4 } }), true);
    auto& s = shown.state();
    // An extra handle the figure does not know, at (7, 8); rendering must move the figure's
    // handles and leave this one alone.
    s.handles.push_back({ "unknown", { 0 }, { 1.0, 0.0 }, 1, "not a handle of the plate", { 7.0, 8.0 } });
    renderPagePart(*shown.page, 1.0f, kFig1Repaint);

    const Geom g = shown.geom();
    const V tb = g.tracheaBase;
    // f and b size the breath handle from airFill and the 0.4 the bird was built with; the 0.5 in
    // the tremor row is the other built value.
    const double f = 0.6 + 0.44 * s.airFill, b = 1.0 + 0.35 * 0.4;
    const struct
    {
        const char* name;
        V bird;
    } rows[] = {
        { "beak", g.upperTip },
        { "gape", g.lowerMid },
        { "pouch", g.pouchGrip },
        { "trachea", tb + 34.0 * UN + 14.0 * U },
        { "size", 78.0 * SIZE_AX },
        { "tremor", tb - 26.0 * U - (34.0 + 9.0 * 0.5) * UN },
        { "breath", tb + 62.0 * U + (58.0 + 33.0 * f * b) * UN },
    };
    // The steady transform turns by minus the head tilt about the trachea base.
    EXPECT_DOUBLE_EQ(s.drawAngle, -s.headTilt);
    EXPECT_DOUBLE_EQ(s.drawPivot.x, tb.x);
    EXPECT_DOUBLE_EQ(s.drawPivot.y, tb.y);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Rows are found by name, so the test does not rest on the order of the handles.
        const auto it = std::find_if(s.handles.begin(), s.handles.end(), [&](const auto& h) { return h.name == row.name; });
        ASSERT_NE(it, s.handles.end());
        const V expected = mapped(s.steadyTransform(), row.bird);
        EXPECT_NEAR(it->pos.x, expected.x, 1e-3);
        EXPECT_NEAR(it->pos.y, expected.y, 1e-3);
    }
    EXPECT_EQ(s.handles.back().pos.x, 7.0); // not one of the figure's: left where it was
    EXPECT_EQ(s.handles.back().pos.y, 8.0);
}

TEST(Fig1Layout, LabelsStayApartInsideTheFrameAndClearOfTheScale)
{
    // The frame is 966 by 716, and the scale box fills its bottom-right corner: 790 + 176 = 966
    // and 664 + 52 = 716.
    const juce::Rectangle<float> frame(0.0f, 0.0f, 966.0f, 716.0f);
    const juce::Rectangle<float> scale(790.0f, 664.0f, 176.0f, 52.0f);
    for (const Specimen& specimen : kSpecimens)
        for (const bool singing : { false, true })
        {
            SCOPED_TRACE(::testing::Message() << specimen.name << (singing ? ", singing" : ", at rest"));
            Shown shown(specimen.anatomy, singing);
            auto& s = shown.state();
            const auto labels = fig1PlacedLabels(shown.geom(), s.steadyTransform());
            // The readings are copied from the state so each note is measured with the text the
            // page would draw for this bird.
            Fig1Readings r;
            r.shown = fenwip::model::anatomy::sanitised(s.current);
            r.ringHz = s.ringHz;
            r.tension = s.tension;
            r.highSide = s.highSide;
            r.singEnv = s.singEnv;
            r.airFill = s.airFill;
            std::vector<juce::Rectangle<float>> boxes;
            for (const auto& label : labels)
            {
                SCOPED_TRACE(label.key);
                EXPECT_GE(label.y, kLabelTop);
                EXPECT_LE(label.y, kLabelBottom);
                const auto box = labelBox(label, fig1Note(label.key, r));
                EXPECT_TRUE(frame.contains(box)) << box.toString().toStdString();
                EXPECT_FALSE(box.intersects(scale)) << box.toString().toStdString();
                // Each box is tested against every earlier one, so every pair is checked once.
                for (const auto& other : boxes)
                    EXPECT_FALSE(box.intersects(other)) << box.toString().toStdString() << " meets " << other.toString().toStdString();
                boxes.push_back(box);
            }
        }
}

TEST(Fig1Layout, LongNeckedBeakLabelStaysJustAboveItsBeak)
{
    // The long neck puts the beak high in the frame: its label goes 96 above
    // the tip, a little under the top line, and no gap lower than that.
    Shown shown(with({ { 1, 72.0 }, { 6, 0.35 } }), false);
    auto& s = shown.state();
    const Geom g = shown.geom();
    const auto labels = fig1PlacedLabels(g, s.steadyTransform());
    const double tipY = mapped(s.steadyTransform(), g.upperTip).y;
    ASSERT_STREQ(labels.front().key, "beak");
    // Holds only if this bird puts the tip less than kLabelGap below the top after the 96 offset;
    // otherwise the clamp below would go untested.
    ASSERT_LT(tipY - 96.0, kLabelTop + kLabelGap);
    // The beak label sits 96 above the tip, but no higher than kLabelTop.
    EXPECT_DOUBLE_EQ(labels.front().y, std::max(kLabelTop, tipY - 96.0));
}

TEST(Fig1Fit, BirdIsCentredInItsBoxAndGrowsWithSize)
{
    FakePlateHost host;
    PlatePage page(host);
    auto& s = page.state();
    // The finch fit is the extent scale of default Params.
    EXPECT_DOUBLE_EQ(s.finchFit, PlatePage::Impl::extent(Params {}).scale);
    for (const Specimen& specimen : kSpecimens)
    {
        SCOPED_TRACE(specimen.name);
        s.current = specimen.anatomy;
        s.settleFit();
        const auto e = PlatePage::Impl::extent(specimen.anatomy);
        // The finch fit is scaled by (size / 2) to the 0.4: size 0.5 gives 0.25^0.4 ≈ 0.574 of it
        // and size 2 the whole; the bird's own extent scale caps the result.
        const double expectedScale = std::min(s.finchFit * std::pow(specimen.anatomy.size / 2.0, 0.4), e.scale);
        EXPECT_NEAR(s.fitScale, expectedScale, 1e-12);
        const double left = s.fitX + s.fitScale * e.min.x, right = left + s.fitScale * e.size.x;
        const double top = s.fitY + s.fitScale * e.min.y, bottom = top + s.fitScale * e.size.y;
        EXPECT_GE(left, kFitBoxX - 1e-9);
        EXPECT_LE(right, kFitBoxX + kFitBoxWidth + 1e-9);
        EXPECT_GE(top, kFitBoxY - 1e-9);
        EXPECT_LE(bottom, kFitBoxY + kFitBoxHeight + 1e-9);
        // Both centres must match the box's to 1e-9, so the bird is centred as well as inside.
        EXPECT_NEAR((left + right) / 2.0, kFitBoxX + kFitBoxWidth / 2.0, 1e-9);
        EXPECT_NEAR((top + bottom) / 2.0, kFitBoxY + kFitBoxHeight / 2.0, 1e-9);
    }
}

TEST(Fig1Fit, HoldsStillUnderAHeldHandleButFollowsTheSizeHandle)
{
    FakePlateHost host;
    PlatePage page(host);
    auto& s = page.state();
    s.settleFit();
    const double finchScale = s.fitScaleTarget;
    auto handleIndex = [&](const char* name) {
        for (size_t i = 0; i < s.handles.size(); ++i)
            if (s.handles[i].name == name)
                return static_cast<int>(i);
        return -1;
    };

    // While the beak handle is held the fit target must not follow the new beak; dragging the size
    // handle must refit, and with no drag and default anatomy the target returns exactly to the
    // finch's.
    s.drag = PlatePage::Impl::Drag { handleIndex("beak") };
    s.current.beak_mm = 18.0;
    s.updateFitTargets();
    EXPECT_EQ(s.fitScaleTarget, finchScale);

    s.drag = PlatePage::Impl::Drag { handleIndex("size") };
    s.current.size = 2.0;
    s.updateFitTargets();
    EXPECT_NE(s.fitScaleTarget, finchScale);

    s.drag.reset();
    s.current = {};
    s.updateFitTargets();
    EXPECT_EQ(s.fitScaleTarget, finchScale);
}

TEST(Fig1Fit, GlidesWithATimeConstantOf016Seconds)
{
    FakePlateHost host;
    PlatePage page(host);
    auto& s = page.state();
    s.updateFitTargets();
    const double from = s.fitX, to = s.fitXTarget;
    // The first update must leave more than 1 unit to glide, or the ratio below would mean
    // nothing.
    ASSERT_GT(std::abs(to - from), 1.0);
    EXPECT_TRUE(s.fitMoving());
    s.followFit(0.16);
    // One step of 0.16 covers 1 − e^-1 ≈ 0.632 of the gap, as an exponential approach with a 0.16
    // s time constant does; 200 more steps of 0.05, 10 s in all, leave it settled.
    EXPECT_NEAR((s.fitX - from) / (to - from), 1.0 - std::exp(-1.0), 1e-12);
    for (int i = 0; i < 200; ++i)
        s.followFit(0.05);
    EXPECT_FALSE(s.fitMoving());
}

// The shots take specimens by their position in kSpecimens, so reordering that list changes which
// birds are written.
TEST(Fig1Snapshots, SpecimensWrittenToTheBuildTree)
{
    // Written to be looked at; checked here only for being written whole.
    const struct
    {
        const char* file;
        Params anatomy;
        bool singing;
    } shots[] = {
        { "fig1_finch_at_rest.png", {}, false },
        { "fig1_finch_singing.png", {}, true },
        { "fig1_giant.png", kSpecimens[2].anatomy, true },
        { "fig1_long_necked.png", kSpecimens[1].anatomy, false },
        { "fig1_size_half.png", kSpecimens[3].anatomy, true },
        { "fig1_everything_largest.png", kSpecimens[8].anatomy, true },
    };
    for (const auto& shot : shots)
    {
        SCOPED_TRACE(shot.file);
        Shown shown(shot.anatomy, shot.singing);
        const juce::File file = kOutput.getChildFile(shot.file);
        ASSERT_TRUE(writePng(renderPage(*shown.page, 1.0f), file));
        const juce::Image back = juce::ImageFileFormat::loadFrom(file);
        // 1600 by 1067 is the whole page at scale 1.
        EXPECT_EQ(back.getWidth(), 1600);
        EXPECT_EQ(back.getHeight(), 1067);
    }
}

TEST(Fig1Scale, BarLengthForTheFittedFinchAtThreeSizes)
{
    // A larger bird is drawn smaller per millimetre, so its bar stands for more.
    const struct
    {
        double size;
        int millimetres;
    } rows[] = { { 0.5, 10 }, { 1.0, 20 }, { 2.0, 20 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.size);
        Shown shown(with({ { 0, row.size } }), false);
        auto& s = shown.state();
        // The page units per millimetre, from the fitted scale, 7 and the size, which
        // scaleMillimetres turns into the bar's length.
        const double unitsPerMm = s.fitScale * 7.0 / row.size;
        EXPECT_EQ(scaleMillimetres(unitsPerMm), row.millimetres);
        // The bar's right-hand tick, drawn on the page at scale 2.
        const juce::Image image = renderPagePart(*shown.page, 2.0f, kFig1Repaint);
        // At scale 2 the bar's row is page y 134 + 686 = 820, pixel 1640, and the scan runs from
        // page x 844 to 1006, pixels 1688 to 2011.
        const int y = juce::roundToInt(2.0 * (134.0 + 686.0));
        int right = -1;
        for (int x = juce::roundToInt(2.0 * 844.0); x < juce::roundToInt(2.0 * 1006.0); ++x) // short of the frame
        {
            const auto c = image.getPixelAt(x, y);
            // A channel sum under 300 counts as ink; the last such pixel from the left is the
            // right-hand tick.
            if (c.getRed() + c.getGreen() + c.getBlue() < 300)
                right = x;
        }
        // The tick must lie within one page unit of 844 plus the bar's millimetres in units.
        EXPECT_NEAR(right / 2.0, 844.0 + row.millimetres * unitsPerMm, 1.0);
    }
}
