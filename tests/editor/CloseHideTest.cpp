// Closing or hiding the editor lets go of everything the plate started: a
// running morph writes its target and ends its gestures, a held handle or
// slider ends its gesture, Sing and held keys send their note-offs. Otherwise the host keeps the parameters touched and
// the bird keeps singing with no editor to stop it.
#include "GestureLog.h"
#include "OnScreenEditor.h"
#include "PlateFixture.h"
#include "PreparedBirds.h"

#include <gtest/gtest.h>

using namespace orvane::ui;
using orvane::test::GestureLog;
using orvane::test::OnScreenEditor;
using orvane::test::pointerAt;
using orvane::test::pumpUntil;

namespace
{
// The five things the plate can leave going when the editor goes away; each is set up by its own
// branch of the test's first switch.
enum class Running
{
    Morph,
    HandleHeld,
    SliderHeld,
    Sing,
    HeldKey
};

// The three ways the editor goes away, chosen by the test's second switch; only Close skips the
// later checks on the page and the reshowing.
enum class Ending
{
    Close,
    HideWindow,
    HideEditor
};

struct Case
{
    Running running;
    Ending ending;
};

// Builds the name from each enumerator's position, so both arrays must follow the enums' order: {
// Sing, HideWindow } gives "SingOnHideWindow".
std::string nameOf(const Case& c)
{
    const char* running[] = { "Morph", "HandleHeld", "SliderHeld", "Sing", "HeldKey" };
    const char* ending[] = { "Close", "HideWindow", "HideEditor" };
    return std::string(running[static_cast<int>(c.running)]) + "On" + ending[static_cast<int>(c.ending)];
}

// GoogleTest calls PrintTo to show a parameter in failure messages; without it a Case would print
// as raw bytes.
[[maybe_unused]] void PrintTo(const Case& c, std::ostream* out)
{
    *out << nameOf(c);
}

// Index into specimens() used as the morph target; the morph checks at the end expect that
// specimen's parameters and a size of 2.0.
constexpr int kGiant = 7;
constexpr int kHeldNote = 61; // a black key: C#4
} // namespace

class CloseOrHide : public ::testing::TestWithParam<Case>
{
};

TEST_P(CloseOrHide, LetsGoOfWhatThePlateStarted)
{
    ASSERT_TRUE(orvane::test::hasDisplay()) << "needs a display: run under xvfb-run, as scripts/test.sh does";
    const Case c = GetParam();
    OnScreenEditor screen;
    PlatePage& page = screen.editor->page();
    // Nothing is started until the page animates, so every case begins from a running page.
    ASSERT_TRUE(pumpUntil([&] { return page.animating(); })) << "the page never started";
    // Made once the page is animating, so the log holds only what this case's gesture and the
    // ending produce.
    GestureLog log(screen.processor);
    auto& keyboard = screen.processor.getKeyboardState();

    switch (c.running)
    {
        case Running::Morph:
            page.mouseDown(pointerAt(page, page.state().buttons[kGiant].rect.getCentre()));
            // The predicate never holds, so this runs the whole limit of 60 and leaves the morph
            // partway when the editor goes away.
            pumpUntil([] { return false; }, 60); // a few ticks of the real timer
            ASSERT_TRUE(page.state().morph.has_value());
            break;
        case Running::HandleHeld:
        {
            auto& s = page.state();
            // A handle still at x 0 has not been placed, and a press before then would miss it.
            ASSERT_TRUE(pumpUntil([&] { return s.handles[0].pos.x != 0.0; })) << "the handles were never drawn";
            const V beak = s.handleOnPage(0);
            const juce::Point<float> at { static_cast<float>(beak.x), static_cast<float>(beak.y) };
            page.mouseDown(pointerAt(page, at));
            // Dragging by (30, 4) moves the beak handle; the logged beak values show that a
            // gesture began, which the ending must then close.
            page.mouseDrag(pointerAt(page, at + juce::Point<float>(30.0f, 4.0f)));
            ASSERT_TRUE(s.drag.has_value());
            ASSERT_FALSE(log.values("anat.beak_mm").empty());
            break;
        }
        case Running::SliderHeld:
            page.mouseDown(pointerAt(page, { 1100.0f, 830.0f }));
            ASSERT_TRUE(page.state().sliderDrag);
            break;
        case Running::Sing:
            page.mouseDown(pointerAt(page, page.state().buttons[orvane::test::kSing].rect.getCentre()));
            // Channel 1 note 74 is the note this case expects Sing to hold.
            ASSERT_TRUE(keyboard.isNoteOn(1, 74));
            break;
        case Running::HeldKey:
        {
            auto& keys = page.state().keys;
            keys.mouseDown(pointerAt(keys, keys.getRectangleForKey(kHeldNote).getCentre()));
            ASSERT_TRUE(keyboard.isNoteOn(1, kHeldNote));
            break;
        }
    }

    switch (c.ending)
    {
        case Ending::Close: screen.close(); break;
        case Ending::HideWindow: screen.window.setVisible(false); break;
        case Ending::HideEditor: screen.editor->setVisible(false); break;
    }

    // All 128 notes on channel 1 must be off, whichever case ran.
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE(keyboard.isNoteOn(1, note)) << "note " << note << " still held";
    // Each fault the log found in the gesture sequence is reported as its own failure.
    for (const auto& fault : log.faults())
        ADD_FAILURE() << fault;
    if (c.running == Running::Morph)
    {
        // The morph must land on its target when the editor goes, not stop where it was.
        EXPECT_TRUE(showsSpecimen(screen.processor.anatomyParams(), specimens()[kGiant].params));
        EXPECT_EQ(screen.processor.anatomyParams().size, 2.0);
        // Each id in kIds must end exactly once, neither left open nor ended twice.
        for (const char* id : kIds)
            EXPECT_EQ(log.count(GestureLog::Kind::End, id), 1) << id;
    }
    if (c.running == Running::HandleHeld)
        EXPECT_EQ(log.count(GestureLog::Kind::End, "anat.beak_mm"), 1);
    if (c.running == Running::SliderHeld)
        EXPECT_EQ(log.count(GestureLog::Kind::End, "anat.tuning"), 1);
    // Only the hidden cases look at the page again: morph, drag and slider drag must be cleared
    // and animation stopped, and showing both window and editor must restart it at an interval of
    // 16.
    if (c.ending != Ending::Close)
    {
        EXPECT_FALSE(page.animating());
        EXPECT_FALSE(page.state().morph.has_value());
        EXPECT_FALSE(page.state().drag.has_value());
        EXPECT_FALSE(page.state().sliderDrag);
        // Shown again, it starts afresh.
        screen.window.setVisible(true);
        screen.editor->setVisible(true);
        EXPECT_TRUE(page.animating());
        EXPECT_EQ(page.animationInterval(), 16);
    }
}

// All fifteen pairings of five Running values and three Endings, each named through nameOf, as in
// "HeldKeyOnHideEditor".
INSTANTIATE_TEST_SUITE_P(
    EveryCase, CloseOrHide,
    ::testing::Values(Case { Running::Morph, Ending::Close }, Case { Running::Morph, Ending::HideWindow },
                      Case { Running::Morph, Ending::HideEditor }, Case { Running::HandleHeld, Ending::Close },
                      Case { Running::HandleHeld, Ending::HideWindow }, Case { Running::HandleHeld, Ending::HideEditor },
                      Case { Running::SliderHeld, Ending::Close }, Case { Running::SliderHeld, Ending::HideWindow },
                      Case { Running::SliderHeld, Ending::HideEditor }, Case { Running::Sing, Ending::Close },
                      Case { Running::Sing, Ending::HideWindow }, Case { Running::Sing, Ending::HideEditor },
                      Case { Running::HeldKey, Ending::Close }, Case { Running::HeldKey, Ending::HideWindow },
                      Case { Running::HeldKey, Ending::HideEditor }),
    [](const ::testing::TestParamInfo<Case>& info) { return nameOf(info.param); });
