/*
 * Forwards each PlateHost query straight to the owning processor: its anatomy values, its plate
 * feed, its keyboard state, and its parameters, which are looked up by ID in its parameter tree.
 */
#include "ProcessorPlateHost.h"

#include "PluginProcessor.h"

namespace orvane::ui
{

fenwip::model::anatomy::Params ProcessorPlateHost::anatomyParams() const
{
    return owner.anatomyParams();
}

const PlateFeed& ProcessorPlateHost::plateFeed() const
{
    return owner.getPlateFeed();
}

juce::MidiKeyboardState& ProcessorPlateHost::keyboardState()
{
    return owner.getKeyboardState();
}

juce::RangedAudioParameter* ProcessorPlateHost::parameter(const juce::String& id)
{
    return owner.getParameterTree().getParameter(id);
}

} // namespace orvane::ui
