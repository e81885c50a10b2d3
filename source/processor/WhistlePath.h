#pragma once

#include "ParamCache.h"
#include "PlateFeed.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace fenwip::control { class SyllableBank; }

// The whistle engine as the processor drives it: MIDI to play events, the
// per-block whistle settings, the syllable engine and room, the latency
// delay that lines it up with the physical voice, master gain and clipper.
class WhistlePath
{
public:
    struct Setup
    {
        double rate = 48000.0;       // fs': never 0 or below
        int bufferLength = 8192;     // max(8192, host maximum block)
        int latencySamples = 0;      // the physical voice's decimator latency
        std::uint32_t seed = 1;      // perf.seed when above 0, else engine.seed
        const fenwip::control::SyllableBank* bank = nullptr;
        PlateFeed* feed = nullptr;
    };

    // Message thread, while no block is processed.
    void prepare(const Setup& setup, const ParamCache& params);

    // Audio thread. Writes (addToOutput false) or adds (true) numSamples of
    // the whistle output to every channel of out, which has at least
    // numSamples samples.
    void process(juce::AudioBuffer<float>& out, int numSamples, const juce::MidiBuffer& midi,
                 bool addToOutput, const ParamCache& params) noexcept;

    // Audio thread: the switch to the anatomical engine silences every singer
    // at once; sounding syllables and the room ring out.
    void releaseAllSingers() noexcept;

    // Audio thread: releases every held note as a note-off would (bypass).
    void allNotesOff() noexcept;

    // Audio thread: true while a player sounds, a singer is active or the
    // room has a tail.
    bool needsRingOut() const noexcept;
};
