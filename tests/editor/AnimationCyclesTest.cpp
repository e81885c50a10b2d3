// The animation's phases kept within one cycle each: the drawing looks the
// same one cycle on, and after a day of song it still moves smoothly.
#include "AnimatedPlate.h"
#include "AnimationCycles.h"
#include "FakePlateHost.h"
#include "Figure2Geometry.h"
#include "PlateState.h"
#include "Snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace orvane::ui;
using orvane::test::AnimatedPlate;
using orvane::test::FakePlateHost;

namespace
{
// Pixels of the two figures whose channels differ by more than a rounding step.
int differingPixels(const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    for (const auto& region : { kFig1Repaint, kFig2Repaint })
        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
            {
                const juce::Colour p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
                const int most = std::max({ std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                            std::abs(p.getBlue() - q.getBlue()) });
                differing += most > 2 ? 1 : 0;

            }
    return differing;
}
} // namespace

TEST(AnimationCycles, WrapByWholeCycles)
{
    const struct
    {
        double phase, cycle, expected;
    } rows[] = {
        { 0.0, 840.0, 0.0 },          { 839.5, 840.0, 839.5 }, { 840.0, 840.0, 0.0 },
        { 843.25, 840.0, 3.25 },      { -13.0, 840.0, 827.0 }, { -1693.0, 840.0, 827.0 },
        { 1.0e7 + 0.5, 840.0, 640.5 }, { 7.0, kTwoPi, 7.0 - kTwoPi },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.phase);
        const double wrapped = wrapPhase(row.phase, row.cycle);
        EXPECT_NEAR(wrapped, row.expected, 1e-9);
        EXPECT_GE(wrapped, 0.0);
        EXPECT_LT(wrapped, row.cycle);
    }
    EXPECT_EQ(wrapPhase(2.75, kTwoPi), 2.75); // within the cycle: untouched
}

TEST(AnimationCycles, TheFiguresLookTheSameOneCycleOn)
{
    FakePlateHost host;
    host.anatomy.twin_st = 5.0; // the right lips flutter at 1.5 times the phase
    host.anatomy.buzz = 0.6;    // the membranes ripple at 2.3 times it
    PlatePage page(host);
    poseSinging(page, 4400.0, 0.3);
    auto& s = page.state();
    s.settleFit();
    s.gasp = 0.5; // Fig. 1's air streams show
    const double flutter = 2.1, air = 3.7;
    s.flutterPhase = flutter;
    s.airFlowPhase = air;
    const juce::Image before = renderPage(page, 1.0f);

    // A dash piece that ends within rounding of a corner of its path may
    // gain or lose a dot: a handful of pixels, where a phase that is not a
    // whole cycle on moves hundreds.
    constexpr int kRoundingPixels = 12;
    const struct
    {
        const char* what;
        double flutterOn, airOn;
        bool same;
    } cases[] = {
        { "one cycle of both", kFlutterCycle, kAirFlowCycle, true },
        { "two cycles of the flutter", 2.0 * kFlutterCycle, 0.0, true },
        { "one turn of the flutter: its 1.31 times do not come round", kTwoPi, 0.0, false },
        { "Fig. 2's dash period of the air: Fig. 1's dashes move", 0.0, 12.0 / 1.3, false },
        { "Fig. 1's dash period of the air: Fig. 2's dashes move", 0.0, 10.5, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        s.flutterPhase = flutter + c.flutterOn;
        s.airFlowPhase = air + c.airOn;
        const int differing = differingPixels(before, renderPage(page, 1.0f));
        if (c.same)
            EXPECT_LE(differing, kRoundingPixels);
        else
            EXPECT_GT(differing, 20 * kRoundingPixels);
    }
}

TEST(AnimationCycles, AfterADayOfSongThePhasesStillMoveSmoothly)
{
    AnimatedPlate p;
    p.host.anatomy.tremor = 0.5;
    auto& s = p.state();
    p.step(0.016);
    for (int hour = 0; hour < 24; ++hour)
    {
        p.host.sing(4000.0f, 0.3f, 256);
        s.animate(3600.0);
    }
    const struct
    {
        const char* name;
        double phase, cycle;
    } phases[] = { { "flutter", s.flutterPhase, kFlutterCycle },
                   { "tremor", s.tremorPhase, kTremorCycle },
                   { "breath", s.breathPhase, kBreathCycle },
                   { "air", s.airFlowPhase, kAirFlowCycle } };
    for (const auto& phase : phases)
    {
        SCOPED_TRACE(phase.name);
        EXPECT_GE(phase.phase, 0.0);
        EXPECT_LT(phase.phase, phase.cycle);
    }
    // Tick by tick the dashes move on by what the air's speed gives, as the
    // drawing receives the phase: in single precision.
    for (int tick = 0; tick < 40; ++tick)
    {
        SCOPED_TRACE(tick);
        p.host.sing(4000.0f, 0.3f, 256);
        const auto before = static_cast<float>(s.airFlowPhase);
        p.step(1.0 / 60.0);
        const double expected = (30.0 + 160.0 * s.loudness) / 60.0;
        const double moved = wrapPhase(static_cast<double>(static_cast<float>(s.airFlowPhase)) - before, kAirFlowCycle);
        EXPECT_NEAR(moved, expected, 1e-3);
    }
}
