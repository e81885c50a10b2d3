#pragma once

#include "ParamCache.h"

#include "ProcessSpec.h"
#include "model/ControlFrame.h"
#include "model/VoiceSettings.h"

// The physical voice's two parameter readers. Every float value is widened
// to double and clamped to its row's range; a missing parameter reads as its
// row default (the VoiceSettings / ControlFrame defaults). Audio thread and
// preparation; lock-free through the parameter cache.
namespace orvane::anatomical
{
fenwip::VoiceSettings readSettings(const ParamCache& params) noexcept;
fenwip::ControlFrame readControlFrame(const ParamCache& params) noexcept;

// {host rate as given, the 32-sample control sub-block, the oversampling
// factor of engine.oversampling (0 = automatic)}.
fenwip::ProcessSpec voiceProcessSpec(double hostRate, const ParamCache& params) noexcept;

// perf.mode is "physiology": the parameter exists and its index is not 0.
bool physiologyMode(const ParamCache& params) noexcept;
} // namespace orvane::anatomical
