#pragma once

#include <array>

namespace fenwip::control
{
// The crude calibration of the physiology voice: the lip tension that sounds
// a fundamental, over 29 measured points (frequency strictly increasing,
// tension -0.20 to 1.20 in steps of 0.05).
constexpr int kCalibrationPoints = 29;
extern const std::array<float, kCalibrationPoints> kF0Hz;
extern const std::array<float, kCalibrationPoints> kBetaAtF0;

// Note 60 sounds this many Hz at body size 1.
constexpr float kMiddleCHz = 2473.8f;

// Tension for a MIDI note bent by bendSemitones, piecewise linear in Hz and
// clamped to the span of the table, so every input gives a finite tension
// (a non-finite note or bend gives the lowest point). Single precision.
float crudeBetaFromMidi(float note, float bendSemitones) noexcept;
} // namespace fenwip::control
