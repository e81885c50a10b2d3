// The page's tick: the step from the clock, the anatomy switch, the morph,
// the anatomy on show, the Sing countdown, the animation, Fig. 1's fit, the
// tick's own rate, and the repaints of what can have changed.

#include "AnatomyParameters.h"
#include "PlateState.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui
{
namespace
{
// A stalled message thread slows the plate down rather than making it jump.
constexpr double kShortestStep = 0.001, kLongestStep = 0.05;
constexpr int kMovingHz = 60, kRestingHz = 10;
// Fig. 4's trace runs on this long after the last voiced entry.
constexpr double kTraceRunsOn = 5.5;

// The controls, the status line and Fig. 3 change only with what this key holds.
juce::String stateKeyOf(const PlatePage::Impl& s)
{
    juce::String key = s.statusText() + "|" + juce::String(s.hoverButton) + "|" + (s.singLeft > 0.0 ? "1" : "0")
                       + "|" + (s.anatomyOn ? "1" : "0");
    for (int i = 0; i < fenwip::model::anatomy::kParamCount; ++i)
        key << "|" << juce::String(fenwip::model::anatomy::field(s.current, i), 4);
    return key;
}
} // namespace

void PlatePage::Impl::tick()
{
    const double now = millisecondCounter();
    const double dt = std::clamp((now - lastTick) / 1000.0, kShortestStep, kLongestStep);
    clock += dt;

    const auto* on = processor.parameter(kAnatomyOnId);
    anatomyOn = on == nullptr || on->getValue() >= 0.5f;
    morphStep(dt);
    current = fenwip::model::anatomy::sanitised(processor.anatomyParams());
    countSingDown(dt);
    animate(dt);
    updateFitTargets();
    followFit(dt);

    lastTick = now;
    const bool moves = moving();
    setRate(moves ? kMovingHz : kRestingHz);
    ++ticks;
    repaintChanged(moves);
}

bool PlatePage::Impl::moving() const
{
    return loudness > 0.003 || ampSmooth > 0.001 || drag.has_value() || sliderDrag || morph.has_value()
           || poseGliding || singLeft > 0.0 || gasp > 0.02 || fitMoving() || std::abs(headTilt) > 0.05;
}

void PlatePage::Impl::setRate(int hz)
{
    if (page.getTimerInterval() != 1000 / hz)
        page.startTimerHz(hz);
}

void PlatePage::Impl::invalidate(juce::Rectangle<int> area)
{
    const auto clipped = area.getIntersection(page.getLocalBounds());
    page.repaint(clipped);
    if (onRepaint)
        onRepaint(clipped);
}

void PlatePage::Impl::repaintFigure(RestingFrames& frames, const std::optional<RestingFrames::Look>& look,
                                    juce::Rectangle<int> region)
{
    if (!look.has_value())
    {
        frames.leave();
        invalidate(region);
        return;
    }
    if (const auto changed = frames.show(*look))
    {
        for (const auto& area : *changed)
            invalidate(area);
    }
    else
        invalidate(region);
}

void PlatePage::Impl::repaintChanged(bool moves)
{
    if (moves)
    {
        repaintFigure(fig1Frames, std::nullopt, kFig1Repaint);
        repaintFigure(fig2Frames, std::nullopt, kFig2Repaint);
        invalidate(kFig3Repaint);
    }
    else
    {
        repaintFigure(fig1Frames, fig1RestingLook(), kFig1Repaint);
        if (ticks % 4 == 0)
            repaintFigure(fig2Frames, fig2RestingLook(), kFig2Repaint);
    }
    if (clock - lastVoicedAt < kTraceRunsOn)
        invalidate(kFig4Repaint);
    if (juce::String key = stateKeyOf(*this); key != stateKey)
    {
        stateKey = std::move(key);
        invalidate(kControlsRepaint);
        invalidate(kStatusRepaint);
        invalidate(kFig3Repaint);
    }
}

} // namespace orvane::ui
