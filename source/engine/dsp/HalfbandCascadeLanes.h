#pragma once

#include "dsp/HalfbandDecimatorCascade.h"

#include <cstdint>
#include <vector>

namespace fenwip::dsp
{
// The decimation of four voices side by side: the same stages as a
// HalfbandDecimatorCascade prepared alike, run on four interleaved streams
// (sample i of lane l at [4 i + l]). Every lane's output is, bit for bit,
// what its own cascade would give: each output sums its taps in the same
// order, one lane per vector element.
//
// Contract:
// - prepare() (message thread, allocates) designs the stages as
//   HalfbandDecimatorCascade::prepare() does and leaves every lane reset.
// - The caller writes up to capacity() samples per lane into
//   internalBuffer() (interleaved) and calls decimate(count, out) with
//   count = factor x m; m samples are written to out[l] for every lane l
//   (a null out[l] is skipped).
// - resetLane(l) clears one lane's history, as a voice's reset clears its
//   cascade; the other lanes run on.
// - decimate(count, out, lanes) runs only the lanes set in `lanes`: the
//   others keep their history as it was (their input is ignored).
// Audio thread apart from prepare; copying is deleted (owns buffers).
class HalfbandCascadeLanes
{
public:
    static constexpr int kLanes = 4;

    HalfbandCascadeLanes() = default;
    HalfbandCascadeLanes(const HalfbandCascadeLanes&) = delete;
    HalfbandCascadeLanes& operator=(const HalfbandCascadeLanes&) = delete;

    void prepare(double hostRate, int maxBlock, int oversampling);
    void reset() noexcept;
    void resetLane(int lane) noexcept;
    void decimate(int count, float* const (&out)[kLanes], unsigned lanes = 0xFu) noexcept;

    int factor() const noexcept { return design.factor(); }
    int latency() const noexcept { return design.latency(); }
    int capacity() const noexcept { return design.capacity(); }
    float* internalBuffer() noexcept { return internal.data(); }

private:
    struct Stage
    {
        int centre = 0;
        std::vector<double> oddTaps; // the taps at odd offsets from the centre, in run order
        std::vector<double> history; // the last 2 centre inputs, then room for a piece; interleaved
    };

    // Inputs are taken in pieces of at most this many per lane.
    static constexpr int kPiece = 256;

    void run(int count, float* const (&out)[kLanes]) noexcept;
    // One stage over count interleaved inputs; writes count / 2 outputs.
    void runStage(Stage& stage, const float* in, int count, float* out) noexcept;

    // Copies the first 2 centre history entries of every stage of one lane
    // to or from the scratch.
    void keepLane(int lane, bool restore) noexcept;

    HalfbandDecimatorCascade design; // the factor, the tap designs and the latency
    std::vector<Stage> stages;
    std::vector<double> resting; // a skipped lane's history while the others run
    std::vector<float> internal;
    std::vector<float> scratchA;
    std::vector<float> scratchB;
};
} // namespace fenwip::dsp
