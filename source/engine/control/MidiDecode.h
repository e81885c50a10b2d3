#pragma once

#include "control/PlayEvent.h"

#include <cstdint>

namespace fenwip::control {

// Turns one raw MIDI message (any channel) into a play event. Returns false
// for every message the whistle engine does not use (other controllers,
// pitch bend, pressure, program change, system messages), which then takes
// no place in the event list. sampleOffset is left to the caller.
bool decodeMidi(const std::uint8_t* data, int size, PlayEvent& event) noexcept;

} // namespace fenwip::control
