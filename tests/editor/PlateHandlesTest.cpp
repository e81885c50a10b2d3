// The ten handles as records, and their rings as drawn.
#include "FakePlateHost.h"
#include "PlateState.h"

#include <gtest/gtest.h>

using namespace orvane::ui;
using orvane::test::FakePlateHost;

// Checks the handle table against one expected row per handle, in order: each handle drives
// exactly one parameter, named through kIds, and has a figure, a drag direction and a help text.
// Each help starts with the row's phrase and ends with the double-click note, and every position
// is still zero because nothing has been painted.
TEST(PlateHandles, TenRecordsEachDrivingOneParameter)
{
    FakePlateHost host;
    PlatePage page(host);
    const auto& handles = page.state().handles;
    // k is the length of the vector (-94, 112). That makes the lips and twin directions below unit
    // vectors built from the same two numbers swapped: (112/k, 94/k) and (94/k, 112/k).
    const double k = std::hypot(-94.0, 112.0);
    const struct
    {
        const char* name;
        const char* id;
        int figure;
        V dir;
        const char* helpStart;
    } rows[] = {
        { "beak", "anat.beak_mm", 1, AX, "The beak: drag its tip" },
        { "gape", "anat.gape", 1, AY, "How far the beak opens" },
        { "pouch", "anat.pouch", 1, D_SP, "The throat pouch: drag its rim" },
        { "trachea", "anat.trachea_mm", 1, U, "The windpipe: drag the orvane" },
        { "size", "anat.size", 1, SIZE_AX, "The size of the bird" },
        { "tremor", "anat.tremor", 1, { -UN.x, -UN.y }, "The orvaneal muscles" },
        { "breath", "anat.breath", 1, UN, "The bellows" },
        { "lips", "anat.lips", 2, { 112.0 / k, 94.0 / k }, "The lips of the orvane" },
        { "twin", "anat.twin_st", 2, { 94.0 / k, 112.0 / k }, "The other side of the orvane" },
        { "buzz", "anat.buzz", 2, { 0.0, 1.0 }, "The inner membranes" },
    };
    // Asserted rather than expected, so the loop below never reads past the end of rows when the
    // counts differ.
    ASSERT_EQ(handles.size(), std::size(rows));
    for (size_t i = 0; i < handles.size(); ++i)
    {
        const auto& h = handles[i];
        const auto& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(h.name, row.name);
        ASSERT_EQ(h.params.size(), 1u);
        EXPECT_STREQ(kIds[static_cast<size_t>(h.params[0])], row.id);
        EXPECT_EQ(h.figure, row.figure);
        EXPECT_DOUBLE_EQ(h.dir.x, row.dir.x);
        EXPECT_DOUBLE_EQ(h.dir.y, row.dir.y);
        EXPECT_TRUE(h.help.startsWith(row.helpStart));
        EXPECT_TRUE(h.help.endsWith(".  (Double-click: as in the finch.)"));
        EXPECT_EQ(h.pos.x, 0.0); // until a figure draws it
    }
}

TEST(PlateHandles, RingsAreLitWhenHoveredOrHeldAndDrawnOnlyOnTheirFigure)
{
    FakePlateHost host;
    PlatePage page(host);
    auto& s = page.state();
    s.handles[0].pos = { 100.0, 100.0 }; // beak, Fig. 1
    s.handles[1].pos = { 200.0, 100.0 }; // gape, Fig. 1
    s.handles[7].pos = { 300.0, 100.0 }; // lips, Fig. 2
    // Paints only one figure's handles into a cleared 800×400 image at scale 2, so page point (x,
    // y) lands on pixel (2x, 2y). It samples 4 units right of and below the ring's centre, and a
    // pixel left transparent means nothing was drawn there.
    auto faceAt = [&](V pos, int figure) {
        juce::Image image(juce::Image::ARGB, 800, 400, true);
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(2.0f));
            s.paintHandles(g, figure);
        }
        // Inside the disc, off the arrow whichever way it points.
        return image.getPixelAt(juce::roundToInt(2.0 * (pos.x + 4.0)), juce::roundToInt(2.0 * (pos.y + 4.0)));
    };
    const struct
    {
        const char* what;
        int hovered;
        int held;
        juce::Colour beak, gape;
    } rows[] = {
        { "nothing", -1, -1, ink::paperHi, ink::paperHi },
        { "beak hovered", 0, -1, ink::ochre, ink::paperHi },
        { "gape held", -1, 1, ink::paperHi, ink::ochre },
        { "beak hovered, gape held", 0, 1, ink::ochre, ink::ochre },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // hoverHandle is an index, with -1 for none. A held handle is a Drag on that index, and
        // drag is reset first so that a hold from the previous row does not carry into this one.
        s.hoverHandle = row.hovered;
        s.drag.reset();
        if (row.held >= 0)
            s.drag = PlatePage::Impl::Drag { row.held };
        EXPECT_EQ(faceAt(s.handles[0].pos, 1), row.beak);
        EXPECT_EQ(faceAt(s.handles[1].pos, 1), row.gape);
    }
    // Alpha 0 is the cleared image showing through: the lips ring at handles[7] was skipped while
    // Fig. 1 was painted.
    EXPECT_EQ(faceAt(s.handles[7].pos, 1).getAlpha(), 0); // a Fig. 2 handle is not drawn with Fig. 1
    EXPECT_EQ(faceAt(s.handles[7].pos, 2), ink::paperHi);
}
