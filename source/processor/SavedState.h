#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PresetManager;

// The plug-in state: the parameter tree as XML with the attributes
// stateVersion, presetName and presetUser on its root. Message thread.
namespace orvane::state
{
// The root element to save, or null when the tree has no valid state.
std::unique_ptr<juce::XmlElement> makeStateXml(juce::AudioProcessorValueTreeState& tree, PresetManager* presets);

// Adopts a restored element: parameters (absent ones take their defaults,
// values that are not finite take their defaults too), then the preset name
// and user flag.
void restoreStateXml(const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& tree, PresetManager* presets);

// presetUser as a decimal integer: white space skipped, optional sign,
// leading digits; true when not 0.
bool parsePresetUserFlag(const juce::String& text);
} // namespace orvane::state
