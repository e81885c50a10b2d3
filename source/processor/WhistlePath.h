#pragma once

#include "ParamCache.h"
#include "PlateFeed.h"

#include "control/PlayEvent.h"
#include "control/SyllableEngine.h"
#include "control/WhistleSettings.h"
#include "dsp/WhistleOutputStage.h"
#include "model/anatomy/Bird.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <vector>

namespace fenwip::control { struct SyllableBank; }

// The whistle engine as the processor drives it: MIDI to play events, the
// per-block whistle settings, the syllable engine and room, the latency
// delay that lines it up with the physical voice, master gain and clipper.
class WhistlePath
{
public:
    static constexpr int kMaxChunkEvents = 512;

    struct Setup
    {
        double rate = 48000.0;       // fs': never 0 or below
        int bufferLength = 8192;     // max(8192, host maximum block)
        int latencySamples = 0;      // the physical voice's decimator latency
        std::uint32_t seed = 1;      // perf.seed when above 0, else engine.seed
        const fenwip::control::SyllableBank* bank = nullptr;
        PlateFeed* feed = nullptr;
    };

    WhistlePath();
    WhistlePath(const WhistlePath&) = delete;
    WhistlePath& operator=(const WhistlePath&) = delete;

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

    // For tests and the demo renderer.
    const fenwip::control::SyllableEngine& engine() const noexcept { return syllableEngine; }
    const fenwip::model::anatomy::Bird& bird() const noexcept { return anatomy; }
    int anatomyUpdates() const noexcept { return birdSets; }
    const fenwip::control::WhistleSettings& lastSettings() const noexcept { return settings; }

private:
    void updateAnatomy(const ParamCache& params) noexcept;
    void readSettings(const ParamCache& params) noexcept;
    int collectEvents(juce::MidiBufferIterator& it, const juce::MidiBufferIterator& end, int chunkStart,
                      int& chunkLength, bool lastChunk) noexcept;

    fenwip::control::SyllableEngine syllableEngine;
    fenwip::model::anatomy::Bird anatomy;
    fenwip::model::anatomy::Params lastAnatomy;
    fenwip::control::WhistleSettings settings;
    std::array<fenwip::control::PlayEvent, kMaxChunkEvents> events {};
    std::vector<float> workLeft, workRight;
    fenwip::dsp::WhistleOutputStage output;
    int birdSets = 0;
    bool prepared = false;
};
