#include "WhistlePath.h"

// The whistle engine is not wired in yet: the path is silent.

void WhistlePath::prepare(const Setup&, const ParamCache&) {}

void WhistlePath::process(juce::AudioBuffer<float>& out, int numSamples, const juce::MidiBuffer&,
                          bool addToOutput, const ParamCache&) noexcept
{
    if (!addToOutput)
        for (int c = 0; c < out.getNumChannels(); ++c)
            out.clear(c, 0, numSamples);
}

void WhistlePath::releaseAllSingers() noexcept {}

void WhistlePath::allNotesOff() noexcept {}

bool WhistlePath::needsRingOut() const noexcept { return false; }
