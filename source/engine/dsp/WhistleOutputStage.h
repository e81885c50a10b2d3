#pragma once

#include "dsp/DecibelSmoother.h"

#include <vector>

namespace fenwip::dsp {

// The whistle path's output: a delay that lines the whistle up with the
// physical voice's latency, the smoothed master gain and the soft clipper,
// writing or adding stereo, or the -3 dB sum on a mono bus. prepare
// allocates; render runs on the audio thread.
class WhistleOutputStage
{
public:
    // Message thread. latencySamples below 0 counts as 0.
    void prepare(double sampleRate, int latencySamples, float masterDb);

    void setTargetDb(float masterDb) noexcept { gain.setTargetDb(masterDb); }

    // Takes n samples of the engine's left/right, writes (or adds to) the
    // first numChannels channels of out from index offset.
    void render(const float* left, const float* right, int n, float* const* out, int numChannels, int offset,
                bool addToOutput) noexcept;

    int latencySamples() const noexcept { return static_cast<int>(delayLeft.size()); }
    // Non-zero samples are still travelling through the delay.
    bool holdsSound() const noexcept { return samplesSinceSound < latencySamples(); }
    const DecibelSmoother& smoother() const noexcept { return gain; }

private:
    void delay(float& l, float& r) noexcept;
    float nextGain() noexcept;

    std::vector<float> delayLeft, delayRight;
    int delayIndex = 0;
    int samplesSinceSound = 0;
    DecibelSmoother gain;
    float restingDb = 1.0e30f; // the level restingGain belongs to
    float restingGain = 0.0f;
};

} // namespace fenwip::dsp
