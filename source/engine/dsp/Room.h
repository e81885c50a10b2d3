#pragma once

#include "dsp/Fft.h"

#include <cstdint>
#include <vector>

// A small synthetic space for the whistle engine: a stereo convolution with a
// 0.4 s decaying noise impulse response (two decorrelated channels, 4 ms
// pre-delay, 0.22 s decay to -60 dB), mixed into the dry signal at a smoothed
// wet level. Uniformly partitioned convolution with a frequency-domain delay
// line; a silence counter skips the transforms once the input has been silent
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

    // Clears the delay line and the blocks; the response spectra stay.
    void reset();

    // Adds the wet signal to outL/outR in place. on = the room switch. Before
    // prepare it does nothing. Audio thread.
    void process(float* outL, float* outR, int n, bool on);

    // The tail still rings: prepared, not idle, and no more consecutive
    // silent input blocks than there are partitions.
    bool tailAlive() const;

    bool isIdle() const { return idle; }
    double sampleRate() const { return rate; }
    int partitionSize() const { return blockSize; }
    int partitionCount() const { return partitions; }
    float wetLevel() const { return level; }

    // The response used at a rate; pure, allocates (preparation and tests).
    static RoomImpulse buildImpulse(double sampleRate);

private:
    struct Channel
    {
        std::vector<float> irRe, irIm;       // K x (P + 1) response spectra
        std::vector<float> delayRe, delayIm; // K x (P + 1) input spectra
        std::vector<std::uint8_t> rowLive;   // K: delay row holds a non-zero spectrum
        std::vector<float> inBlock;          // P input samples being collected
        std::vector<float> prevBlock;        // P samples of the previous input block
        std::vector<float> outBlock;         // P wet samples being played out
    };

    void prepareChannel(Channel& c, const std::vector<float>& impulse);
    void completeBlock();
    void convolve(Channel& c);
    void storeInputSpectrum(Channel& c);
    void accumulate(const Channel& c);

    Fft fft;
    Channel channels[2];
    std::vector<float> workRe, workIm; // 2P
    std::vector<float> accRe, accIm;   // P + 1
    double rate = 48000.0;
    float level = 0.0f;
    float levelCoeff = 0.001f;
    int blockSize = 0; // P; 0 until prepared
    int bins = 0;      // P + 1
    int partitions = 1;
    int blockPos = 0;
    int writeSlot = 0;
    int silentBlocks = 0;
    bool idle = false;
};

} // namespace fenwip::dsp
