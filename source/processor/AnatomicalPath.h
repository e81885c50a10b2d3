#pragma once

#include "ParamCache.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The physical-model engine as the processor drives it: MIDI state, control
// sub-blocks cut at events, the physiology voice (and later the perform
// voices), master gain and clipper, CPU guard and transport.
class AnatomicalPath
{
public:
    // Message thread, while no block is processed. hostRate is the host's
    // value as given (it may be 0 or below); bufferLength is
    // max(8192, host maximum block).
    void prepare(double hostRate, int bufferLength, const ParamCache& params);

    // The physiology voice's decimator latency at the chosen oversampling.
    int latencySamples() const noexcept;

    // True once prepare sized the mix buffers.
    bool isReady() const noexcept { return !mixL.empty(); }

    // Audio thread. Writes numSamples of the anatomical output to every
    // channel of out (which has at least numSamples samples). playHead may be
    // null.
    void process(juce::AudioBuffer<float>& out, int numSamples, const juce::MidiBuffer& midi,
                 juce::AudioPlayHead* playHead, const ParamCache& params) noexcept;

    // Audio thread: the switch back to the whistle engine releases every slot
    // with its fade and clears held notes, sustain, pressure and latch.
    void releaseForSwitch() noexcept;

    // Audio thread: releases every held note as a note-off would (bypass).
    void allNotesOff() noexcept;

private:
    std::vector<float> mixL, mixR;
};
