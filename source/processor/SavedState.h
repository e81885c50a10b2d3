#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PresetManager;

// The plug-in state: the parameter tree as XML with the attributes
// stateVersion, presetName and presetUser on its root. Message thread.
namespace orvane::state
{
// The root element to save, or null when the tree has no valid state.
std::unique_ptr<juce::XmlElement> makeStateXml(juce::AudioProcessorValueTreeState& tree, PresetManager* presets);

// The XML element in a block the host gives back, or null when the block
// holds none: another format, or a text that is not UTF-8 or not XML (an
// attribute given twice). The framework's reader would accept some of those,
// and read past the end of a text with a broken UTF-8 sequence.
std::unique_ptr<juce::XmlElement> readStateXml(const void* data, int sizeInBytes);

// Adopts a restored element: parameters (absent ones take their defaults,
// values that are not finite take their defaults too), then the preset name
// and user flag.
void restoreStateXml(const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& tree, PresetManager* presets);

// presetUser as a decimal integer: white space skipped, optional sign,
// leading digits; true when not 0.
bool parsePresetUserFlag(const juce::String& text);
} // namespace orvane::state
