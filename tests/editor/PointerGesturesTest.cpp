// What the host hears from each pointer action on the plate, recorded on the
// real processor: begins and ends alternate per parameter, every value the
// plate writes lies inside a gesture, and a press never leaves one open.
#include "GestureLog.h"
#include "HandleDrag.h"
#include "PlateFixture.h"
#include "PreparedBirds.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using namespace orvane::ui;
using orvane::test::GestureLog;
using orvane::test::NoteLog;
using orvane::test::PlateOnProcessor;
using Kind = GestureLog::Kind;

namespace
{
using Point = juce::Point<float>;

// Index of the button that the scripts press to start a morph. The last script checks that the
// anatomy ends up showing specimens()[kGiant].
constexpr int kGiant = 7;
// A point on the tuning slider. In these scripts a press there begins an anat.tuning gesture.
const Point kSlider { 1200.0f, 830.0f };

// One pointer scenario. act drives the fixture, and check holds optional extra assertions.
// gestures is compared as a whole map with the logged begin counts, so any id that is not named
// must not begin at all.
struct Script
{
    const char* what;
    std::function<void(PlateOnProcessor&)> act;
    std::map<juce::String, int> gestures; // begins (= ends) per id; ids not named: none
    std::function<void(PlateOnProcessor&, const GestureLog&)> check;
};

Point beside(Point p, float dx, float dy)
{
    return p + Point(dx, dy);
}

// Gives every id in kIds one begin, the count a morph produces, and then adds the extras. For
// example, {"anat.beak_mm", 3} expects four beak begins in all.
std::map<juce::String, int> eachAnatomyOnce(std::map<juce::String, int> extra = {})
{
    std::map<juce::String, int> counts;
    for (const char* id : kIds)
        counts[id] = 1;
    for (const auto& [id, n] : extra)
        counts[id] += n;
    return counts;
}

// Index of the first event of a kind for an id, or -1.
int firstEvent(const GestureLog& log, Kind kind, const juce::String& id, size_t from = 0)
{
    for (size_t i = from; i < log.events.size(); ++i)
        if (log.events[i].kind == kind && log.events[i].id == id)
            return static_cast<int>(i);
    return -1;
}
} // namespace

// Each script gets a fresh fixture that is ticked half a second and painted, so the rings have
// positions before the log attaches. Only the pointer actions and what they cause are then
// recorded.
TEST(PointerGestures, EveryActionOpensAndClosesWhatItWrites)
{
    const Script scripts[] = {
        { "click on a handle without moving",
          [](PlateOnProcessor& f) {
              const Point p = f.handlePoint("beak");
              f.down(p);
              f.up(p);
          },
          { { "anat.beak_mm", 1 } },
          [](PlateOnProcessor&, const GestureLog& log) { EXPECT_TRUE(log.values("anat.beak_mm").empty()); } },
        { "drag a handle, released off the page",
          [](PlateOnProcessor& f) {
              const Point p = f.handlePoint("gape");
              f.down(p);
              f.dragTo(beside(p, 0.0f, 40.0f));
              f.dragTo({ 800.0f, 1300.0f });
              f.up({ 800.0f, 1300.0f });
          },
          { { "anat.gape", 1 } },
          [](PlateOnProcessor& f, const GestureLog& log) {
              EXPECT_EQ(log.values("anat.gape").size(), 2u);
              EXPECT_FLOAT_EQ(f.plain("anat.gape"), 0.95f);
          } },
        { "a drag, then a double-click on the handle: the part glides back",
          [](PlateOnProcessor& f) {
              const Point p = f.handlePoint("beak");
              f.down(p);
              f.dragTo(beside(p, 40.0f, 5.0f));
              f.up(beside(p, 40.0f, 5.0f));
              f.run(0.1);
              f.paint();
              f.doubleClick(f.handlePoint("beak"));
              // 0.7 s lets the glide finish, and the check then finds beak_mm back at 8.0.
              f.run(0.7);
          },
          eachAnatomyOnce({ { "anat.beak_mm", 3 } }),
          [](PlateOnProcessor& f, const GestureLog& log) {
              EXPECT_EQ(f.processor.anatomyParams().beak_mm, 8.0);
              // The morph begins a gesture on every id, but values may be written only for
              // beak_mm.
              for (const char* id : kIds)
                  if (juce::String(id) != "anat.beak_mm")
                      EXPECT_TRUE(log.values(id).empty()) << id;
          } },
        { "double-click away from the handles does nothing",
          [](PlateOnProcessor& f) { f.doubleClick({ 600.0f, 120.0f }); },
          {},
          [](PlateOnProcessor& f, const GestureLog&) { EXPECT_FALSE(f.state().morph.has_value()); } },
        { "a handle grabbed during a morph: the morph ends its eleven first",
          [](PlateOnProcessor& f) {
              f.press(kGiant);
              f.run(0.2);
              const Point p = f.handlePoint("tremor");
              f.down(p);
              f.dragTo(beside(p, -30.0f, -20.0f));
              f.run(0.7); // no morph left to write under the pointer
              f.up(p);
          },
          eachAnatomyOnce({ { "anat.tremor", 1 } }),
          [](PlateOnProcessor& f, const GestureLog& log) {
              EXPECT_FALSE(f.state().morph.has_value());
              EXPECT_LT(f.processor.anatomyParams().size, 1.9); // left where the morph was
              const int morphEnds = firstEvent(log, Kind::End, "anat.tremor");
              // The search starts at the morph's tremor end, so it finds the handle's begin and
              // not an earlier one.
              const int handleBegins = firstEvent(log, Kind::Begin, "anat.tremor", static_cast<size_t>(morphEnds));
              EXPECT_GT(handleBegins, morphEnds);
              // Every id's first end comes before the handle's begin, meaning the morph closes all
              // its gestures before the drag opens one.
              for (const char* id : kIds)
                  EXPECT_LT(firstEvent(log, Kind::End, id), handleBegins) << id;
          } },
        { "the slider pressed during a morph takes tuning over",
          [](PlateOnProcessor& f) {
              f.press(1); // Long-necked: tuning glides to 0.35
              f.run(0.1);
              f.down({ 1540.0f, 830.0f });
              f.run(0.7); // held past the morph's end
              f.up({ 1540.0f, 830.0f });
              f.run(0.2);
          },
          eachAnatomyOnce({ { "anat.tuning", 1 } }),
          [](PlateOnProcessor& f, const GestureLog& log) {
              EXPECT_FALSE(f.state().morph.has_value());
              EXPECT_FLOAT_EQ(f.plain("anat.tuning"), 1.0f);
              EXPECT_EQ(log.values("anat.tuning").back(), 1.0f);
          } },
        { "a lost release: the next press ends the held handle first",
          [](PlateOnProcessor& f) {
              const Point p = f.handlePoint("breath");
              f.down(p);
              f.dragTo(beside(p, 20.0f, 10.0f));
              f.down(kSlider); // the release never came
              f.up(kSlider);
          },
          { { "anat.breath", 1 }, { "anat.tuning", 1 } },
          [](PlateOnProcessor& f, const GestureLog& log) {
              EXPECT_FALSE(f.state().drag.has_value());
              EXPECT_LT(firstEvent(log, Kind::End, "anat.breath"), firstEvent(log, Kind::Begin, "anat.tuning"));
          } },
        { "a lost release on the slider, then the same handle twice",
          [](PlateOnProcessor& f) {
              const Point p = f.handlePoint("buzz");
              f.down(kSlider);
              f.down(p);
              f.down(p);
              f.up(p);
          },
          { { "anat.tuning", 1 }, { "anat.buzz", 2 } },
          [](PlateOnProcessor& f, const GestureLog&) { EXPECT_FALSE(f.state().sliderDrag); } },
        { "a specimen pressed while the slider is held",
          [](PlateOnProcessor& f) {
              f.down(kSlider);
              f.press(kGiant);
              f.run(0.7);
          },
          eachAnatomyOnce({ { "anat.tuning", 1 } }),
          [](PlateOnProcessor& f, const GestureLog&) {
              EXPECT_TRUE(showsSpecimen(f.processor.anatomyParams(), specimens()[kGiant].params));
          } },
    };
    for (const Script& s : scripts)
    {
        SCOPED_TRACE(s.what);
        PlateOnProcessor f;
        f.run(0.5);
        f.paint();
        GestureLog log(f.processor);
        s.act(f);
        EXPECT_EQ(log.report(), "");
        std::map<juce::String, int> begins;
        for (const auto& e : log.events)
            if (e.kind == Kind::Begin)
                ++begins[e.id];
        // The whole map is compared, so a stray begin on any id fails the script as surely as a
        // missing one.
        EXPECT_EQ(begins, s.gestures);
        if (s.check)
            s.check(f, log);
    }
}

// The rings sit at x 400 and 412, 12 units apart. At dx 6 the pointer is 6 from each, a tie that
// goes to the later handle, the pouch at index 2. At dx -10 it is 10 from the beak but 22 from the
// pouch, beyond the reach of about 19 units shown by the hover test.
TEST(PointerGestures, OverlappingRingsGiveTheNearestHandleATieTheLater)
{
    // The pouch's ring 12 units right of the beak's: both reach the pointer
    // anywhere between them.
    struct Case
    {
        const char* what;
        float dx; // from the beak's ring towards the pouch's
        int handle;
        const char* id;
    };
    const Case cases[] = {
        { "on the beak's ring", 0.0f, 0, "anat.beak_mm" },
        { "nearer the beak's", 5.0f, 0, "anat.beak_mm" },
        { "half-way: the later", 6.0f, 2, "anat.pouch" },
        { "nearer the pouch's", 7.0f, 2, "anat.pouch" },
        { "beyond the pouch's", 20.0f, 2, "anat.pouch" },
        { "left of the beak's, the pouch's out of reach", -10.0f, 0, "anat.beak_mm" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlateOnProcessor f;
        // Both parts are set away from the finch's values (8.0 and 1.0, as the morph targets below
        // show), so a double-click that puts a part back changes its target and can be told apart.
        f.setPlain("anat.beak_mm", 5.0f);
        f.setPlain("anat.pouch", 2.0f);
        f.run(0.1);
        auto& s = f.state();
        s.handles[0].pos = { 400.0, 300.0 }; // whole units: the half-way point is a true tie
        s.handles[2].pos = { 412.0, 300.0 };
        const Point at = f.handlePoint("beak") + Point(c.dx, 0.0f);
        f.move(at);
        EXPECT_EQ(s.hoverHandle, c.handle);
        EXPECT_EQ(s.statusText(), s.handles[static_cast<size_t>(c.handle)].help);
        GestureLog log(f.processor);
        f.down(at);
        f.up(at);
        // A still click begins exactly one gesture, and only on the chosen handle's id.
        EXPECT_EQ(log.count(Kind::Begin, c.id), 1);
        f.doubleClick(at);
        ASSERT_TRUE(s.morph.has_value());
        // Only the chosen handle's part is sent back to the finch. The other part's target stays
        // where it was set.
        const bool beakBack = s.morph->to.beak_mm == 8.0, pouchBack = s.morph->to.pouch == 1.0;
        EXPECT_EQ(beakBack, c.handle == 0);
        EXPECT_EQ(pouchBack, c.handle == 2);
    }
}

TEST(PointerGestures, TheShortestBeakIsGrabbedByItsOwnRing)
{
    // At 3.5 mm the gape's ring lies within reach of the beak's.
    PlateOnProcessor f;
    f.setPlain("anat.beak_mm", 3.5f);
    f.run(0.5);
    f.paint();
    auto& s = f.state();
    const Point beak = f.handlePoint("beak"), gape = f.handlePoint("gape");
    // The test only means something if the two rings really are within grabbing distance of each
    // other.
    ASSERT_LT(beak.getDistanceFrom(gape), kHandleHitRadius);
    const struct
    {
        const char* what;
        Point at;
        int handle;
        const char* id;
    } cases[] = {
        { "on the beak's ring", beak, 0, "anat.beak_mm" },
        { "a little off it, away from the gape's", beak + (beak - gape) * 0.2f, 0, "anat.beak_mm" },
        { "on the gape's ring", gape, 1, "anat.gape" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        f.move(c.at);
        EXPECT_EQ(s.hoverHandle, c.handle);
        GestureLog log(f.processor);
        f.down(c.at);
        ASSERT_TRUE(s.drag.has_value());
        EXPECT_EQ(s.drag->handle, c.handle);
        f.up(c.at);
        EXPECT_EQ(log.count(Kind::Begin, c.id), 1);
    }
    // A double-click on the beak's ring puts the beak back, not the gape.
    f.doubleClick(beak);
    ASSERT_TRUE(s.morph.has_value());
    EXPECT_EQ(s.morph->to.beak_mm, 8.0);
    // The gape's target equals its current value, so the morph leaves the gape where it was.
    EXPECT_EQ(s.morph->to.gape, s.current.gape);
    f.run(0.7);
    EXPECT_EQ(f.processor.anatomyParams().beak_mm, 8.0);
}

// Each case starts fresh, drags buzz 42 units down (which moves its ring 30), then ticks and
// paints so the ring is drawn in its new place. A press near the old spot must find bare plate,
// while a press on the ring's new spot grabs it.
TEST(PointerGestures, WhereADraggedRingWasIsBarePlateAfterTheRelease)
{
    // The buzz ring moves 30 units down as the pointer drags it 42.
    const struct
    {
        const char* what;
        Point offset; // of the press from where the ring was before the drag
        bool grabs;
    } cases[] = {
        { "where the ring was", { 0.0f, 0.0f }, false },
        { "above where it was", { 0.0f, -15.0f }, false },
        { "beside where it was", { 15.0f, 0.0f }, false },
        { "on the ring where it is now", { 0.0f, 30.0f }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlateOnProcessor f;
        f.run(0.1);
        f.paint();
        auto& s = f.state();
        const Point before = f.handlePoint("buzz");
        f.move(before);
        f.down(before);
        f.dragTo(before + Point(0.0f, 42.0f));
        f.up(before + Point(0.0f, 42.0f));
        f.run(0.1);
        f.paint();
        ASSERT_NEAR(f.handlePoint("buzz").y, before.y + 30.0f, 1e-3);

        const Point at = before + c.offset;
        f.move(at);
        f.down(at);
        EXPECT_EQ(s.drag.has_value(), c.grabs);
        // Index 9 is buzz, the last handle. When nothing is grabbed, nothing is hovered either.
        EXPECT_EQ(s.hoverHandle, c.grabs ? 9 : -1);
        f.up(at);
    }
}

// Subtracting (1030, 134) from the button's centre puts the buzz ring's drawn point on the sing
// button. Both hovers are recorded, but the status, the cursor and the press belong to the handle:
// no note plays and singLeft stays 0.
TEST(PointerGestures, AHandleOnAButtonWinsTheHoverAndThePress)
{
    PlateOnProcessor f;
    NoteLog notes(f.processor.getKeyboardState());
    auto& s = f.state();
    const auto sing = s.buttons[orvane::test::kSing].rect.getCentre();
    s.handles[9].pos = { sing.x - 1030.0, sing.y - 134.0 }; // buzz, on Fig. 2's frame
    f.move(sing);
    EXPECT_EQ(s.hoverHandle, 9);
    EXPECT_EQ(s.hoverButton, orvane::test::kSing);
    EXPECT_EQ(s.statusText(), s.handles[9].help);
    EXPECT_TRUE(f.page.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::DraggingHandCursor));
    f.down(sing);
    f.up(sing);
    EXPECT_TRUE(notes.notes.empty());
    EXPECT_EQ(s.singLeft, 0.0);
}

TEST(PointerGestures, HoverShowsHelpAndCursorForWhatIsUnderThePointer)
{
    PlateOnProcessor f;
    f.run(0.1);
    f.paint();
    auto& s = f.state();
    struct Case
    {
        const char* what;
        Point at;
        int handle, button;
        juce::String status;
        juce::MouseCursor::StandardCursorType cursor;
    };
    // Reach is about 19 units. A point 18.95 right of the beak's ring still hovers it, while one
    // 19.05 below does not.
    const Point beak = f.handlePoint("beak");
    const Case cases[] = {
        { "on the beak's ring", beak, 0, -1, s.handles[0].help, juce::MouseCursor::DraggingHandCursor },
        { "at the ring's reach", beak + Point(18.95f, 0.0f), 0, -1, s.handles[0].help,
          juce::MouseCursor::DraggingHandCursor },
        { "beyond it", beak + Point(0.0f, 19.05f), -1, -1, kDefaultStatus, juce::MouseCursor::NormalCursor },
        { "the slider", kSlider, -1, -1,
          "A singing bird swells and shrinks its throat so that it always rings with the note. Slide left to hold the "
          "throat still: the note then passes over a fixed hill, as in a human vowel.",
          juce::MouseCursor::LeftRightResizeCursor },
        { "a button", s.buttons[3].rect.getCentre(), -1, 3, s.buttons[3].tip, juce::MouseCursor::PointingHandCursor },
        { "the plain plate", { 1300.0f, 700.0f }, -1, -1, kDefaultStatus, juce::MouseCursor::NormalCursor },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        f.move(c.at);
        EXPECT_EQ(s.hoverHandle, c.handle);
        EXPECT_EQ(s.hoverButton, c.button);
        EXPECT_EQ(s.statusText(), c.status);
        EXPECT_TRUE(f.page.getMouseCursor() == juce::MouseCursor(c.cursor));
    }
    // Each help ends with the double-click note; the texts stay as they are.
    for (const auto& h : s.handles)
        EXPECT_TRUE(h.help.endsWith(".  (Double-click: as in the finch.)")) << h.name;
    EXPECT_EQ(s.handles[3].help, "The windpipe: drag the orvane along the neck to lengthen or shorten it. Its echoes "
                                 "then favour other notes.  (Double-click: as in the finch.)");
    EXPECT_EQ(s.buttons[orvane::test::kSing].tip, "Let the bird sing a few seconds by itself (the note D5, held 4 s).");
    f.move(beak);
    // Leaving the page clears the hover even though the pointer last rested on the beak's ring.
    f.page.mouseExit(orvane::test::pointerAt(f.page, { -5.0f, 500.0f }));
    EXPECT_EQ(s.hoverHandle, -1);
    EXPECT_EQ(s.statusText(), kDefaultStatus);
}

// The ring is hovered from 12 units off, then moves 25 down. At spot + 5 the pointer is 17 from
// where the ring was and about 30 from where it is, and it stays hovered. At 25 up it is about 28
// from the old place and about 51 from the new, so the hover drops. Back at spot it is about 28
// from the ring as it now is, with the old place no longer kept, so the ring is not hovered.
TEST(PointerGestures, AHoveredRingThatGlidesAwayStaysHoveredWherePointedAt)
{
    PlateOnProcessor f;
    auto& s = f.state();
    s.handles[1].pos = { 100.0, 600.0 }; // the gape's ring, clear of the others
    const Point spot = f.handlePoint("gape") + Point(12.0f, 0.0f); // near the ring's edge
    f.move(spot);
    ASSERT_EQ(s.hoverHandle, 1);
    s.handles[1].pos.y += 25.0; // the beak opens under the resting pointer
    struct Step
    {
        const char* what;
        Point at;
        int hovered;
    };
    const Step steps[] = {
        { "a little further out, still where the ring was", spot + Point(5.0f, 0.0f), 1 },
        { "back", spot, 1 },
        { "away from where it was and from where it is", spot + Point(0.0f, -25.0f), -1 },
        { "back where it was: no longer hovered, it is not there", spot, -1 },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        f.move(step.at);
        EXPECT_EQ(s.hoverHandle, step.hovered);
    }
    // Hovered 10 units off, the ring moves another 30 down before the press. The press still grabs
    // the hovered ring even though it is no longer under the pointer.
    const Point again = f.handlePoint("gape") + Point(10.0f, 0.0f);
    f.move(again);
    s.handles[1].pos.y += 30.0; // gone on again before the press
    f.down(again);
    ASSERT_TRUE(s.drag.has_value());
    EXPECT_EQ(s.drag->handle, 1);
    f.up(again);
}

// The gape is moved away from 0.5, and then its ring moves 30 units away from the resting pointer.
// The double-click still sends the gape back to 0.5, so it acts on the ring that was hovered.
TEST(PointerGestures, ADoubleClickFindsAHoveredRingThatGlidedAway)
{
    PlateOnProcessor f;
    f.setPlain("anat.gape", 0.8f);
    f.run(0.1);
    auto& s = f.state();
    ASSERT_EQ(s.current.gape, 0.8f);
    s.handles[1].pos = { 100.0, 600.0 }; // the gape's ring, clear of the others
    const Point spot = f.handlePoint("gape") + Point(10.0f, 0.0f);
    f.move(spot);
    ASSERT_EQ(s.hoverHandle, 1);
    s.handles[1].pos.y += 30.0; // the beak opens under the resting pointer
    f.doubleClick(spot);
    ASSERT_TRUE(s.morph.has_value());
    EXPECT_EQ(s.morph->to.gape, 0.5);
}
