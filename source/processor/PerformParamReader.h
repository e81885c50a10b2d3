#pragma once

#include "ParamCache.h"

#include "control/AnatomicalMidiState.h"
#include "control/PerformInputs.h"

#include <cstdint>

// Perform mode's readers. Values are clamped to their rows' ranges where the
// chain takes them as settings; range, speed, variation and snap are also
// handed on as stored, for the gesture engines. Audio thread; lock-free
// through the parameter cache.
namespace orvane::anatomical
{
// The shared inputs of a control step, without the host transport (the
// caller fills it) and with the keyboard's expression.
fenwip::control::PerformInputs readPerformInputs(const ParamCache& params,
                                                 const fenwip::control::AnatomicalMidiState& keyboard) noexcept;

// The base of the note seeds: perf.seed when set, else engine.seed.
std::uint64_t noteSeedBase(const ParamCache& params) noexcept;

// Rounded perf.polyphony within 1..16; 1 when the parameter is missing.
int voiceLimit(const ParamCache& params) noexcept;
} // namespace orvane::anatomical
