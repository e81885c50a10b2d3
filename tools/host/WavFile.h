#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace orvane::host
{

// Writes the buffer as a WAV file (16 or 24-bit PCM, or 32-bit float),
// replacing any existing file. False and a message on failure.
bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample,
               const juce::File& file, juce::String& error);

} // namespace orvane::host
