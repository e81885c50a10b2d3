/*
 * A do-nothing juce::AudioProcessor whose only state is an AudioProcessorValueTreeState built from
 * whatever layout the caller passes, plus a logger that records messages. Processing, program and
 * state hooks all do nothing, so tests work on the parameter tree directly. The logger installs
 * itself on construction and uninstalls on destruction, so it must outlive the code whose log
 * lines are checked.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A bare processor that owns a parameter tree, so the preset manager can be
// tested on any parameter layout.
class PresetTestProcessor : public juce::AudioProcessor
{
public:
    // The tree gets no undo manager and the state type "PARAMS"; the layout is moved in, so the
    // caller's layout is consumed.
    explicit PresetTestProcessor(juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : tree(*this, nullptr, "PARAMS", std::move(layout))
    {
    }

    // Public so tests can read and change parameters without going through the processor
    // interface.
    juce::AudioProcessorValueTreeState tree;

    const juce::String getName() const override { return "PresetTestProcessor"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    // Writes nothing, so the processor's own state saving cannot be what a preset test observes.
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

// Collects log lines while it is the current logger.
class CapturingLogger : public juce::Logger
{
public:
    CapturingLogger() { juce::Logger::setCurrentLogger(this); }
    // Sets the current logger to null rather than restoring an earlier one.
    ~CapturingLogger() override { juce::Logger::setCurrentLogger(nullptr); }

    juce::StringArray lines;

private:
    void logMessage(const juce::String& message) override { lines.add(message); }
};
