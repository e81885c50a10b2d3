#pragma once

#include "ParamTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The framework's parameter layout: one parameter per table row, in order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

namespace orvane::params
{
// The framework version hint from a row's group code.
int versionHint(std::string_view group);

// The normalised position of a plain value, and back, for one row.
float toNormalised(const fenwip::ParamDef& row, float value);
float fromNormalised(const fenwip::ParamDef& row, float position);

// A float value shown with 1, 2 or 3 decimals by its magnitude.
juce::String floatText(float value);
} // namespace orvane::params
