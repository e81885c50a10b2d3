#pragma once

// A stand-in for the processor: anatomy values, a plate feed the test fills,
// a keyboard state and no parameters.
#include "PlateHost.h"

namespace orvane::test
{

class FakePlateHost final : public ui::PlateHost
{
public:
    fenwip::model::anatomy::Params anatomyParams() const override { return anatomy; }
    const PlateFeed& plateFeed() const override { return feed; }
    juce::MidiKeyboardState& keyboardState() override { return keyboard; }
    juce::RangedAudioParameter* parameter(const juce::String&) override { return nullptr; }

    // Writes records as the whistle engine does, through the feed's own callback.
    void sing(float hz, float amp, int samples, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            PlateFeed::callback(&feed, hz, amp, samples);
    }

    fenwip::model::anatomy::Params anatomy;
    PlateFeed feed;
    juce::MidiKeyboardState keyboard;
};

} // namespace orvane::test
