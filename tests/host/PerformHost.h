#pragma once

// Perform mode as a host plays it at 48 kHz: an instance of the built bundle
// set to the anatomical engine's perform mode, renders of phrases through it,
// and the pitch the control chain asks for a held note.
#include "HostFixture.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace orvane::hosttest
{
inline constexpr double kPerformRate = 48000.0;

// A fresh instance in perform mode with the assignments ("id=value") applied;
// null (and a failed test) when the bundle does not load.
std::unique_ptr<juce::AudioPluginInstance> performInstance (std::initializer_list<const char*> assignments = {});

// Prepares the instance, plays the phrase for `seconds` and returns the audio.
juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, const host::Phrase& phrase, double seconds,
                                        double bpm = 0.0);

std::vector<float> channel (const juce::AudioBuffer<float>& audio, int c);

// The pitch in cents the chain asks for a note, the first after preparation,
// at the defaults: the note moved by octaves into the band the inverse map
// covers, for the body size the note's seed gives its voice (within 3 % of 1).
double foldedTarget (int note);

} // namespace orvane::hosttest
