/*
 * Tests softClip's pass-through, knee and limits, and DecibelSmoother's start value, settling,
 * fallbacks and coefficient, each against exact or closed-form numbers.
 */
#include "dsp/DecibelSmoother.h"
#include "dsp/SoftClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using fenwip::dsp::DecibelSmoother;
using fenwip::dsp::softClip;

TEST(SoftClip, Cases)
{
    struct Case { float in; float out; float tolerance; };
    const Case cases[] = {
        { 1.0e9f, 1.0f, 0.0f },
        { -1.0e9f, -1.0f, 0.0f },
        { -0.5f, -0.5f, 0.0f },
        { 0.8912509f, 0.8912509f, 0.0f },
        { 0.95f, 0.9449f, 1.0e-4f },
        { -0.95f, -0.9449f, 1.0e-4f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f },
        { std::numeric_limits<float>::infinity(), 0.0f, 0.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        // A zero tolerance demands exact results: inputs up to the knee pass unchanged, huge
        // values clamp to ±1, and non-finite input gives 0.
        EXPECT_NEAR(softClip(c.in), c.out, c.tolerance);
    }
}

TEST(SoftClip, ContinuousWithSlopeOneAtTheKnee)
{
    const float t = 0.8912509f;
    const float e = 1.0e-4f;
    // A central difference over ±1e-4 around the knee must have a slope near 1, so the curve joins
    // the straight part without a bend.
    EXPECT_NEAR((softClip(t + e) - softClip(t - e)) / (2 * e), 1.0f, 1.0e-2f);
    for (float x = 0.0f; x < 10.0f; x += 0.01f)
        ASSERT_LE(softClip(x), 1.0f);
}

TEST(DecibelSmoother, StartsOnTargetAndSettles)
{
    DecibelSmoother s;
    s.prepare(48000.0, -6.0f);
    EXPECT_NEAR(s.nextGain(), std::pow(10.0f, -0.3f), 1.0e-6f);
    s.setTargetDb(-48.0f);
    float g = 0.0f;
    for (int i = 0; i < 48000; ++i)
        g = s.nextGain();
    // Gain follows 10^(dB/20), as the -6 dB start value shows, so -48 dB settles near 0.00398
    // after one second at 48 kHz.
    EXPECT_NEAR(g, 0.00398f, 1.0e-5f);
    EXPECT_EQ(s.currentDb(), -48.0f);
}

TEST(DecibelSmoother, SilentAtMinus100AndIgnoresNonFiniteTargets)
{
    DecibelSmoother s;
    s.prepare(0.0, -100.0f);
    // A zero sample rate falls back to 48000.
    EXPECT_EQ(s.sampleRate(), 48000.0);
    EXPECT_EQ(s.nextGain(), 0.0f);
    s.setTargetDb(0.0f);
    // A NaN target is ignored, leaving the earlier 0 dB target in place.
    s.setTargetDb(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(s.targetDb(), 0.0f);
    for (int i = 0; i < 48000; ++i)
        ASSERT_TRUE(std::isfinite(s.nextGain()));
    EXPECT_FLOAT_EQ(s.nextGain(), 1.0f);
}

TEST(DecibelSmoother, CoefficientIsFiveMillisecondOnePole)
{
    DecibelSmoother s;
    s.prepare(44100.0, 0.0f);
    // At 44100 Hz the 5 ms pole spans 220.5 samples, giving a coefficient of about 0.004525.
    EXPECT_FLOAT_EQ(s.smoothingCoefficient(), (float) (1.0 - std::exp(-1.0 / (0.005 * 44100.0))));
}
