#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace orvane::host
{

// Loads a VST3 bundle the way a DAW does: scan the file for its classes, then
// instantiate the first one through the framework's VST3 hosting.
// Message thread only (a juce::ScopedJuceInitialiser_GUI must be alive).
class PluginLoader
{
public:
    PluginLoader();

    // Fills `description` from the bundle's factory. False and a message when
    // the file holds no VST3 plug-in.
    bool describe (const juce::String& bundlePath, juce::PluginDescription& description,
                   juce::String& error);

    // A fresh instance, created for the given rate and block size (it is not
    // prepared yet). Null and a message on failure.
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& bundlePath,
                                                     double sampleRate, int blockSize,
                                                     juce::String& error);

    // The same from a description already read (scanning instantiates the
    // plug-in once more, which callers that load often can skip).
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::PluginDescription& description,
                                                     double sampleRate, int blockSize,
                                                     juce::String& error);

private:
    juce::AudioPluginFormatManager formats;
};

// Short human-readable form of a description, one "key: value" per line.
juce::String describeForPeople (const juce::PluginDescription& description);

} // namespace orvane::host
