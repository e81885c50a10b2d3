#pragma once

#include "ParamTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// One pointer per parameter-table row to the parameter tree's atomic plain
// value, so the audio thread reads parameters without lookups, locks or
// allocation. Every reader has a default: an absent parameter, or a value
// that is not finite (a restored "nan", say), reads as the row's default.
// The table is filled once, with the processor, and never written again:
// the audio thread and the editor's tick read it unsynchronised from any
// thread, also while the host prepares.
class ParamCache
{
public:
    // Message thread, after the tree holds its parameters.
    explicit ParamCache(juce::AudioProcessorValueTreeState& tree);

    std::atomic<float>* raw(int row) const noexcept;

    // The value as stored, or the row default.
    float value(int row) const noexcept;
    // The value clamped to the row's range.
    float clamped(int row) const noexcept;
    // On at 0.5 and above; the row default when absent.
    bool isOn(int row) const noexcept;
    // A choice index, rounded half to even and clamped to [0, numChoices - 1];
    // 0 when absent.
    int choiceIndex(int row, int numChoices) const noexcept;
    // An integer parameter, rounded and clamped to its range in double
    // precision. The float store cannot hold 2147483647 (engine.seed's top),
    // so this never goes through a float-to-int conversion that overflows.
    std::int64_t integer(int row) const noexcept;
    // engine.oversampling as a factor; 0 means automatic.
    int oversamplingFactor() const noexcept;

private:
    using Pointers = std::array<std::atomic<float>*, fenwip::kNumParams>;
    static Pointers pointersOf(juce::AudioProcessorValueTreeState& tree);

    const Pointers pointers;
};
