// The plate's animation tick on an injected clock: the time constants as
// they show in the state after one step, the capped step, the state key,
// the tick's own rate and the regions it repaints.
#include "AnimatedPlate.h"
#include "AnimationCycles.h"
#include "PreparedBirds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

using namespace orvane::ui;
using orvane::test::AnimatedPlate;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// The share of the way to its target a value covers in dt with time constant tau.
double share(double dt, double tau)
{
    // The gap to the target shrinks by exp(-dt/tau) in one step, so when dt equals tau the share
    // is 1 - 1/e ≈ 0.632. That is why rows whose step length equals their stated time constant
    // expect share(1.0, 1.0).
    return 1.0 - std::exp(-dt / tau);
}

// Feeds one host entry of the given pitch and amplitude, always with the same third argument, so
// the next step sees it as the newest feed value.
void sing(AnimatedPlate& p, float hz, float amp)
{
    p.host.sing(hz, amp, 256);
}

// One row of the single-step table. It holds a label for SCOPED_TRACE, a setup run after the
// warm-up tick, the step length, an accessor for the one state field under test, and the value
// expected within 1e-9.
struct StepCase
{
    const char* what;
    std::function<void(AnimatedPlate&)> setUp; // on a plate that has ticked once at rest
    double dt;
    std::function<double(const PlatePage::Impl&)> value;
    double expected;
};
} // namespace

TEST(PlateAnimation, TimeConstantsShowInTheStateAfterOneStep)
{
    // Each row makes one step of dt from a known state, and the expected value is worked out by
    // hand. The 0.012 s rise and the 0.03 s envelope use dt equal to tau. Flutter runs at 7 +
    // 5·0.12 = 7.6 Hz, so its phase is 2π·0.05·7.6. Air at rest moves 30·0.05 = 1.5 units. A blink
    // that falls due inside the step sets the full 0.11 s.
    const StepCase cases[] = {
        { "amplitude rises with 0.012 s",
          [](AnimatedPlate& p) { sing(p, 3000.0f, 0.5f); }, 0.012,
          [](const PlatePage::Impl& s) { return s.ampSmooth; }, 0.5 * share(1.0, 1.0) },
        { "amplitude falls with 0.07 s; a silent entry counts at once",
          [](AnimatedPlate& p) {
              // ampSmooth starts at 0.5 and the silent entry pulls it toward 0, so after 0.05 s
              // with tau 0.07 it reads 0.5·exp(-0.05/0.07) ≈ 0.245.
              p.state().ampSmooth = 0.5;
              sing(p, 0.0f, 0.0f);
          },
          0.05, [](const PlatePage::Impl& s) { return s.ampSmooth; }, 0.5 * std::exp(-0.05 / 0.07) },
        { "the last amplitude holds 0.12 s without new entries...",
          [](AnimatedPlate& p) {
              // The age 0.06 plus the 0.05 s step is 0.11, still inside the 0.12 s hold, so
              // feedAmp keeps 0.3.
              p.state().feedAmp = 0.3f;
              p.state().feedAge = 0.06;
          },
          0.05, [](const PlatePage::Impl& s) { return s.feedAmp; }, 0.3f },
        { "...then reads 0",
          [](AnimatedPlate& p) {
              // The age 0.1 plus the 0.03 s step is 0.13, past the 0.12 s hold, so feedAmp drops
              // to 0.
              p.state().feedAmp = 0.3f;
              p.state().feedAge = 0.1;
          },
          0.03, [](const PlatePage::Impl& s) { return s.feedAmp; }, 0.0 },
        { "the singing envelope opens with 0.03 s while posing",
          [](AnimatedPlate& p) { p.state().hoverHandle = 0; }, 0.03,
          [](const PlatePage::Impl& s) { return s.singEnv; }, share(1.0, 1.0) },
        { "posing rings at 3685 Hz",
          [](AnimatedPlate& p) {
              // Posing on handle 4 is expected to ring at 3685 Hz even with size 2.0.
              p.host.anatomy.size = 2.0;
              p.state().hoverHandle = 4;
          },
          0.016, [](const PlatePage::Impl& s) { return s.ringHz; }, 3685.0 },
        { "the ring follows the last voiced note times the size",
          [](AnimatedPlate& p) {
              // 4000 Hz times size 1.5 gives the expected 6000 Hz.
              p.host.anatomy.size = 1.5;
              sing(p, 4000.0f, 0.2f);
          },
          0.016, [](const PlatePage::Impl& s) { return s.ringHz; }, 6000.0 },
        { "...up to 20 kHz",
          [](AnimatedPlate& p) {
              // 15000 Hz times size 2.0 would be 30000 Hz, so the 20 kHz cap is what sets the
              // result.
              p.host.anatomy.size = 2.0;
              sing(p, 15000.0f, 0.2f);
          },
          0.016, [](const PlatePage::Impl& s) { return s.ringHz; }, 20000.0 },
        { "at rest the tension relaxes to 0.12 with 0.028 s",
          [](AnimatedPlate& p) { p.state().tension = 0.5; }, 0.028,
          [](const PlatePage::Impl& s) { return s.tension; }, 0.5 - 0.38 * share(1.0, 1.0) },
        { "recent song fades with 0.22 s",
          [](AnimatedPlate& p) {
              // Two seconds of silence puts the bird well past its song, so recentSong decays
              // freely to exp(-0.05/0.22) ≈ 0.797.
              p.state().recentSong = 1.0;
              p.state().silence = 2.0;
          },
          0.05, [](const PlatePage::Impl& s) { return s.recentSong; }, std::exp(-0.05 / 0.22) },
        { "a gasp in a short gap comes with 0.035 s",
          [](AnimatedPlate& p) {
              // A 0.1 s gap with half-full sacs brings on the gasp. The step equals its 0.035 s
              // constant, so gasp reaches 1 - 1/e.
              p.state().silence = 0.1;
              p.state().airFill = 0.5;
          },
          0.035, [](const PlatePage::Impl& s) { return s.gasp; }, share(1.0, 1.0) },
        { "...and fills the air sacs with 0.11 s",
          [](AnimatedPlate& p) {
              // The same gasp drives airFill from 0.5 toward 1 with 0.11 s: 0.5 + 0.5·share(0.035,
              // 0.11) ≈ 0.637.
              p.state().silence = 0.1;
              p.state().airFill = 0.5;
          },
          0.035, [](const PlatePage::Impl& s) { return s.airFill; }, 0.5 + 0.5 * share(0.035, 0.11) },
        { "no gasp once the sacs are nearly full",
          [](AnimatedPlate& p) {
              // At 0.95 the sacs count as nearly full, so the same short gap brings no gasp.
              p.state().silence = 0.1;
              p.state().airFill = 0.95;
          },
          0.035, [](const PlatePage::Impl& s) { return s.gasp; }, 0.0 },
        { "singing empties the air sacs, faster when loud",
          [](AnimatedPlate& p) {
              // With the smoothed amplitude at 0.2 the drain is 0.42·(1.7·0.2 + 0.35) = 0.42·0.69
              // ≈ 0.29 per second. Over 0.05 s that takes about 0.0145 off 1.0.
              p.state().airFill = 1.0;
              p.state().ampSmooth = 0.2;
              sing(p, 3000.0f, 0.2f);
          },
          0.05, [](const PlatePage::Impl& s) { return s.airFill; }, 1.0 - 0.42 * 0.05 * (1.7 * 0.2f + 0.35) },
        { "...but never below 0.2",
          [](AnimatedPlate& p) {
              // The same drain from 0.2001 would end near 0.1856, so the 0.2 floor is what sets
              // the result.
              p.state().ampSmooth = 0.2;
              p.state().airFill = 0.2001;
              sing(p, 3000.0f, 0.2f);
          },
          0.05, [](const PlatePage::Impl& s) { return s.airFill; }, 0.2 },
        { "quiet breathing follows 0.86 + 0.13 sin(phase) with 0.2 s",
          [](AnimatedPlate& p) {
              // The phase starts one step's advance (2π·1.15 Hz·0.05 s) short of π/2. After the
              // step sin is 1, the target is 0.99, and airFill closes share(0.05, 0.2) of the 0.13
              // gap.
              p.state().airFill = 0.86;
              p.state().breathPhase = kPi / 2.0 - 2.0 * kPi * 1.15 * 0.05;
          },
          0.05, [](const PlatePage::Impl& s) { return s.airFill; }, 0.86 + 0.13 * share(0.05, 0.2) },
        { "the head rises after song with 0.12 s",
          [](AnimatedPlate& p) {
              // Just after song, with 0.1 s of silence, the tilt heads for 7 with tau 0.12,
              // starting from the 0 the loop set.
              p.state().recentSong = 1.0;
              p.state().silence = 0.1;
          },
          0.05, [](const PlatePage::Impl& s) { return s.headTilt; }, 7.0 * share(0.05, 0.12) },
        { "posing leaves the head where it is",
          [](AnimatedPlate& p) { p.state().hoverHandle = 1; }, 0.05,
          [](const PlatePage::Impl& s) { return s.headTilt; }, 0.0 },
        { "the lips flutter at 7 + 5 x tension Hz",
          [](AnimatedPlate& p) { p.state().tension = 0.12; }, 0.05,
          [](const PlatePage::Impl& s) { return s.flutterPhase; }, 2.0 * kPi * 0.05 * 7.6 },
        { "the tremor shakes the drawing by up to 0.22 x tremor",
          [](AnimatedPlate& p) {
              // The phase is placed so that 14 Hz over 0.05 s lands it on π/2, the peak of the
              // shake, at full tremor.
              p.host.anatomy.tremor = 1.0;
              p.state().tremorPhase = kPi / 2.0 - 2.0 * kPi * 0.05 * 14.0;
          },
          0.05, [](const PlatePage::Impl& s) { return s.wobble; }, 0.25 * 0.22 },
        { "the drawn air runs on at 30 units a second at rest",
          [](AnimatedPlate&) {}, 0.05, [](const PlatePage::Impl& s) { return s.airFlowPhase; }, 1.5 },
        { "...and back in at 260 during a gasp",
          [](AnimatedPlate& p) {
              // During the gasp the air runs backward: 260·0.05 = 13 units below 0. It is wrapped
              // into the cycle, so it reads kAirFlowCycle - 13.
              p.state().silence = 0.1;
              p.state().airFill = 0.5;
          },
          0.05, [](const PlatePage::Impl& s) { return s.airFlowPhase; }, kAirFlowCycle - 13.0 }, // kept within its cycle
        { "a blink shuts the eye for 0.11 s",
          [](AnimatedPlate& p) { p.state().nextBlink = 0.01; }, 0.05,
          [](const PlatePage::Impl& s) { return s.blinkLeft; }, 0.11 },
        { "Fig. 1's fit follows its target with 0.16 s",
          [](AnimatedPlate& p) { p.state().fitScale = p.state().fitScaleTarget - 0.1; }, 0.05,
          [](const PlatePage::Impl& s) { return s.fitScaleTarget - s.fitScale; }, 0.1 * std::exp(-0.05 / 0.16) },
    };
    for (const StepCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimatedPlate p;
        p.step(0.001); // the fit's targets and the feed count are taken
        auto& s = p.state();
        // The phases and tilt are zeroed after the warm-up tick so each row's expected value
        // counts from 0, not from what that tick left behind.
        s.flutterPhase = s.airFlowPhase = 0.0;
        s.headTilt = 0.0;
        c.setUp(p);
        p.step(c.dt);
        // A tight 1e-9 tolerance: a changed time constant, rate or cap shows up here even when the
        // motion looks the same.
        EXPECT_NEAR(c.value(s), c.expected, 1e-9);
    }
}

TEST(PlateAnimation, AStalledThreadAdvancesOneCappedStep)
{
    AnimatedPlate p;
    // One second of normal ticks gives a running state to compare against.
    p.run(1.0);
    auto& s = p.state();
    const double clock = s.clock, breath = s.breathPhase, nextBlink = s.nextBlink;
    const int ticks = s.ticks;
    // A 5 s gap is clamped to a single 0.05 s step. Clock, breath phase (2π·1.15·0.05) and the
    // blink countdown each move by exactly that much, and ticks by one.
    p.step(5.0);
    EXPECT_DOUBLE_EQ(s.clock, clock + 0.05);
    EXPECT_DOUBLE_EQ(s.breathPhase, breath + 2.0 * kPi * 1.15 * 0.05);
    EXPECT_DOUBLE_EQ(s.nextBlink, nextBlink - 0.05);
    EXPECT_EQ(s.ticks, ticks + 1);
    p.step(0.0); // two ticks at once still count a millisecond
    EXPECT_DOUBLE_EQ(s.clock, clock + 0.051);
}

TEST(PlateAnimation, TheDefaultBirdAtRestHasItsStateKey)
{
    AnimatedPlate p;
    // The key is compared as one whole string: the default status, then pipe-separated fields with
    // four decimals for the reals. A change in any field's value or format breaks the match.
    p.run(0.1);
    EXPECT_EQ(p.state().stateKey, kDefaultStatus
                                      + "|-1|0|1|1.0000|33.0000|1.0000|8.0000|0.5000|0.0000|1.0000|0.0000|0.0000|0.0000|"
                                        "0.0000");
}

TEST(PlateAnimation, BlinksComeEvery1Point8To5Point8SecondsAndRepeatWithTheSeed)
{
    // Records the clock time wherever blinkLeft rises, which marks a blink's start, over 1500
    // steps of 0.02 s, that is 30 s.
    auto blinkTimes = [](juce::int64 seed) {
        AnimatedPlate p;
        p.state().blinkRandom.setSeed(seed);
        std::vector<double> starts;
        for (int i = 0; i < 1500; ++i)
        {
            const double before = p.state().blinkLeft;
            p.step(0.02);
            if (p.state().blinkLeft > before)
                starts.push_back(p.state().clock);
        }
        return starts;
    };
    // The same seed twice must give identical times, and a different seed must give different
    // ones.
    const std::vector<double> a = blinkTimes(7), b = blinkTimes(7), c = blinkTimes(8);
    ASSERT_GE(a.size(), 5u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NEAR(a[0], 2.5, 0.02); // the first blink
    for (size_t i = 1; i < a.size(); ++i)
    {
        // Starts are only seen at step ends, so the upper bound on the gap allows one extra 0.02 s
        // step.
        EXPECT_GE(a[i] - a[i - 1], 1.8);
        EXPECT_LE(a[i] - a[i - 1], 5.8 + 0.02);
    }
}

TEST(PlateAnimation, RunsAt60HzWhileAnythingMovesAndAt10HzAtRest)
{
    // One row: an action on a settled plate, the seconds of ticks after it, and the expected
    // animationInterval in milliseconds, where 100 means 10 Hz and 16 means about 60 Hz.
    struct Case
    {
        const char* what;
        std::function<void(AnimatedPlate&)> act; // on a plate settled at rest
        double after;                            // seconds of ticks at 60 Hz
        int interval;
    };
    // Rows come in pairs where a short wait shows the fast rate while something still moves, and a
    // longer one shows the plate back at rest. Examples are singing at 0.016 s against 4 s after
    // the song, and a pose just begun against one held for 1 s.
    const Case cases[] = {
        { "at rest", [](AnimatedPlate&) {}, 0.1, 100 },
        { "singing", [](AnimatedPlate& p) { p.host.sing(3000.0f, 0.2f, 256, 30); }, 0.016, 16 },
        { "a while after the song, the head still sinking", [](AnimatedPlate& p) { p.host.sing(3000.0f, 0.2f, 256); },
          1.5, 16 },
        { "long after the song", [](AnimatedPlate& p) { p.host.sing(3000.0f, 0.2f, 256); }, 4.0, 100 },
        { "the pointer comes to rest on a ring: the bird takes up its pose",
          [](AnimatedPlate& p) { p.state().hoverHandle = 1; }, 0.016, 16 },
        { "the pointer resting on a ring once the pose is reached",
          [](AnimatedPlate& p) { p.state().hoverHandle = 1; }, 1.0, 100 },
        { "a handle held", [](AnimatedPlate& p) { p.state().drag = PlatePage::Impl::Drag { 4 }; }, 3.0, 16 },
        { "the slider held", [](AnimatedPlate& p) { p.state().sliderDrag = true; }, 3.0, 16 },
        { "Sing", [](AnimatedPlate& p) { p.state().pressSing(); }, 3.0, 16 },
        { "Sing done", [](AnimatedPlate& p) { p.state().pressSing(); }, 5.0, 100 },
        { "a morph", [](AnimatedPlate& p) { p.state().morphTo(with({ { 0, 2.0 } })); }, 0.3, 16 },
        { "the bird grows into its box", [](AnimatedPlate& p) { p.host.anatomy.size = 1.8; }, 0.3, 16 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimatedPlate p;
        // Three seconds settle the plate, so each row starts from the 100 ms rest interval, which
        // is then asserted.
        p.run(3.0);
        ASSERT_EQ(p.page.animationInterval(), 100);
        c.act(p);
        p.run(c.after);
        EXPECT_EQ(p.page.animationInterval(), c.interval);
    }
}

TEST(PlateAnimation, RepaintsOnlyTheRegionsThatCanHaveChanged)
{
    using R = juce::Rectangle<int>;
    // The page rectangles of the four figures, the control panel and the status line, at scale 1.
    const R fig1 { 43, 133, 968, 718 }, fig2 { 1029, 133, 528, 302 }, fig3 { 1029, 445, 528, 224 },
        fig4 { 43, 861, 968, 86 }, controls { 1029, 679, 528, 334 }, status { 39, 1016, 1522, 28 };
    // juce::Rectangle has no ordering, so the set is ordered by string form. Equal rectangles give
    // equal strings.
    auto less = [](const R& a, const R& b) { return a.toString() < b.toString(); };
    using Regions = std::set<R, decltype(less)>;
    struct Case
    {
        const char* what;
        std::function<void(AnimatedPlate&)> act; // on a plate settled at rest, then one tick
        Regions expected;
    };
    // ticks is set to 6 or 7 to choose which side of the every-fourth-tick repaint the next step
    // lands on; only 7 adds Fig. 2.
    const Case cases[] = {
        { "at rest", [](AnimatedPlate& p) { p.state().ticks = 6; }, Regions({ fig1 }, less) },
        { "at rest, every fourth tick", [](AnimatedPlate& p) { p.state().ticks = 7; }, Regions({ fig1, fig2 }, less) },
        { "singing", [](AnimatedPlate& p) { p.host.sing(3000.0f, 0.2f, 256); }, Regions({ fig1, fig2, fig3, fig4 }, less) },
        { "5 s after the song the trace still runs",
          [](AnimatedPlate& p) {
              p.state().ticks = 6;
              // The last voiced entry is placed 5.4 s back, so the song is over but Fig. 4's trace
              // still has to scroll.
              p.state().lastVoicedAt = p.state().clock - 5.4;
          },
          Regions({ fig1, fig4 }, less) },
        { "a button's tip comes up", [](AnimatedPlate& p) {
              p.state().ticks = 6;
              // Moving the pointer onto button 3's centre is what brings its tip up, repainting
              // the panel and status line as well as Fig. 3.
              p.state().pointerMoved(p.state().buttons[3].rect.getCentre());
          },
          Regions({ fig1, fig3, controls, status }, less) },
        { "the anatomy changed", [](AnimatedPlate& p) {
              // An anatomy change with ticks at 6 expects the same regions as the button tip.
              p.host.anatomy.lips = 0.5;
              p.state().ticks = 6;
          },
          Regions({ fig1, fig3, controls, status }, less) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimatedPlate p;
        // Six seconds settle the plate before the repaint hook is attached.
        p.run(6.0, 0.05);
        ASSERT_EQ(p.page.animationInterval(), 100);
        Regions seen(less);
        // The hook is set after settling, so only repaints from the act and the one 0.1 s step are
        // collected.
        p.state().onRepaint = [&seen](R r) { seen.insert(r); };
        c.act(p);
        p.step(0.1);
        // On a mismatch the lambda lists every rectangle seen, so the failure message shows what
        // was repainted.
        EXPECT_TRUE(seen == c.expected) << [&] {
            juce::String all;
            for (const auto& r : seen)
                all << r.toString() << "; ";
            return all;
        }();
    }
}

TEST(PlateAnimation, APressGrabsTheRingHoveredInSilence)
{
    struct Bird
    {
        const char* name;
        fenwip::model::anatomy::Params values;
    };
    // Each handle is tried on two specimens, so the pose and grab are checked for differently
    // shaped birds.
    const Bird birds[] = { { "the finch", specimens()[0].params }, { "long-necked", specimens()[1].params } };
    for (const Bird& bird : birds)
        for (const char* handle : { "beak", "gape", "pouch", "trachea", "size", "tremor", "breath" })
        {
            SCOPED_TRACE(std::string(bird.name) + ", " + handle);
            AnimatedPlate p;
            p.host.anatomy = bird.values;
            p.run(2.0); // settled in its box
            // Rendering lays the page out, so handleOnPage gives the ring where the settled bird
            // stands.
            renderPage(p.page, 1.0f);
            auto& s = p.state();
            int index = 0;
            // Finds the handle's index by its name.
            while (s.handles[static_cast<size_t>(index)].name != handle)
                ++index;
            const V ring = s.handleOnPage(index);
            const juce::Point<float> at { static_cast<float>(ring.x), static_cast<float>(ring.y) };
            p.page.mouseMove(orvane::test::pointerAt(p.page, at));
            ASSERT_EQ(s.hoverHandle, index);
            // Gape and pouch are taken right after the hover, before the pose has had time to move
            // them.
            const double gape = s.shownGape, pouch = s.pouchLogVolume;

            // Half a second of pose is enough to open the beak and swell the pouch by more than
            // 0.1 each.
            p.run(0.5);
            renderPage(p.page, 1.0f); // the rings are where the bird now stands
            EXPECT_EQ(s.hoverHandle, index);
            EXPECT_GT(s.shownGape, gape + 0.1) << "the beak opens";
            EXPECT_GT(s.pouchLogVolume, pouch + 0.1) << "the pouch swells";
            EXPECT_NEAR(s.headTilt, 0.0, 1e-9) << "the head stays";
            // The press comes at the first hover point. The drag must still take the hovered
            // ring's index after the bird has moved.
            p.page.mouseDown(orvane::test::pointerAt(p.page, at));
            ASSERT_TRUE(s.drag.has_value());
            EXPECT_EQ(s.drag->handle, index);
            p.page.mouseUp(orvane::test::pointerAt(p.page, at));
        }
}

TEST(PlateAnimation, AFeedEntryThatIsNotANumberCountsAsSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        float hz, amp;
    };
    const Case cases[] = { { "amplitude not a number", 3000.0f, nan },
                           { "infinite amplitude", 3000.0f, inf },
                           { "frequency not a number", nan, 0.3f },
                           { "infinite frequency", inf, 0.3f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimatedPlate p;
        // Five voiced entries at 4000 Hz first give lastVoicedHz a known value for the bad entry
        // to leave alone.
        p.host.sing(4000.0f, 0.2f, 256, 5);
        p.run(0.1);
        p.host.sing(c.hz, c.amp, 256);
        p.step(0.016);
        auto& s = p.state();
        // The bad entry counts as silence: the fed amplitude is 0 and the last voiced pitch stays
        // 4000 Hz.
        EXPECT_EQ(s.feedAmp, 0.0f);
        EXPECT_EQ(s.lastVoicedHz, 4000.0);
        // After more time and twenty good entries, every smoothed value must still be finite. That
        // shows the bad entry never got into a filter.
        p.run(0.3);
        for (int i = 0; i < 20; ++i) // the song goes on
        {
            p.host.sing(3000.0f, 0.2f, 256);
            p.step(0.016);
        }
        for (const double v : { s.ampSmooth, s.loudness, s.singEnv, s.shownGape, s.pouchLogVolume, s.tension,
                                s.highSide, s.airFill, s.headTilt, s.ringHz, s.flutterPhase, s.airFlowPhase })
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_GT(s.loudness, 0.3);
        EXPECT_EQ(s.ringHz, 3000.0);
    }
}
