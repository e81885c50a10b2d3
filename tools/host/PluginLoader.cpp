/*
 * Finds and instantiates VST3 plug-ins through a format manager that holds only the VST3 format.
 * describe resolves the bundle path against the working directory, scans it for plug-in classes
 * and keeps the first. The path overload of load runs describe and then the description overload,
 * which asks the manager for an instance. describeForPeople formats a description for the info
 * command.
 */
#include "PluginLoader.h"

namespace orvane::host
{

PluginLoader::PluginLoader()
{
    // The manager takes ownership of the format, and it is the only one added, so index 0 in
    // describe is always VST3.
    formats.addFormat (new juce::VST3PluginFormat());
}

bool PluginLoader::describe (const juce::String& bundlePath, juce::PluginDescription& description,
                             juce::String& error)
{
    // Relative paths are taken from the current working directory, the same base Commands uses for
    // its other paths.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (bundlePath);

    if (! file.exists())
    {
        error = "no such file: " + file.getFullPathName();
        return false;
    }

    auto* format = formats.getFormat (0);
    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, file.getFullPathName());

    if (found.isEmpty())
    {
        error = "no VST3 plug-in found in " + file.getFullPathName();
        return false;
    }

    // A bundle holding several classes yields only its first.
    description = *found.getFirst();
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::String& bundlePath,
                                                               double sampleRate, int blockSize,
                                                               juce::String& error)
{
    juce::PluginDescription description;

    if (! describe (bundlePath, description, error))
        return nullptr;

    return load (description, sampleRate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::PluginDescription& description,
                                                               double sampleRate, int blockSize,
                                                               juce::String& error)
{
    auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);

    // The manager can fail without filling `error`; the generic message keeps callers from
    // printing an empty one.
    if (instance == nullptr && error.isEmpty())
        error = "the plug-in could not be instantiated";

    return instance;
}

juce::String describeForPeople (const juce::PluginDescription& d)
{
    juce::StringArray lines;
    lines.add ("name: " + d.name);
    lines.add ("vendor: " + d.manufacturerName);
    lines.add ("version: " + d.version);
    lines.add ("format: " + d.pluginFormatName);
    lines.add ("category: " + d.category);
    lines.add ("instrument: " + juce::String (d.isInstrument ? "yes" : "no"));
    lines.add ("inputs: " + juce::String (d.numInputChannels));
    lines.add ("outputs: " + juce::String (d.numOutputChannels));
    lines.add ("file: " + d.fileOrIdentifier);
    return lines.joinIntoString ("\n");
}

} // namespace orvane::host
