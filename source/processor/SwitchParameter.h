#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// An on/off parameter that holds exactly 0 or 1. A host may send a switch any
// normalised value; the framework's boolean keeps what it was sent (0.96
// reads as on but reports 0.96), and the parameter tree's restore then skips
// a saved "on" because its plain value looks unchanged, so the host goes on
// seeing 0.96 or 0.66 instead of what was saved. Snapping on every set makes
// the reported value the switch's state. Shown as "On"/"Off" like the
// framework's boolean, and seen by hosts as the same two-step parameter.
class SwitchParameter : public juce::RangedAudioParameter
{
public:
    SwitchParameter(const juce::ParameterID& parameterId, const juce::String& parameterName, bool defaultOn);

    // Any thread: the switch's state.
    bool isOn() const noexcept { return state.load(std::memory_order_relaxed) >= 0.5f; }

    float getValue() const override { return state.load(std::memory_order_relaxed); }
    // At or above one half is on; anything else (a NaN too) is off.
    void setValue(float newValue) override;
    float getDefaultValue() const override { return defaultState; }
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }
    juce::String getText(float normalised, int maximumLength) const override;
    float getValueForText(const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    static float snap(float normalised) noexcept { return normalised >= 0.5f ? 1.0f : 0.0f; }

private:
    const float defaultState;
    std::atomic<float> state;
    const juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
};
