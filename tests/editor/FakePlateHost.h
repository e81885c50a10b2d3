#pragma once

// A stand-in for the processor: anatomy values, a plate feed the test fills,
// a keyboard state and no parameters.
#include "PlateHost.h"

#include <cmath>

namespace orvane::test
{

// Writes a made-up phrase into a feed: voiced runs of `run` entries sweeping
// around centreHz, every `breathEvery`-th run silent.
inline void singPhrase(PlateFeed& feed, int entries, float centreHz, float sweepHz, float rate, int run = 60,
                       int breathEvery = 3)
{
    for (int k = 0; k < entries; ++k)
    {
        const bool breath = (k / run) % breathEvery == breathEvery - 1;
        const float hz = centreHz + sweepHz * std::sin(static_cast<float>(k) * rate);
        PlateFeed::callback(&feed, breath ? 0.0f : hz, breath ? 0.0f : 0.2f, 256);
    }
}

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
