/*
 * Mixes the outgoing engine's tail into the new engine's output under a linear fade, and merges
 * the on-screen keyboard's queued MIDI into each block.
 */
#include "EngineSwitch.h"

#include "dsp/SoftClip.h"

namespace orvane
{
void mixCrossfade(juce::AudioBuffer<float>& out, const float* left, const float* right, int n, int remaining,
                  int length) noexcept
{
    n = juce::jmin(n, out.getNumSamples());
    if (n <= 0 || length <= 0)
        return;
    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        const float* tail = c == 0 ? left : right;
        float* samples = out.getWritePointer(c);
        for (int i = 0; i < n; ++i)
        {
            // With remaining 100 and length 480, sample 0 gets 100/480, and every sample from 100
            // onward gets 0.
            const float g = (float) juce::jmax(0, remaining - i) / (float) length;
            samples[i] = fenwip::dsp::softClip(tail[i] * g + samples[i]);
        }
    }
}

void mergeKeyboard(juce::MidiKeyboardState& keyboard, juce::MidiBuffer& midi, int numSamples)
{
    if (numSamples > 0)
        keyboard.processNextMidiBuffer(midi, 0, numSamples, true);
}
} // namespace orvane
