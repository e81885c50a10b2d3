#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace orvane::host
{

// Asks a hosted VST3 plug-in directly whether it takes a speaker arrangement,
// through IAudioProcessor::setBusArrangements. The framework's hosting cannot
// ask some questions (it never offers an input bus the plug-in lacks, and
// replaces a disabled output with the last enabled layout), so the bus tests
// put them to the plug-in as a VST3 host can.
//
// Each listed bus gets one arrangement; Speakers::none is VST3's empty
// arrangement (a bus with no channels). The instance must not be prepared;
// the previous stereo arrangement is put back afterwards.
// Accepted means: the plug-in answers kResultTrue and then reports exactly
// the requested arrangement on every requested bus.
enum class Speakers { none, mono, stereo, surround51 };

bool pluginAcceptsArrangement (juce::AudioPluginInstance& instance,
                               const std::vector<Speakers>& inputs,
                               const std::vector<Speakers>& outputs);

} // namespace orvane::host
