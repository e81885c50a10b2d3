#pragma once

#include <cstdint>

namespace fenwip::control {

inline constexpr int kScaleCount = 6;

// Degree counts of the perf.scale choices: chromatic, major, minor,
// pentatonic major, pentatonic minor, whole tone.
inline constexpr std::int32_t kScaleN[kScaleCount] = {12, 7, 7, 5, 5, 6};

// Degrees in semitones above the root; entries past the degree count are 0.
inline constexpr std::int32_t kScaleDeg[kScaleCount][12] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    {0, 2, 4, 5, 7, 9, 11, 0, 0, 0, 0, 0},
    {0, 2, 3, 5, 7, 8, 10, 0, 0, 0, 0, 0},
    {0, 2, 4, 7, 9, 0, 0, 0, 0, 0, 0, 0},
    {0, 3, 5, 7, 10, 0, 0, 0, 0, 0, 0, 0},
    {0, 2, 4, 6, 8, 10, 0, 0, 0, 0, 0, 0},
};

// The scale note (a whole semitone, in cents) nearest to cents. Scale 0 or
// below rounds to the nearest semitone (halves away from zero); otherwise
// (scale above 5 counts as 5) the notes whose pitch class is a degree above
// root (any integer, taken mod 12) within two octaves of cents are searched,
// and of equally near ones the first met wins: degrees in table order, then
// semitones upward. A non-finite cents, or one beyond 1e12, is returned
// unchanged.
double nearestScaleCents(double cents, std::int32_t scale, std::int32_t root) noexcept;

} // namespace fenwip::control
