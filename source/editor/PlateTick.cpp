// The page's tick as it stands: the step from the clock, the anatomy switch,
// the morph, the anatomy on show, the Sing countdown, and the repaints of
// what those change. The full animation grows here and keeps this order.

#include "AnatomyParameters.h"
#include "PlateState.h"

#include <algorithm>

namespace orvane::ui
{
namespace
{
// The controls, the status line and Fig. 3 change only with what this key holds.
juce::String stateKeyOf(const PlatePage::Impl& s)
{
    juce::String key = s.statusText() + "|" + juce::String(s.hoverButton) + "|" + (s.singLeft > 0.0 ? "1" : "0")
                       + "|" + (s.anatomyOn ? "1" : "0");
    for (int i = 0; i < fenwip::model::anatomy::kParamCount; ++i)
        key << "|" << juce::String(fenwip::model::anatomy::field(s.current, i), 4);
    return key;
}

const juce::Rectangle<int> kControlsRepaint { 1029, 679, 528, 334 };
const juce::Rectangle<int> kStatusRepaint { 39, 1016, 1522, 28 };
const juce::Rectangle<int> kFig3Repaint { 1029, 445, 528, 224 };
const juce::Rectangle<int> kFig4Repaint { 43, 861, 968, 86 };
} // namespace

void PlatePage::Impl::tick()
{
    const double now = millisecondCounter();
    // A stalled message thread slows the plate down rather than making it jump.
    const double dt = std::clamp((now - lastTick) / 1000.0, 0.001, 0.05);
    clock += dt;

    const auto* on = processor.parameter(kAnatomyOnId);
    anatomyOn = on == nullptr || on->getValue() >= 0.5f;
    morphStep(dt);
    current = fenwip::model::anatomy::sanitised(processor.anatomyParams());
    countSingDown(dt);

    updateFitTargets();
    if (fitMoving())
        page.repaint(kFig1Region.getSmallestIntegerContainer().expanded(1));
    followFit(dt);
    if (takeNewFeedEntry().has_value())
        page.repaint(kFig4Repaint);

    lastTick = now;
    ++ticks;

    if (juce::String key = stateKeyOf(*this); key != stateKey)
    {
        stateKey = std::move(key);
        page.repaint(kControlsRepaint);
        page.repaint(kStatusRepaint);
        page.repaint(kFig3Repaint);
    }
}

} // namespace orvane::ui
