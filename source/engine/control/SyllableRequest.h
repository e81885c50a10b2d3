#pragma once

#include <cstdint>

namespace fenwip::control {

// The playing mode's order to start one bank syllable now.
struct SyllableRequest
{
    std::int32_t syllable = 0;     // index into the bank's syllables
    std::int32_t sampleOffset = 0; // start inside the current sub-block, >= 0
    double pitchCents = 0.0;       // shift of the whole contour
    float level = 0.3f;            // velocity^1.5 * 0.28 + 0.12
    float pan = 0.0f;              // -1 left .. +1 right
    double stretch = 1.0;          // duration factor; 1 keeps the bank's length
    double rate = 1.0;             // range factor; 1 keeps the bank's excursions
};

} // namespace fenwip::control
