#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace orvane::host
{

// The programs a VST3 host lists: the plug-in's first program list, read
// through its unit information. The framework's hosting shows no programs
// for a plug-in with a single one, so this asks the component directly.
struct ProgramList
{
    bool found = false;       // the plug-in answers with at least one list
    juce::String listName;
    juce::StringArray names;  // one per program, in order
};

// Message thread. An instance that is not a VST3 plug-in, or offers no
// program list, gives found == false.
ProgramList readProgramList (juce::AudioPluginInstance& instance);

} // namespace orvane::host
