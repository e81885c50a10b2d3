#pragma once

#include "AnatomicalPath.h"
#include "processor/core/ProcessorFixture.h"

#include <cstdint>
#include <vector>

// The CPU guard's clock for tests: every block seems to take `blockSeconds`
// (consecutive readings lie that far apart).
struct GuardClock
{
    static inline std::int64_t reading = 0;
    static inline std::int64_t step = 0;

    static std::int64_t read() noexcept { return reading += step; }
    static void blocksTake(double blockSeconds) { step = (std::int64_t) (blockSeconds * 1.0e9); }
};

// The left channel of the processor's blocks, one after another.
struct HostRun
{
    std::vector<float> left;

    void block(OrvaneAudioProcessor& processor, const juce::MidiBuffer& midi, int size = 256)
    {
        juce::AudioBuffer<float> buffer(2, size);
        juce::MidiBuffer events(midi);
        processor.processBlock(buffer, events);
        left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + size);
    }
};

// The processor's parameters driving a separate anatomical path, and helpers
// to play it block by block.
struct AnatomicalFixture : ProcessorFixture
{
    AnatomicalPath path;

    void physiology()
    {
        setPlain("voice.type", 1.0f);
        setPlain("perf.mode", 1.0f);
    }

    void perform()
    {
        setPlain("voice.type", 1.0f);
        setPlain("perf.mode", 0.0f);
    }

    const ParamCache& cache() { return processor->getParamCache(); }

    void preparePath(double rate = 48000.0, int bufferLength = 8192)
    {
        processor->prepareToPlay(rate, 512);
        path.prepare(rate, bufferLength, cache());
    }

    static juce::MidiMessage noteOn(int note, int velocity) { return juce::MidiMessage::noteOn(1, note, (juce::uint8) velocity); }
    static juce::MidiMessage noteOff(int note) { return juce::MidiMessage::noteOff(1, note); }

    // Renders `blocks` blocks of `size` samples; `midi` goes into the first.
    std::vector<float> play(int blocks, int size, const juce::MidiBuffer& midi = {}, std::vector<float>* right = nullptr,
                            juce::AudioPlayHead* playHead = nullptr)
    {
        return playOn(path, blocks, size, midi, right, playHead);
    }

    std::vector<float> playOn(AnatomicalPath& target, int blocks, int size, const juce::MidiBuffer& midi = {},
                              std::vector<float>* right = nullptr, juce::AudioPlayHead* playHead = nullptr)
    {
        std::vector<float> left;
        juce::AudioBuffer<float> buffer(2, size);
        juce::MidiBuffer empty;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            target.process(buffer, size, b == 0 ? midi : empty, playHead, cache());
            left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + size);
            if (right != nullptr)
                right->insert(right->end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + size);
        }
        return left;
    }
};
