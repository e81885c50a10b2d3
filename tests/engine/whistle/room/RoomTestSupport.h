#pragma once

#include "dsp/Room.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Helpers shared by the room tests: stereo signals, a block-wise driver and
// the reference the room must reproduce.
namespace roomtest {

struct Stereo
{
    std::vector<float> left;
    std::vector<float> right;
};

inline Stereo silence(std::size_t n)
{
    return {std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f)};
}

// Decorrelated noise in [-amp, amp) over [from, to), from a fixed LCG.
inline void addNoise(Stereo& s, std::size_t from, std::size_t to, float amp, std::uint32_t seed)
{
    std::uint32_t x = seed;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return static_cast<float>(x >> 8) * (1.0f / 16777216.0f) * 2.0f - 1.0f;
    };
    for (std::size_t i = from; i < to && i < s.left.size(); ++i) {
        s.left[i] = amp * next();
        s.right[i] = amp * next();
    }
}

// Runs the room over the whole signal in place, in calls of the given sizes
// (cycled), with one switch state.
inline void run(fenwip::dsp::Room& room, Stereo& s, const std::vector<int>& callSizes, bool on)
{
    std::size_t at = 0;
    std::size_t call = 0;
    while (at < s.left.size()) {
        const std::size_t n = std::min<std::size_t>(
            static_cast<std::size_t>(callSizes[call++ % callSizes.size()]), s.left.size() - at);
        room.process(s.left.data() + at, s.right.data() + at, static_cast<int>(n), on);
        at += n;
    }
}

// The wet level the room's smoother reaches at each sample from 0.
inline std::vector<float> wetLevels(double rate, std::size_t n)
{
    const float coeff = static_cast<float>(1.0 - std::exp(-1.0 / (0.02 * rate)));
    std::vector<float> out(n);
    float level = 0.0f;
    for (float& v : out) {
        level += (fenwip::dsp::Room::kWetLevel - level) * coeff;
        v = level;
    }
    return out;
}

// Direct convolution in double, skipping zero input samples.
inline std::vector<double> convolve(const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] == 0.0f)
            continue;
        const std::size_t taps = std::min(h.size(), x.size() - i);
        for (std::size_t k = 0; k < taps; ++k)
            y[i + k] += static_cast<double>(x[i]) * h[k];
    }
    return y;
}

} // namespace roomtest
