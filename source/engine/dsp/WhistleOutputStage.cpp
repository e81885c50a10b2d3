/*
 * Delays the whistle's left and right samples by a fixed latency through two ring buffers, scales
 * them by the smoothed master gain and soft-clips the result into an output bus. render passes
 * each sample through delay and then nextGain. delay also counts how many samples have gone by
 * since the last non-zero input, which holdsSound reads. prepare must run first to size the
 * buffers and set up the smoother.
 */
#include "dsp/WhistleOutputStage.h"

#include "dsp/SoftClip.h"

#include <algorithm>

namespace fenwip::dsp {

void WhistleOutputStage::prepare(double sampleRate, int latencySamples, float masterDb)
{
    // A negative latency clamps to 0. The buffers are then empty, so delay returns at once and the
    // stage only applies gain and clipping.
    const auto d = static_cast<std::size_t>(std::max(0, latencySamples));
    delayLeft.assign(d, 0.0f);
    delayRight.assign(d, 0.0f);
    delayIndex = 0;
    // Starting at d marks the freshly zeroed buffers as silent, so holdsSound stays false until a
    // non-zero sample enters.
    samplesSinceSound = static_cast<int>(d);
    gain.prepare(sampleRate, masterDb);
}

void WhistleOutputStage::delay(float& l, float& r) noexcept
{
    const int d = latencySamples();
    if (d == 0)
        return;
    // The swap stores the new sample and hands back the one stored d calls earlier. With d = 3, a
    // sample entered on call 0 comes out on call 3.
    std::swap(l, delayLeft[static_cast<std::size_t>(delayIndex)]);
    std::swap(r, delayRight[static_cast<std::size_t>(delayIndex)]);
    // After the swaps this slot holds the sample just written, so the test asks whether the
    // incoming pair is non-zero.
    const bool sounding = delayLeft[static_cast<std::size_t>(delayIndex)] != 0.0f
                          || delayRight[static_cast<std::size_t>(delayIndex)] != 0.0f;
    // The count resets on a non-zero input and saturates at d. It reaches d exactly when the last
    // non-zero input has left the buffer.
    samplesSinceSound = sounding ? 0 : std::min(samplesSinceSound + 1, d);
    delayIndex = delayIndex + 1 == d ? 0 : delayIndex + 1;
}

// At rest on its target the smoother's gain does not change: skip the power.
float WhistleOutputStage::nextGain() noexcept
{
    if (gain.currentDb() != gain.targetDb())
        return gain.nextGain();
    // restingDb starts at 1e30, so the first sample at rest always computes the gain. After that
    // the cached value is reused until the resting level changes.
    if (restingDb != gain.currentDb())
    {
        restingGain = gain.nextGain();
        restingDb = gain.currentDb();
    }
    return restingGain;
}

void WhistleOutputStage::render(const float* left, const float* right, int n, float* const* out, int numChannels,
                                int offset, bool addToOutput) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        float l = left[i];
        float r = right[i];
        // Delay and gain advance even when numChannels is 0, so their state stays in step with
        // time.
        delay(l, r);
        const float g = nextGain();
        const int j = offset + i;
        // Only channels 0 and 1 are written, and any further channels are left untouched. A mono
        // bus gets (l + r) scaled by 1/sqrt 2.
        if (numChannels >= 2)
        {
            out[0][j] = softClip(l * g + (addToOutput ? out[0][j] : 0.0f));
            out[1][j] = softClip(r * g + (addToOutput ? out[1][j] : 0.0f));
        }
        else if (numChannels == 1)
            out[0][j] = softClip((l + r) * 0.70710677f * g + (addToOutput ? out[0][j] : 0.0f));
    }
}

} // namespace fenwip::dsp
