/*
 * Converts a MIDI note plus bend into a frequency relative to kMiddleCHz and clamps it into the
 * calibration table. It then interpolates the tension linearly within the table segment that holds
 * that frequency.
 */
#include "control/PhysiologyCalibration.h"

#include <cmath>

namespace fenwip::control
{
const std::array<float, kCalibrationPoints> kF0Hz {
    1337.5f, 1817.5f, 2150.1f, 2405.1f, 2617.6f, 2800.1f, 2960.1f, 3105.1f, 3237.6f, 3360.1f,
    3472.6f, 3580.1f, 3682.6f, 3780.1f, 3875.1f, 3965.1f, 4050.1f, 4137.6f, 4220.1f, 4300.1f,
    4375.1f, 4452.6f, 4527.6f, 4600.1f, 4670.1f, 4742.6f, 4812.6f, 4880.1f, 4947.6f,
};

const std::array<float, kCalibrationPoints> kBetaAtF0 {
    -0.20f, -0.15f, -0.10f, -0.05f, 0.00f, 0.05f, 0.10f, 0.15f, 0.20f, 0.25f,
    0.30f,  0.35f,  0.40f,  0.45f,  0.50f, 0.55f, 0.60f, 0.65f, 0.70f, 0.75f,
    0.80f,  0.85f,  0.90f,  0.95f,  1.00f, 1.05f, 1.10f, 1.15f, 1.20f,
};

float crudeBetaFromMidi(float note, float bendSemitones) noexcept
{
    constexpr int last = kCalibrationPoints - 1;
    float f = std::pow(2.0f, (note + bendSemitones - 60.0f) / 12.0f) * kMiddleCHz;
    if (!(f >= kF0Hz[0])) // also catches NaN
        f = kF0Hz[0];
    if (f > kF0Hz[last])
        f = kF0Hz[last];
    // Segment: interior points strictly below f; the first segment includes
    // its lower end.
    int segment = 0;
    // Stops at last-1 so segment+1 stays in range; note 60 unbent gives 2473.8 Hz, which lands in
    // segment 3 (2405.1 to 2617.6).
    while (segment < last - 1 && kF0Hz[(size_t) segment + 1] < f)
        ++segment;
    const float lo = kF0Hz[(size_t) segment];
    const float hi = kF0Hz[(size_t) segment + 1];
    // For that example t is about 0.323, giving a tension of -0.05 + 0.05 × 0.323 ≈ -0.034; equal
    // neighbours would give t 0 instead of a division by zero.
    const float t = hi > lo ? (f - lo) / (hi - lo) : 0.0f;
    const float b0 = kBetaAtF0[(size_t) segment];
    const float b1 = kBetaAtF0[(size_t) segment + 1];
    return b0 + (b1 - b0) * t;
}
} // namespace fenwip::control
