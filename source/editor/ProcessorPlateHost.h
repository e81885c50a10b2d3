/*
 * Adapts the processor to the PlateHost interface the plate reads through, so the plate can also
 * run against other hosts. It holds only a reference, so the processor must outlive it.
 */
#pragma once

#include "PlateHost.h"

class OrvaneAudioProcessor;

namespace orvane::ui
{

// The plate's view of the real processor.
class ProcessorPlateHost final : public PlateHost
{
public:
    explicit ProcessorPlateHost(OrvaneAudioProcessor& processor) : owner(processor) {}

    fenwip::model::anatomy::Params anatomyParams() const override;
    const PlateFeed& plateFeed() const override;
    juce::MidiKeyboardState& keyboardState() override;
    juce::RangedAudioParameter* parameter(const juce::String& id) override;

private:
    OrvaneAudioProcessor& owner;
};

} // namespace orvane::ui
