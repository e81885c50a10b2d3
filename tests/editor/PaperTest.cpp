// The toned paper: sample pixels, the fold, vignette and glow.
#include "Paper.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvane::ui;

// Sample j and i are the pixel column and row. Every paper pixel must be fully opaque.
TEST(Paper, SamplePixelsMatchTheFormulas)
{
    // Computed apart, in double precision, from the paper's formulas; the
    // paper works in single precision, so a channel may differ by one.
    struct Sample
    {
        int j, i, r, g, b;
    };
    const Sample samples[] = {
        { 0, 0, 170, 148, 112 },     { 799, 533, 158, 136, 100 }, { 400, 245, 245, 230, 194 },
        { 400, 266, 233, 218, 182 }, { 401, 267, 246, 231, 196 }, { 402, 120, 238, 224, 192 },
        { 123, 456, 180, 159, 124 }, { 650, 30, 186, 166, 129 },  { 12, 500, 157, 135, 100 },
        { 777, 77, 181, 161, 127 },  { 250, 400, 221, 206, 173 }, { 401, 10, 188, 168, 132 },
        { 300, 268, 248, 234, 199 },
    };
    for (const Sample& s : samples)
    {
        SCOPED_TRACE(juce::String(s.j) + "," + juce::String(s.i));
        const juce::PixelARGB p = paperPixel(s.j, s.i);
        EXPECT_EQ(p.getAlpha(), 255);
        EXPECT_NEAR(p.getRed(), s.r, 1);
        EXPECT_NEAR(p.getGreen(), s.g, 1);
        EXPECT_NEAR(p.getBlue(), s.b, 1);
    }
}

// The crease term fades linearly over 2.5 units from the crease. At x 802 it is 0.6 × (1 − 2 /
// 2.5) = 0.12, and at y 532, 1.3 from 533.3, it is 0.5 × 0.48 = 0.24. The lit edge fades over 3
// units.
TEST(Paper, FoldDarkensTheCreaseAndLightensItsEdge)
{
    struct Case
    {
        int j, i;
        float crease, litEdge;
    };
    // Samples lie at even page coordinates: x 800 is on the vertical crease,
    // y 532 and 534 straddle the horizontal one at 533.3.
    const Case cases[] = {
        { 400, 100, 0.6f, 0.0f },                       // x 800
        { 401, 100, 0.6f * (1 - 2 / 2.5f), 0.4f * (1 - 1 / 3.0f) }, // x 802
        { 402, 100, 0.0f, 0.4f * (1 - 1 / 3.0f) },      // x 804
        { 403, 100, 0.0f, 0.0f },                       // x 806
        { 100, 266, 0.5f * (1 - 1.3f / 2.5f), 0.0f },   // y 532
        { 100, 267, 0.5f * (1 - 0.7f / 2.5f), 0.3f * (1 - 2 / 3.0f) }, // y 534
        { 100, 268, 0.0f, 0.3f * (1 - 0 / 3.0f) },      // y 536
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.j) + "," + juce::String(c.i));
        // Pixel (j, i) sits at page coordinates (2j, 2i), so j = 400 is x 800.
        const PaperTerms t = paperTerms(c.j, c.i);
        EXPECT_NEAR(t.crease, c.crease, 1e-4f);
        EXPECT_NEAR(t.litEdge, c.litEdge, 1e-4f);
    }
}

// At the light's centre the vignette is zero and the glow is almost full. At all four corner
// pixels the vignette is full and the glow is zero.
TEST(Paper, VignetteAndGlow)
{
    const PaperTerms centre = paperTerms(400, 245); // (800, 490), the centre of the light
    EXPECT_FLOAT_EQ(centre.vignette, 0.0f);
    EXPECT_NEAR(centre.glow, 1.0f, 0.01f);
    for (const auto& [j, i] : { std::pair { 0, 0 }, { 799, 0 }, { 0, 533 }, { 799, 533 } })
    {
        const PaperTerms corner = paperTerms(j, i);
        EXPECT_FLOAT_EQ(corner.vignette, 1.0f);
        EXPECT_FLOAT_EQ(corner.glow, 0.0f);
    }
}

TEST(Paper, TermsStayInTheirRangesEverywhere)
{
    // Every third pixel in each direction is sampled. Noise must stay within −1..1 and grain
    // within −4.5..4.5.
    for (int i = 0; i < kPaperHeight; i += 3)
        for (int j = 0; j < kPaperWidth; j += 3)
        {
            const PaperTerms t = paperTerms(j, i);
            ASSERT_GE(t.noise, -1.0f);
            ASSERT_LE(t.noise, 1.0f);
            ASSERT_GE(t.grain, -4.5f);
            ASSERT_LE(t.grain, 4.5f);
        }
}

// Two separate calls must give identical opaque 800 by 534 images at every fifth pixel. The image
// must also agree with paperPixel once its native pixel order is converted.
TEST(Paper, ImageIsOpaqueAndDeterministic)
{
    const juce::Image a = makePaper();
    const juce::Image b = makePaper();
    ASSERT_EQ(a.getWidth(), 800);
    ASSERT_EQ(a.getHeight(), 534);
    for (int i = 0; i < 534; i += 5)
        for (int j = 0; j < 800; j += 5)
        {
            ASSERT_EQ(a.getPixelAt(j, i).getAlpha(), 255);
            ASSERT_EQ(a.getPixelAt(j, i).getARGB(), b.getPixelAt(j, i).getARGB());
        }
    EXPECT_EQ(a.getPixelAt(123, 456).getARGB(), juce::Colour(paperPixel(123, 456).getNativeARGB()).getARGB());
}

TEST(Paper, HashStaysInTheUnitRange)
{
    // The inputs include zero, all bits set, the top bit alone and two arbitrary values. Each must
    // hash into the range 0..1, and zero must hash to exactly 0.
    for (const std::uint32_t n : { 0u, 1u, 0xffffffffu, 0x80000000u, 123456789u, 0xb54a1e2fu })
    {
        const float h = paperHash(n);
        EXPECT_GE(h, 0.0f);
        EXPECT_LE(h, 1.0f);
    }
    EXPECT_FLOAT_EQ(paperHash(0), 0.0f);
}
