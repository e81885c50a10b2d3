#pragma once

#include "host/MidiPhrase.h"
#include "host/ParameterIds.h"
#include "host/PluginLoader.h"
#include "host/Renderer.h"
#include "host/StateEnvelope.h"

#include <gtest/gtest.h>

#include <memory>

namespace orvane::hosttest
{

// The bundle under test, built by this tree.
juce::String bundlePath();

// A fresh instance of the built plug-in; fails the current test (and returns
// null) when it does not load.
std::unique_ptr<juce::AudioPluginInstance> loadOrvane (double sampleRate = 48000.0, int blockSize = 512);

// A hosted parameter by its dotted string id; fails the test when missing.
juce::AudioProcessorParameter* parameter (juce::AudioProcessor& instance, const char* id);

// Sets a hosted parameter's normalised value (as a host's automation does).
void setNormalised (juce::AudioProcessor& instance, const char* id, float normalised);

// Writes audio under the build tree for a look after a failure; returns the path.
juce::String writeEvidence (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate);

} // namespace orvane::hosttest
