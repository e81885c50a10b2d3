#pragma once

#include "model/ControlFrame.h"
#include "model/VoiceSettings.h"

#include <cstdint>

namespace fenwip::control
{
class GestureEngine;

// What every perform voice reads at a control step: the player's controls,
// the keyboard's shared values, the host transport, the voice settings and
// the parameters' control frame. Read once per step by the block path; the
// defaults are the values of missing parameters.
struct PerformInputs
{
    // Keyboard (the single voice's note and the shared expression).
    double noteCents = 6000.0;
    double bendCents = 0.0;
    double velocity = 100.0 / 127.0; // 0..1
    double aftertouch = 0.0;         // the larger pressure, 0..1
    bool noteOnSinceLastStep = false; // a single voice's legato restart
    std::uint32_t singleGestureSeed = 1;

    // Player's controls.
    double breath = 0.7;
    double tone = 0.6; // with the brightness controller, 0..1
    double physics = 0.5;
    double motion = 0.3; // with the modulation wheel, 0..1
    double range = 1.0;
    double speed = 1.0;
    double snap = 0.0;       // raw, for the gesture engine
    double snapAmount = 0.0; // clamped 0..1, for the pitch
    double glideSeconds = 0.03;
    std::int32_t scale = 0;
    std::int32_t root = 0;
    double oecTracking = 0.7;
    double gapeTracking = 0.15;
    double sideSwitchCents = 700.0;
    bool rangeFold = true;
    double leash = 0.0;
    double variation = 1.0;        // raw
    double variationClamped = 1.0; // 0..2
    double density = 0.65;
    bool freeze = false;
    bool tempoSync = false;
    std::int32_t syncDivision = 0;

    // Host transport at the step.
    bool hostValid = false;
    bool hostPlaying = false;
    double hostBpm = 120.0;
    double hostPpq = 0.0;

    std::uint64_t engineSeed = 1; // 0 counts as 1

    VoiceSettings settings;
    ControlFrame paramFrame; // the parameters' control frame of this step
};

// Writes the gesture engine's inputs for a slot whose tone is slotTone.
void writeGestureInputs(GestureEngine& gesture, const PerformInputs& in, double slotTone) noexcept;
} // namespace fenwip::control
