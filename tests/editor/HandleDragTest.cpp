// The handles and the tuning slider driven by pointer events as the
// framework delivers them, on the real processor: what each drag writes,
// inside one host gesture, and nothing else.
#include "GestureLog.h"
#include "HandleDrag.h"
#include "PlateFixture.h"
#include "PreparedBirds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace orvane::ui;
using orvane::test::GestureLog;
using orvane::test::NoteLog;
using orvane::test::PlateOnProcessor;
using Kind = GestureLog::Kind;
using fenwip::model::anatomy::field;
using fenwip::model::anatomy::Params;

namespace
{
using Point = juce::Point<float>;
// Where the pointer goes from the grab, given the plate as drawn.
using Motion = std::function<Point(PlateOnProcessor&, Point grab)>;

Point offset(V v)
{
    return { static_cast<float>(v.x), static_cast<float>(v.y) };
}

// Along a Fig. 1 direction so that the travel, in bird units, projects on
// it by exactly `projection` (the plate's directions are not all unit length).
Motion onFig1(V dir, double projection)
{
    return [dir, projection](PlateOnProcessor& f, Point grab) {
        // k makes the travel's projection on dir equal `projection` bird units: dot(k·dir, dir) is
        // projection × fitScale page units. For a dir of length 2 and a projection of 9, the
        // pointer moves 4.5 bird units along it.
        const double k = projection / dot(dir, dir) * f.state().fitScale;
        return grab + offset(k * dir);
    };
}

// On Fig. 2 figure units are page units.
Motion onFig2(V dir, double projection)
{
    // The same rule without the fit, since Fig. 2 figure units are page units.
    return [dir, projection](PlateOnProcessor&, Point grab) { return grab + offset(projection / dot(dir, dir) * dir); };
}

// To `ratio` times the grab's distance from where Fig. 1 draws the centre of the head.
Motion fromHeadCentre(double ratio)
{
    return [ratio](PlateOnProcessor& f, Point grab) {
        // The head centre is the bird's origin mapped through the settled transform and offset by
        // Fig. 1's place on the page. A ratio of 0 lands on it, and a negative ratio crosses to
        // the far side.
        const V origin = PlatePage::Impl::figureOrigin(1);
        const V head = mapped(f.state().steadyTransform(), { 0.0, 0.0 }) + origin;
        const V g { grab.x, grab.y };
        return offset(head + ratio * (g - head));
    };
}

// Both directions are unit length because they share the norm of (94, 112). kLipsDir is
// perpendicular to (-94, 112).
const double kNorm = std::hypot(-94.0, 112.0);
const V kLipsDir { 112.0 / kNorm, 94.0 / kNorm };
const V kTwinDir { 94.0 / kNorm, 112.0 / kNorm };
// The largest pouch's drawn radius at pouch 1, 7 units to the millimetre.
const double kPouchRim = 7000.0 * std::cbrt(3.0 * 6.445965233527704e-7 / (4.0 * 3.14159265358979323846));

// bird holds pairs of parameter index and plain value, applied on top of the finch before the
// drag.
struct DragCase
{
    const char* what;
    const char* handle;
    std::vector<std::pair<int, double>> bird; // changes from the finch
    Motion motion;
    double expected;
};

// Writes every anatomy field, in index order, through its parameter id as a plain value.
void setBird(PlateOnProcessor& f, const Params& p)
{
    for (int k = 0; k < fenwip::model::anatomy::kParamCount; ++k)
        f.setPlain(kIds[static_cast<size_t>(k)], static_cast<float>(field(p, k)));
}
} // namespace

TEST(HandleDrag, EachHandleFollowsItsRuleInOneGesture)
{
    // The twin moves 4.2 units per semitone along kTwinDir (8.4 gives 2), and small results snap
    // to unison. 1.4 gives 0 while 1.5 gives 1.5/4.2, and going back 7.14 from 2 ends at 0.3,
    // which snaps too. Lips take 16 units per 1, buzz 42 straight down, and size follows the
    // distance ratio to the 1.6th power. Limits: beak 18, gape 0.05, pouch 0.3, size 0.5, tremor
    // 0.
    const DragCase cases[] = {
        { "beak one millimetre longer", "beak", {}, onFig1(AX, 9.0), 9.0 },
        { "beak stops at 18", "beak", {}, onFig1(AX, 200.0), 18.0 },
        { "beak ignores travel across it", "beak", {}, onFig1(AY, 40.0), 8.0 },
        { "gape opens", "gape", {}, onFig1(AY, 9.0), 0.7 },
        { "gape stops nearly shut", "gape", {}, onFig1(AY, -100.0), 0.05 },
        { "pouch rim out: twice the volume", "pouch", {}, onFig1(D_SP, 0.83 * kPouchRim * (std::cbrt(2.0) - 1.0)), 2.0 },
        { "pouch rim past the centre: the smallest pouch", "pouch", {}, onFig1(D_SP, -500.0), 0.3 },
        { "windpipe one millimetre longer", "trachea", {}, onFig1(U, 7.0), 34.0 },
        { "windpipe shorter", "trachea", { { 1, 50.0 } }, onFig1(U, -70.0), 40.0 },
        { "size: away from the head", "size", {}, fromHeadCentre(1.2), std::pow(1.2, 1.6) },
        { "size: through the head's centre", "size", { { 0, 1.6 } }, fromHeadCentre(-0.5), 0.5 },
        { "size: onto the head's centre", "size", { { 0, 2.0 } }, fromHeadCentre(0.0), 0.5 },
        { "tremor: outward", "tremor", {}, onFig1(UN, -35.0), 0.5 },
        { "tremor: inward stops at 0", "tremor", {}, onFig1(UN, 35.0), 0.0 },
        { "breath: outward", "breath", {}, onFig1(UN, 35.0), 0.5 },
        { "lips together", "lips", {}, onFig2(kLipsDir, 8.0), 0.5 },
        { "lips apart", "lips", { { 5, 0.5 } }, onFig2(kLipsDir, -24.0), -1.0 },
        { "twin: two semitones", "twin", {}, onFig2(kTwinDir, 8.4), 2.0 },
        { "twin: two semitones below", "twin", {}, onFig2(kTwinDir, -8.4), -2.0 },
        { "twin: a little off unison snaps back", "twin", {}, onFig2(kTwinDir, 1.4), 0.0 },
        { "twin: dragged back near unison", "twin", { { 7, 2.0 } }, onFig2(kTwinDir, -7.14), 0.0 },
        { "twin: just beyond the snap", "twin", {}, onFig2(kTwinDir, 1.5), 1.5 / 4.2 },
        { "buzz: down", "buzz", {}, onFig2({ 0.0, 1.0 }, 21.0), 0.5 },
        { "buzz: sideways does nothing", "buzz", {}, onFig2({ 1.0, 0.0 }, 40.0), 0.0 },
    };
    for (const DragCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlateOnProcessor f;
        // Writes the finch from an empty change list, then the case's own overrides.
        setBird(f, with(std::initializer_list<std::pair<int, double>>()));
        for (const auto& [index, value] : c.bird)
            f.setPlain(kIds[static_cast<size_t>(index)], static_cast<float>(value));
        f.run(0.5); // settled: the fit is where the bird is drawn
        // Painting places the handles, so handleIndex and handlePoint read drawn positions.
        f.paint();
        const int index = f.handleIndex(c.handle);
        ASSERT_GE(index, 0);
        // The handle's first parameter is the one the drag must write; every other one must stay
        // untouched.
        const int param = f.state().handles[static_cast<size_t>(index)].params.front();
        const juce::String id = kIds[static_cast<size_t>(param)];
        const Params before = f.processor.anatomyParams();
        // The log is attached only now, so the setup writes above are not counted.
        GestureLog log(f.processor);

        const Point grab = f.handlePoint(c.handle);
        f.move(grab);
        f.down(grab);
        ASSERT_TRUE(f.state().drag.has_value());
        EXPECT_EQ(f.state().drag->handle, index);
        const Point end = c.motion(f, grab);
        // Two steps, halfway and then the end, so the result cannot come from one jump alone.
        f.dragTo(grab + (end - grab) * 0.5f);
        f.dragTo(end);
        // The drawing follows the pointer before the next tick.
        const auto& range = fenwip::model::anatomy::kParamRanges[param];
        // The tolerance is 2e-5 of the parameter's full range, so it scales with each range's
        // width.
        const double tolerance = 2e-5 * (range.max - range.min);
        EXPECT_NEAR(field(f.state().current, param), c.expected, tolerance);
        f.up(end);

        EXPECT_FALSE(f.state().drag.has_value());
        EXPECT_NEAR(f.plain(id), c.expected, tolerance);
        // An empty report means each begin had its end and every value was written inside a
        // gesture.
        EXPECT_EQ(log.report(), "");
        EXPECT_EQ(log.count(Kind::Begin, id), 1);
        EXPECT_EQ(log.count(Kind::End, id), 1);
        const Params after = f.processor.anatomyParams();
        for (int k = 0; k < fenwip::model::anatomy::kParamCount; ++k)
            if (k != param)
            {
                EXPECT_TRUE(log.values(kIds[static_cast<size_t>(k)]).empty()) << kIds[static_cast<size_t>(k)];
                EXPECT_EQ(field(after, k), field(before, k)) << kIds[static_cast<size_t>(k)];
            }
    }
}

// Holding a drag for half a second moves fitScale by more than 1e-3 only for the size handle. A
// beak drag leaves the fit where it was.
TEST(HandleDrag, OnlyTheSizeHandleLetsFig1Refit)
{
    struct Case
    {
        const char* handle;
        Motion motion;
        bool refits;
    };
    const Case cases[] = {
        { "beak", onFig1(AX, 60.0), false },
        { "size", fromHeadCentre(1.3), true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.handle);
        PlateOnProcessor f;
        f.run(2.0); // the bird glides into its box first
        f.paint();
        const double scale = f.state().fitScale;
        const Point grab = f.handlePoint(c.handle);
        f.down(grab);
        f.dragTo(c.motion(f, grab));
        f.run(0.5); // held all the while
        EXPECT_EQ(std::abs(f.state().fitScale - scale) > 1e-3, c.refits);
        f.up(grab);
    }
}

// A press writes tuning at once from (x - 1046) / 494, clamped to [0, 1]. The final value follows
// the last drag position, so 1169.5 gives 123.5 / 494 = 0.25, and ending past either end clamps.
TEST(TuningSlider, PressAndDragWriteTuningFromThePointersX)
{
    struct Case
    {
        float press, dragTo; // page x; the drag ends where the release is
        double expected;
    };
    const Case cases[] = {
        { 1046.0f, 1046.0f, 0.0 },   { 1540.0f, 1540.0f, 1.0 },  { 1043.0f, 1043.0f, 0.0 },
        { 1293.0f, 1293.0f, 0.5 },   { 1543.5f, 1543.5f, 1.0 },  { 1100.0f, 1700.0f, 1.0 }, // released off the page
        { 1500.0f, -100.0f, 0.0 },   { 1046.0f, 1169.5f, 0.25 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.press) + " to " + std::to_string(c.dragTo));
        PlateOnProcessor f;
        // Starting at 0.7, a value no case expects, so each case must actually write.
        f.setPlain("anat.tuning", 0.7f);
        GestureLog log(f.processor);
        f.down({ c.press, 830.0f });
        EXPECT_TRUE(f.state().sliderDrag);
        EXPECT_NEAR(f.plain("anat.tuning"), juce::jlimit(0.0, 1.0, (c.press - 1046.0) / 494.0), 1e-6);
        f.dragTo({ c.dragTo, 900.0f }); // only x counts
        f.up({ c.dragTo, 900.0f });
        EXPECT_FALSE(f.state().sliderDrag);
        EXPECT_NEAR(f.plain("anat.tuning"), c.expected, 1e-6);
        EXPECT_EQ(log.report(), "");
        EXPECT_EQ(log.count(Kind::Begin, "anat.tuning"), 1);
        EXPECT_EQ(log.count(Kind::End, "anat.tuning"), 1);
    }
}

// The grab area runs from x 1042 up to, but not including, 1544, and from y 818 up to, but not
// including, 844. Between 1042 and 1046 a press still grabs but reads as 0.
TEST(TuningSlider, ItsAreaEndsWhereItsEdgesSay)
{
    struct Case
    {
        Point at;
        bool grabbed;
    };
    const Case cases[] = { { { 1042.0f, 818.0f }, true },  { { 1041.9f, 830.0f }, false }, { { 1544.0f, 830.0f }, false },
                           { { 1300.0f, 843.9f }, true },  { { 1300.0f, 844.0f }, false }, { { 1300.0f, 817.9f }, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.at.toString());
        PlateOnProcessor f;
        GestureLog log(f.processor);
        f.down(c.at);
        EXPECT_EQ(f.state().sliderDrag, c.grabbed);
        f.up(c.at);
        EXPECT_EQ(log.count(Kind::Begin, "anat.tuning"), c.grabbed ? 1 : 0);
        // A press outside the area writes nothing, and the report is empty either way.
        EXPECT_EQ(log.report(), "");
    }
}
