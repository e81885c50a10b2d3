#pragma once

#include <cstdint>

namespace fenwip
{
// What every voice is given when the host prepares.
struct ProcessSpec
{
    double sampleRate = 48000.0;
    std::int32_t maximumBlock = 32;  // the control sub-block, not the host's block
    std::int32_t oversampling = 0;   // factor 1, 2, 4 or 8; 0 = automatic
};
} // namespace fenwip
