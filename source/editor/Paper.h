#pragma once

// The toned paper of the plate: value noise, grain, vignette, glow and the
// fold, computed at half the page resolution with fixed seeds so every build
// gives the same pixels.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace orvane::ui
{

inline constexpr int kPaperWidth = 800;
inline constexpr int kPaperHeight = 534;

struct PaperTerms
{
    float noise = 0.0f, grain = 0.0f, vignette = 0.0f, glow = 0.0f, crease = 0.0f, litEdge = 0.0f;
};

float paperHash(std::uint32_t n);
// The terms at paper pixel (column j, row i), that is page point (2j, 2i).
PaperTerms paperTerms(int j, int i);
juce::PixelARGB paperPixel(int j, int i);
juce::Image makePaper();

} // namespace orvane::ui
