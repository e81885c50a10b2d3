/*
 * Computes the plate's paper texture as a pure function of each paper pixel, with no shared state.
 * paperTerms combines three octaves of value noise, per-pixel hash grain, a vignette and a glow
 * about one point, and tent-shaped crease and lit-edge lines. noiseOctave blends hashed lattice
 * corners with smoothstep weights. paperPixel weighs the terms differently for red, green and
 * blue, and makePaper writes one pixel for every cell of the paper image.
 */
#include "Paper.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui
{
namespace
{
float noiseOctave(float x, float y, float fx, float fy, std::uint32_t seed)
{
    const float cellX = std::floor(x * fx);
    const float cellY = std::floor(y * fy);
    const float tx = x * fx - cellX;
    const float ty = y * fy - cellY;
    // Smoothstep weight: tx 0.25 gives 0.15625, tx 0.5 gives 0.5.
    const float sx = (3.0f - 2.0f * tx) * tx * tx;
    const float sy = (3.0f - 2.0f * ty) * ty * ty;
    const auto ix = static_cast<std::uint32_t>(static_cast<std::int32_t>(cellX));
    const auto iy = static_cast<std::uint32_t>(static_cast<std::int32_t>(cellY));
    auto corner = [seed](std::uint32_t cx, std::uint32_t cy) {
        return paperHash(cx * 374761393u + cy * 668265263u + seed);
    };
    const float top = corner(ix, iy) + sx * (corner(ix + 1, iy) - corner(ix, iy));
    const float bottom = corner(ix, iy + 1) + sx * (corner(ix + 1, iy + 1) - corner(ix, iy + 1));
    return top + sy * (bottom - top);
}

juce::uint8 channel(float value)
{
    // Negative values and NaN both fail this test and give 0.
    if (!(value > 0.0f))
        return 0;
    return static_cast<juce::uint8>(std::min(value, 255.0f)); // truncated
}

float tent(float distance, float halfWidth)
{
    return std::max(0.0f, 1.0f - std::abs(distance) / halfWidth);
}
} // namespace

float paperHash(std::uint32_t n)
{
    const std::uint32_t h = (n ^ (n >> 13)) * 1274126177u;
    // Both parts fit in 24 bits, so the result lies in 0..1.
    return static_cast<float>((h & 0xffffffu) ^ (h >> 16)) / 16777215.0f;
}

PaperTerms paperTerms(int j, int i)
{
    const float x = 2.0f * static_cast<float>(j);
    const float y = 2.0f * static_cast<float>(i);
    PaperTerms t;
    const float o1 = noiseOctave(x, y, 0.006f, 0.009f, static_cast<std::uint32_t>(-2048144777));
    const float o2 = noiseOctave(x, y, 0.02f, 0.025f, 198677742u);
    const float o3 = noiseOctave(x, y, 0.07f, 0.07f, static_cast<std::uint32_t>(-1849467035));
    t.noise = 2.0f * (0.55f * o1 + 0.3f * o2 + 0.15f * o3 - 0.5f);
    const auto row = static_cast<std::uint32_t>(i);
    const auto column = static_cast<std::uint32_t>(j);
    t.grain = 9.0f * (paperHash(0xb54a1e2fu + 668265263u * row + 374761393u * column) - 0.5f);
    const float dx = x / 1600.0f - 0.5f;
    const float dy = y / 1066.6666f - 0.46f;
    const float d = std::sqrt(dx * dx + 2.2f * dy * dy);
    // The vignette is 0 up to d = 0.3 and reaches 1 at d = 0.72.
    t.vignette = std::clamp((d - 0.3f) / 0.42f, 0.0f, 1.0f);
    t.glow = std::max(0.0f, 1.0f - d / 0.36f);
    // The crease peaks at 0.6 where x is 800 (column 400) and falls to 0 at 2.5 units away; at
    // column 399 it is 0.12.
    t.crease = 0.6f * tent(x - 800.0f, 2.5f) + 0.5f * tent(y - 533.3f, 2.5f);
    t.litEdge = 0.4f * tent(x - 803.0f, 3.0f) + 0.3f * tent(y - 536.0f, 3.0f);
    return t;
}

juce::PixelARGB paperPixel(int j, int i)
{
    const PaperTerms t = paperTerms(j, i);
    // Squaring keeps the darkening faint near the centre: a vignette of 0.5 counts as 0.25.
    const float v2 = t.vignette * t.vignette;
    const float r = 234.0f - 14.0f * t.crease + 10.0f * t.litEdge - 70.0f * v2 + 14.0f * t.glow + 9.0f * t.noise + t.grain;
    const float g = 220.0f - 16.0f * t.crease + 10.0f * t.litEdge - 78.0f * v2 + 14.0f * t.glow + 9.0f * t.noise + t.grain;
    const float b = 188.0f - 18.0f * t.crease + 8.0f * t.litEdge - 82.0f * v2 + 12.0f * t.glow + 7.0f * t.noise + t.grain;
    return juce::PixelARGB(255, channel(r), channel(g), channel(b));
}

juce::Image makePaper()
{
    // Left uncleared, because the loop below writes every pixel.
    juce::Image paper(juce::Image::ARGB, kPaperWidth, kPaperHeight, false);
    juce::Image::BitmapData pixels(paper, juce::Image::BitmapData::writeOnly);
    for (int i = 0; i < kPaperHeight; ++i)
        for (int j = 0; j < kPaperWidth; ++j)
            *reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(j, i)) = paperPixel(j, i);
    return paper;
}

} // namespace orvane::ui
