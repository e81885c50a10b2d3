#pragma once

// What the plate page needs from the plug-in, and nothing more, so the page
// can be built and painted in tests without a whole processor.

#include "PlateFeed.h"
#include "model/anatomy/Params.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace orvane::ui
{

class PlateHost
{
public:
    virtual ~PlateHost() = default;

    // Message thread. The anatomy values as the processor holds them, unsanitised.
    virtual fenwip::model::anatomy::Params anatomyParams() const = 0;
    // Written by the audio thread; read lock-free by its publication protocol.
    virtual const PlateFeed& plateFeed() const = 0;
    virtual juce::MidiKeyboardState& keyboardState() = 0;
    // Looked up by id; null when the id is absent.
    virtual juce::RangedAudioParameter* parameter(const juce::String& id) = 0;
};

} // namespace orvane::ui
