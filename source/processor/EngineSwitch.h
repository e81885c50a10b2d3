#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvane
{
// Adds the fading anatomical tail (left, right) to n samples of out under a
// linear fade that starts at remaining / length and loses 1 / length per
// sample, then soft-clips. Channel 0 takes the left tail, every further
// channel the right one, so a mono bus hears only the left. Audio thread.
void mixCrossfade(juce::AudioBuffer<float>& out, const float* left, const float* right, int n, int remaining,
                  int length) noexcept;

// Merges the editor's queued notes into the block's MIDI. A block of no
// samples has nowhere to put them, so they stay queued for the next block
// rather than lose a note-off. Audio thread.
void mergeKeyboard(juce::MidiKeyboardState& keyboard, juce::MidiBuffer& midi, int numSamples);
} // namespace orvane
