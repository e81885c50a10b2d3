#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace fenwip::control {

// One control sub-block of a procedural song: what the perform control chain
// reads from a gesture source.
struct GestureFrame
{
    static constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();

    double pitchCents = 0.0;  // 6900 = A4
    double ampDb = 0.0;
    double tone = 0.5;        // 0..1
    double side = kUnset;     // -1 (left) .. 1 (right)
    bool active = false;
    // 0: throat-cavity frequency as a multiple of the sung frequency,
    // 1: beak gape, 2: interval in cents of a second voice; NaN when unset.
    std::array<double, 3> extra = {kUnset, kUnset, kUnset};

    // {0, 0, 0.5, NaN, false, NaN, NaN, NaN}: what a gap or an ended note gives.
    static GestureFrame silent() noexcept { return {}; }
};

// A generator of song gestures, one per voice slot. Audio thread: no
// allocation, no locks, nothing thrown.
class GestureSource
{
public:
    virtual ~GestureSource() = default;

    // Starts a note at pitchCents (6900 = A4); the seed fixes everything the
    // note will sing (0 counts as 1).
    virtual void noteOn(double pitchCents, std::int32_t velocity, std::uint32_t seed) noexcept = 0;

    // The sounding element finishes, then the source falls silent.
    virtual void noteOff() noexcept = 0;

    // Advances by one control period of dtSeconds; the frame describes the
    // start of that period.
    virtual GestureFrame next(double dtSeconds) noexcept = 0;
};

} // namespace fenwip::control
