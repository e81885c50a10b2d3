#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace orvane::host
{

// A hosted VST3 plug-in's saved state has three layers:
//   1. the host's blob, as the framework's VST3 hosting writes it: its XML
//      envelope around <VST3PluginState> whose <IComponent> and
//      <IEditController> children hold the two VST3 state streams in base64;
//   2. the component stream, as the plug-in's VST3 wrapper writes it: the
//      plug-in's own state, then the wrapper's private data (its bypass flag)
//      behind eight zero bytes, a 64-bit size and the text "JUCEPrivateData";
//   3. the plug-in's own state: the framework's XML-in-binary envelope around
//      the plug-in's XML.
// These helpers take the layers apart and put them together, so tests can
// read what the plug-in saved and craft states it never wrote.

// Layer 2 from layer 1; empty when the blob holds no component stream.
juce::MemoryBlock componentStreamFromHostState (const juce::MemoryBlock& hostState);

// Layer 1 around a component stream (no controller stream: the wrapper's
// controller follows the component).
juce::MemoryBlock hostStateFromComponentStream (const juce::MemoryBlock& componentStream);

// Layer 3 from layer 2: the wrapper's private trailer, when present, removed.
juce::MemoryBlock pluginStateFromComponentStream (const juce::MemoryBlock& componentStream);

// The plug-in's XML from a host blob; null when any layer does not decode.
std::unique_ptr<juce::XmlElement> pluginXmlFromHostState (const juce::MemoryBlock& hostState);

// A host blob carrying exactly this plug-in XML (no wrapper trailer).
juce::MemoryBlock hostStateFromPluginXml (const juce::XmlElement& pluginXml);

// A host blob whose component stream is these raw bytes.
juce::MemoryBlock hostStateFromRawPluginBytes (const void* data, size_t size);

// Convenience: save an instance's state / restore one. Message thread.
juce::MemoryBlock saveState (juce::AudioProcessor& instance);
void restoreState (juce::AudioProcessor& instance, const juce::MemoryBlock& hostState);

} // namespace orvane::host
