#pragma once

#include "dsp/RoomLayer.h"

#include <cstdint>
#include <vector>

// A small synthetic space for the whistle engine: a stereo convolution with a
// 0.4 s decaying noise impulse response (two decorrelated channels, 4 ms
// pre-delay, 0.22 s decay to -60 dB), mixed into the dry signal at a smoothed
// wet level. Partitioned convolution with frequency-domain delay lines in two
// block sizes (RoomLayer); a silence counter skips the transforms once the input has been silent
// for as long as the response lasts, and the room idles while switched off and
// faded out. prepare allocates; everything else runs on the audio thread
// without allocating.

namespace fenwip::dsp {

// The scaled impulse response the room convolves with, one vector per channel.
struct RoomImpulse
{
    std::vector<float> left;
    std::vector<float> right;
    int gapSamples = 0; // leading samples inside the pre-delay (all zero)
};

class Room
{
public:
    static constexpr float kWetLevel = 0.09f;

    Room() = default;
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    // Builds the response and the partitions for the rate (not positive or not
    // finite counts as 48000), sizes every buffer, then resets. Allocates.
    void prepare(double sampleRate);

    // Clears the input history, the stored spectra and the wet blocks; the
    // response spectra stay.
    void reset();

    // Adds the wet signal to outL/outR in place. on = the room switch. Before
    // prepare it does nothing. Audio thread.
    void process(float* outL, float* outR, int n, bool on);

    // The tail still rings: prepared, not idle, and no more consecutive
    // silent input blocks than there are partitions.
    bool tailAlive() const;

    bool isIdle() const { return idle; }
    double sampleRate() const { return rate; }
    // P: the input block, and the latency that stands in for the response's
    // first P taps (all inside the pre-delay).
    int partitionSize() const { return blockSize; }
    // K: how many P-sample blocks the response spans after its first.
    int partitionCount() const { return partitions; }
    float wetLevel() const { return level; }

    // The response used at a rate; pure, allocates (preparation and tests).
    static RoomImpulse buildImpulse(double sampleRate);

private:
    // Taps P .. 8P - 1 run in P-sample blocks, the rest in 8P-sample blocks:
    // far fewer products per sample than P-sample blocks throughout, with no
    // latency beyond the pre-delay.
    static constexpr int kLongBlockFactor = 8;

    void completeBlocks();
    void copyWindow(int windowLength, float* left, float* right) const;

    RoomLayer layers[2];
    int layerCount = 0;
    std::vector<float> historyL, historyR; // ring of the last inputs, a power of two long
    std::vector<float> windowL, windowR;   // a layer's input window
    std::vector<float> noWet;              // zeros standing in for an absent layer
    std::int64_t clock = 0;                // samples since reset
    std::int64_t lastSoundAt = 0;          // clock of the last non-zero input sample
    double rate = 48000.0;
    float level = 0.0f;
    float levelCoeff = 0.001f;
    int blockSize = 0; // P; 0 until prepared
    int partitions = 1;
    int silentBlocks = 0;
    bool layersCleared = true;
    bool idle = false;
};

} // namespace fenwip::dsp
