#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace orvane::host
{

// The numeric id a VST3 host sees for a plug-in's string parameter id: the
// framework's VST3 client hashes the string and clears the top bit (so that
// hosts which treat ids as signed never see a negative one).
juce::uint32 vst3IdForParameterId (const juce::String& parameterId);

// The numeric VST3 id of a hosted parameter, or 0xffffffff when it has none.
juce::uint32 vst3IdOf (const juce::AudioProcessorParameter& parameter);

// Finds a hosted parameter by dotted string id ("perf.mode"), by numeric VST3
// id ("123456") or by its exact name ("Mode"), in that order. Null if none.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& instance, const juce::String& key);

// Sets a hosted parameter from a value written as the plug-in writes it
// ("0.25", "Anatomical (experimental)", "2147483647", "On"); the plug-in
// parses the text. A value starting with '@' is taken as a normalised
// position 0..1 instead. Message thread.
bool setParameterFromText (juce::AudioProcessorParameter& parameter, const juce::String& value,
                           juce::String& error);

// Applies one "key=value" assignment to an instance. False and a message when
// the key is unknown or the text is malformed.
bool applyAssignment (juce::AudioProcessor& instance, const juce::String& assignment,
                      juce::String& error);

} // namespace orvane::host
