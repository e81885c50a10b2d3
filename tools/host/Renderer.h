#pragma once

#include "MidiPhrase.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace orvane::host
{

struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;           // every block's size, or the largest when varying
    bool varyBlockSizes = false;   // sizes 0..blockSize in a fixed pseudo-random order
    juce::uint32 blockSizeSeed = 1;
    int numChannels = 2;           // output bus: 1 (mono) or 2 (stereo)
    double bpm = 0.0;              // above 0: a playing transport at this tempo
};

// A host transport that plays from beat 0 at a steady tempo: the position of
// each block follows from the samples played before it.
class SteadyTransport : public juce::AudioPlayHead
{
public:
    SteadyTransport (double bpm, double sampleRate) : tempo (bpm), rate (sampleRate) {}

    void setSamplePosition (juce::int64 samples) noexcept { position = samples; }
    juce::Optional<PositionInfo> getPosition() const override;

private:
    double tempo;
    double rate;
    juce::int64 position = 0;
};

// The sizes of successive blocks: fixed, or drawn from a seeded sequence that
// includes empty blocks, single samples and full blocks.
class BlockSizes
{
public:
    BlockSizes (int largest, bool vary, juce::uint32 seed);
    int next (juce::int64 remaining);

private:
    int largest;
    bool vary;
    juce::Random random;
};

// Drives one hosted instance like a DAW's engine: set the output layout,
// prepare, then play MIDI through successive blocks. Message thread (the
// framework's VST3 hosting requires set-up and state calls there, and this
// offline driver calls the audio callback from the same thread).
class RenderSession
{
public:
    RenderSession (juce::AudioPluginInstance& instance, const RenderSettings& settings);
    ~RenderSession();

    RenderSession (const RenderSession&) = delete;
    RenderSession& operator= (const RenderSession&) = delete;

    // Sets the bus layout and prepares the instance. False and a message when
    // the plug-in refuses the layout.
    bool prepare (juce::String& error);

    // Plays `numSamples` samples, with the phrase's events placed relative to
    // the start of this call, and appends them to `out` (which is resized to
    // hold numChannels x (previous length + numSamples)).
    void play (const Phrase& phrase, juce::int64 numSamples, juce::AudioBuffer<float>& out);

    void release();

    // While bypassed, blocks go through the host's bypassed call, which a
    // VST3 host turns into the plug-in's bypass parameter.
    void setBypassed (bool shouldBypass) noexcept { bypassed = shouldBypass; }

    juce::int64 samplesPlayed() const noexcept { return position; }
    int blocksPlayed() const noexcept { return blocks; }

private:
    juce::AudioPluginInstance& instance;
    RenderSettings settings;
    SteadyTransport transport;
    BlockSizes sizes;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
    juce::int64 position = 0;
    int blocks = 0;
    bool prepared = false;
    bool bypassed = false;
};

// Prepare, play, release in one call.
bool renderPhrase (juce::AudioPluginInstance& instance, const Phrase& phrase, juce::int64 numSamples,
                   const RenderSettings& settings, juce::AudioBuffer<float>& out, juce::String& error);

struct AudioStats
{
    juce::int64 nonFinite = 0;    // NaN or infinite samples
    juce::int64 beyondOne = 0;    // finite samples with |x| > 1
    float peak = 0.0f;            // largest finite |x|
    double rms = 0.0;             // over finite samples of every channel
};

// Measures channels [all] over samples [start, start + length); length < 0
// means to the end.
AudioStats measure (const juce::AudioBuffer<float>& audio, int start = 0, int length = -1);

} // namespace orvane::host
