/*
 * Construction starts the atomic state at a default of exactly 0 or 1. setValue passes every host
 * value through snap before storing it, and text converts to and from the same two states.
 */
#include "SwitchParameter.h"

SwitchParameter::SwitchParameter(const juce::ParameterID& parameterId, const juce::String& parameterName, bool defaultOn)
    : juce::RangedAudioParameter(parameterId, parameterName), defaultState(defaultOn ? 1.0f : 0.0f), state(defaultState)
{
}

void SwitchParameter::setValue(float newValue)
{
    state.store(snap(newValue), std::memory_order_relaxed);
}

juce::String SwitchParameter::getText(float normalised, int) const
{
    return snap(normalised) > 0.0f ? "On" : "Off";
}

float SwitchParameter::getValueForText(const juce::String& text) const
{
    // The framework boolean's words, then any non-zero integer as on.
    const auto word = text.trim().toLowerCase();
    for (const char* on : { "on", "yes", "true" })
        if (word == on)
            return 1.0f;
    for (const char* off : { "off", "no", "false" })
        if (word == off)
            return 0.0f;
    // Any other text goes by its leading integer: "2" is on, while "0.9" and "abc" read as 0,
    // which is off.
    return text.getIntValue() != 0 ? 1.0f : 0.0f;
}
