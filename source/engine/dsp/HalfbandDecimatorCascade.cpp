/*
 * Chooses the oversampling factor and designs one halfband stage per halving, each at its own
 * input rate. It sums the stages' group delays into a latency in host samples. decimate() feeds
 * the internal buffer to stage 0, uses the two scratch buffers in turn for the intermediate
 * results, and has the last stage write straight to out.
 */
#include "dsp/HalfbandDecimatorCascade.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fenwip::dsp
{
int HalfbandDecimatorCascade::chooseFactor(double hostRate, int oversampling) noexcept
{
    if (oversampling == 1 || oversampling == 2 || oversampling == 4 || oversampling == 8)
        return oversampling;
    const double rate = hostRate > 0.0 ? hostRate : 48000.0;
    // Example: 44100 Hz gives 4 (176400), 96000 Hz gives 2 and 192000 Hz gives 1; 22050 Hz reaches
    // no candidate below 8, so it gets 8.
    for (int candidate = 1; candidate < kMaxFactor; candidate *= 2)
        if (rate * candidate >= kAutoMinInternalRate)
            return candidate;
    return kMaxFactor;
}

void HalfbandDecimatorCascade::prepare(double hostRate, int maxBlock, int oversampling)
{
    hostRateHz = hostRate > 0.0 ? hostRate : 48000.0;
    maxBlockSamples = maxBlock >= 1 ? maxBlock : 512;
    factorValue = chooseFactor(hostRateHz, oversampling);

    stages.clear();
    double delayHostSamples = 0.0;
    int divisor = 1;  // 2^s: stage s runs at the internal rate / 2^s
    for (int remaining = factorValue; remaining > 1; remaining /= 2)
    {
        stages.emplace_back();
        stages.back().design(internalRate() / divisor);
        // The stage's group delay, counted at the host rate.
        delayHostSamples += stages.back().centre() / static_cast<double>(factorValue / divisor);
        divisor *= 2;
    }
    latencySamples = static_cast<int>(std::round(delayHostSamples));

    const size_t size = static_cast<size_t>(factorValue) * static_cast<size_t>(maxBlockSamples);
    internal.assign(size, 0.0f);
    scratchA.assign(size, 0.0f);
    scratchB.assign(size, 0.0f);
}

void HalfbandDecimatorCascade::reset() noexcept
{
    for (auto& stage : stages)
        stage.reset();
    std::fill(internal.begin(), internal.end(), 0.0f);
    std::fill(scratchA.begin(), scratchA.end(), 0.0f);
    std::fill(scratchB.begin(), scratchB.end(), 0.0f);
}

void HalfbandDecimatorCascade::decimate(int count, float* out) noexcept
{
    count = std::min(std::max(0, count), capacity());
    count -= count % factorValue;
    if (stages.empty())
    {
        if (count > 0)
            std::memcpy(out, internal.data(), static_cast<size_t>(count) * sizeof(float));
        return;
    }
    const float* source = internal.data();
    const int last = stageCount() - 1;
    for (int s = 0; s <= last; ++s)
    {
        float* target = s == last ? out : (s % 2 == 0 ? scratchA.data() : scratchB.data());
        // Each stage returns its output count, count / 2 for the even counts here, and that
        // becomes the input count of the next stage.
        count = stages[static_cast<size_t>(s)].process(source, count, target);
        source = target;
    }
}
} // namespace fenwip::dsp
