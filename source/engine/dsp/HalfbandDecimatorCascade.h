#pragma once

#include "dsp/HalfbandDecimator.h"

#include <cstddef>
#include <vector>

namespace fenwip::dsp
{
// The oversampling of a physical-model voice: the choice of the factor, the
// internal buffer the voice renders into at factor x host rate, and the
// cascade of halfband stages (stage 0 at the highest rate) that brings each
// chunk back to the host rate.
//
// Contract:
// - prepare() (message thread) chooses the factor, designs log2(factor)
//   stages, computes the latency and sizes every buffer to factor x maxBlock;
//   it allocates, nothing else does. It ends reset.
// - The voice writes up to capacity() internal samples into internalBuffer()
//   and calls decimate(count, out) with count = factor x m; exactly m host
//   samples are written to out. With factor 1 the samples are copied.
// - latency() is the cascade's group delay in host samples, rounded half away
//   from zero; an impulse rendered into the internal buffer peaks there.
// Copying is deleted: the object owns audio buffers.
class HalfbandDecimatorCascade
{
public:
    static constexpr int kMaxFactor = 8;
    // Automatic oversampling aims for an internal rate of at least this.
    static constexpr double kAutoMinInternalRate = 176400.0;

    HalfbandDecimatorCascade() = default;
    HalfbandDecimatorCascade(const HalfbandDecimatorCascade&) = delete;
    HalfbandDecimatorCascade& operator=(const HalfbandDecimatorCascade&) = delete;

    // 1, 2, 4 or 8 are taken as given; anything else (0 = automatic) picks
    // the smallest factor that reaches kAutoMinInternalRate, else 8.
    // A host rate that is not positive counts as 48000.
    static int chooseFactor(double hostRate, int oversampling) noexcept;

    // Message thread. maxBlock below 1 counts as 512.
    void prepare(double hostRate, int maxBlock, int oversampling);

    // Clears every stage and buffer without redesigning.
    void reset() noexcept;

    // Audio thread. count is clamped to capacity() and down to a multiple of
    // the factor; writes count / factor samples to out.
    void decimate(int count, float* out) noexcept;

    int factor() const noexcept { return factorValue; }
    int latency() const noexcept { return latencySamples; }
    double hostRate() const noexcept { return hostRateHz; }
    double internalRate() const noexcept { return hostRateHz * factorValue; }
    int maxBlock() const noexcept { return maxBlockSamples; }
    int capacity() const noexcept { return static_cast<int>(internal.size()); }
    float* internalBuffer() noexcept { return internal.data(); }
    const float* internalBuffer() const noexcept { return internal.data(); }
    int stageCount() const noexcept { return static_cast<int>(stages.size()); }
    const HalfbandDecimator& stage(int index) const noexcept { return stages[static_cast<std::size_t>(index)]; }

private:
    int factorValue = 1;
    int latencySamples = 0;
    int maxBlockSamples = 0;
    double hostRateHz = 48000.0;
    std::vector<HalfbandDecimator> stages;
    std::vector<float> internal;
    std::vector<float> scratchA;
    std::vector<float> scratchB;
};
} // namespace fenwip::dsp
