// The page's pointer handling of its buttons, and the keyboard focus that
// every press on the plate hands back to the engraved keys.
#include "OnScreenEditor.h"
#include "PlateFixture.h"

#include <gtest/gtest.h>

using namespace orvane::ui;
using orvane::test::PlateOnProcessor;
using orvane::test::pointerAt;

// The cases imply that button 0 starts exactly at (1046, 880) and ends before x = 1166.5. Points
// on no button give hoverButton -1, the default status and the normal cursor. Button 10 is the one
// whose tip describes singing by itself.
TEST(PlatePointer, HoveringAButtonShowsItsTipUntilThePointerLeaves)
{
    PlateOnProcessor f;
    auto& s = f.state();
    struct Case
    {
        juce::Point<float> at;
        int button;
        juce::String status;
        juce::MouseCursor::StandardCursorType cursor;
    };
    const Case cases[] = {
        { { 1100.0f, 890.0f }, 0, "The house finch whose songs were recorded: the sound of today, untouched.",
          juce::MouseCursor::PointingHandCursor },
        { { 1046.0f, 880.0f }, 0, s.buttons[0].tip, juce::MouseCursor::PointingHandCursor }, // top-left corner is in
        { { 1166.5f, 890.0f }, -1, kDefaultStatus, juce::MouseCursor::NormalCursor },         // right edge is out
        { { 1400.0f, 970.0f }, 10, "Let the bird sing a few seconds by itself (the note D5, held 4 s).",
          juce::MouseCursor::PointingHandCursor },
        { { 500.0f, 500.0f }, -1, kDefaultStatus, juce::MouseCursor::NormalCursor },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.at.toString());
        f.page.mouseMove(pointerAt(f.page, c.at));
        EXPECT_EQ(s.hoverButton, c.button);
        EXPECT_EQ(s.statusText(), c.status);
        EXPECT_TRUE(f.page.getMouseCursor() == juce::MouseCursor(c.cursor));
    }
    // The pointer rests on button 10 first, so the exit below is what has to clear both the hover
    // and its tip.
    f.page.mouseMove(pointerAt(f.page, { 1400.0f, 970.0f }));
    f.page.mouseExit(pointerAt(f.page, { 1700.0f, 970.0f }));
    EXPECT_EQ(s.hoverButton, -1);
    EXPECT_EQ(s.statusText(), kDefaultStatus);
}

// Needs a real display, because keyboard focus only exists for a component on screen. The loop
// waits until the keys hold focus at start, then hands focus to the window before each press. That
// way only the press can give the focus back, whether it lands on bare plate or on button 9's
// centre.
TEST(PlatePointer, APressAnywhereOnThePlateGivesTheKeysTheFocus)
{
    ASSERT_TRUE(orvane::test::hasDisplay());
    orvane::test::OnScreenEditor screen;
    PlatePage& page = screen.editor->page();
    auto& keys = page.state().keys;
    ASSERT_TRUE(orvane::test::pumpUntil([&] { return keys.hasKeyboardFocus(false); }));
    for (const juce::Point<float> at : { juce::Point<float>(500.0f, 500.0f), page.state().buttons[9].rect.getCentre() })
    {
        SCOPED_TRACE(at.toString());
        screen.window.setWantsKeyboardFocus(true);
        screen.window.grabKeyboardFocus();
        ASSERT_FALSE(keys.hasKeyboardFocus(false));
        page.mouseDown(pointerAt(page, at));
        page.mouseUp(pointerAt(page, at));
        EXPECT_TRUE(keys.hasKeyboardFocus(false));
    }
}
