#include "AnatomicalPath.h"

// The physical voice is not built yet: the path is silent.

void AnatomicalPath::prepare(double, int bufferLength, const ParamCache&)
{
    mixL.assign((size_t) bufferLength, 0.0f);
    mixR.assign((size_t) bufferLength, 0.0f);
}

int AnatomicalPath::latencySamples() const noexcept { return 0; }

void AnatomicalPath::process(juce::AudioBuffer<float>& out, int numSamples, const juce::MidiBuffer&,
                             juce::AudioPlayHead*, const ParamCache&) noexcept
{
    for (int c = 0; c < out.getNumChannels(); ++c)
        out.clear(c, 0, numSamples);
}

void AnatomicalPath::releaseForSwitch() noexcept {}

void AnatomicalPath::allNotesOff() noexcept {}
