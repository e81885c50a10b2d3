#pragma once

#include "AnatomicalPath.h"
#include "ParamCache.h"
#include "PlateFeed.h"
#include "WhistlePath.h"

#include "control/SyllableBank.h"
#include "model/anatomy/Params.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>
#include <vector>

class PresetManager;

// The object the host talks to: owns both engines, the parameters, the plate
// feed, the keyboard state and the preset manager.
class OrvaneAudioProcessor : public juce::AudioProcessor
{
public:
    OrvaneAudioProcessor();
    ~OrvaneAudioProcessor() override;

    const juce::String getName() const override { return "Orvane"; }
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 1.5; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    // One program, named after the default sound (hosts and validators list it).
    const juce::String getProgramName(int index) override;
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Message thread: the eleven anatomy values for the plate (defaults when
    // a parameter is absent; not clamped).
    fenwip::model::anatomy::Params anatomyParams() const;

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    PlateFeed& getPlateFeed() noexcept { return plateFeed; }
    const fenwip::control::SyllableBank& getBank() const noexcept { return bank; }
    PresetManager* getPresetManager() noexcept { return presetManager.get(); }
    std::atomic<float>* rawParam(int row) const noexcept { return cache.raw(row); }
    const ParamCache& getParamCache() const noexcept { return cache; }
    bool isPrepared() const noexcept { return prepared; }

private:
    void loadBanks();
    void createPresetManager();
    void dispatch(juce::AudioBuffer<float>& buffer, int numSamples, juce::MidiBuffer& midi);
    void crossfadeAnatomicalTail(juce::AudioBuffer<float>& buffer, int numSamples);

    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;
    fenwip::control::SyllableBank bank;
    PlateFeed plateFeed;
    std::unique_ptr<PresetManager> presetManager;
    ParamCache cache;

    WhistlePath whistle;
    AnatomicalPath anatomical;

    // Engine switch: the anatomical engine fades out under a linear
    // crossfade rendered into the scratch after a switch back to the whistle.
    std::vector<float> crossfadeLeft, crossfadeRight;
    juce::MidiBuffer emptyMidi;
    bool lastBlockWasWhistle = true;
    int crossfadeRemaining = 0;
    int crossfadeLength = 1;

    bool prepared = false;
    bool bypassReleased = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OrvaneAudioProcessor)
};
