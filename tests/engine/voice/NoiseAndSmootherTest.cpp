#include "dsp/ExpTanh.h"
#include "dsp/Rng.h"
#include "dsp/Smoother.h"
#include "model/AspirationNoise.h"
#include "model/TensionNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
using fenwip::dsp::Smoother;
using fenwip::model::AspirationNoise;

constexpr double kPi = 3.14159265358979323846;

// Smoothers of a pitch term, a body scale and a mix value, at the rates the
// voice runs them: each lands exactly on its target and then holds it bit
// for bit; a plain float one-pole stalls short (about a cent for gamma).
TEST(Smoother, SettlesExactlyOnTarget)
{
    struct Case
    {
        double rate, time, from, to;
    };
    const Case cases[] = {
        {192000.0, 0.02, 24000.0, 24100.0}, {192000.0, 0.05, 1.0, 2.0},  {96000.0, 0.02, 0.3, 0.0},
        {352800.0, 0.05, 4.0, 0.25},        {48000.0, 0.02, -48.0, 12.0}, {44100.0, 0.0, 1.0, 3.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.time << " " << c.from << " -> " << c.to);
        Smoother smoother;
        smoother.prepare(c.rate, c.time);
        smoother.jump(c.from);
        smoother.setTarget(c.to);
        const int limit = static_cast<int>(c.rate * std::max(c.time, 0.001) * 60.0);
        int ticks = 0;
        while (!smoother.settled() && ticks < limit)
        {
            smoother.tick();
            ++ticks;
        }
        EXPECT_EQ(smoother.current, static_cast<float>(c.to));
        EXPECT_LT(ticks, limit);
        smoother.tick();
        EXPECT_EQ(smoother.current, static_cast<float>(c.to));
    }
}

// The fault the snap mends: the plain float one-pole toward a time scale of
// 24100 stops for good about a cent short of it.
TEST(Smoother, PlainFloatOnePoleStallsShort)
{
    const float coeff = static_cast<float>(1.0 - std::exp(-1.0 / (192000.0 * 0.05)));
    float plain = 24000.0f;
    for (int i = 0; i < 2000000; ++i)
        plain += (24100.0f - plain) * coeff;
    EXPECT_GT(24100.0f - plain, 1.0f);
    EXPECT_GT(1200.0 * std::log2(24100.0 / plain), 0.05);  // cents short
}

// Decaying toward 0 never leaves a denormal in the state.
TEST(Smoother, NeverDecaysIntoDenormals)
{
    Smoother smoother;
    smoother.prepare(192000.0, 0.02);
    smoother.jump(1.0);
    smoother.setTarget(0.0);
    for (int i = 0; i < 2000000; ++i)
    {
        const float v = smoother.tick();
        ASSERT_TRUE(v == 0.0f || std::fpclassify(v) == FP_NORMAL) << "tick " << i;
    }
    EXPECT_EQ(smoother.current, 0.0f);
}

TEST(Smoother, CoefficientAndNonFiniteValues)
{
    Smoother smoother;
    smoother.prepare(192000.0, 0.02);
    EXPECT_EQ(smoother.coeff, static_cast<float>(1.0 - std::exp(-1.0 / (192000.0 * 0.02))));
    smoother.jump(3.0);
    smoother.setTarget(std::numeric_limits<double>::quiet_NaN());
    smoother.jump(std::numeric_limits<double>::infinity());
    EXPECT_EQ(smoother.target, 3.0f);
    EXPECT_EQ(smoother.tick(), 3.0f);
    smoother.setTarget(1.0e300);  // overflows float: ignored as well
    EXPECT_EQ(smoother.target, 3.0f);
    // The first ticks follow the plain one-pole exactly.
    smoother.setTarget(5.0);
    float plain = 3.0f;
    for (int i = 0; i < 100; ++i)
    {
        plain += (5.0f - plain) * smoother.coeff;
        EXPECT_EQ(smoother.tick(), plain);
    }
}

TEST(ExpTanh, StaysWithinItsStatedErrorOfStdTanh)
{
    double worst = 0.0;
    for (double x = -40.0; x <= 40.0; x += 0.0001373)
    {
        const double value = fenwip::dsp::expTanh(x);
        worst = std::max(worst, std::fabs(value - std::tanh(x)));
        ASSERT_LE(std::fabs(value), 1.0);
    }
    EXPECT_LE(worst, 4.5e-16);
    EXPECT_EQ(fenwip::dsp::expTanh(0.0), 0.0);
    EXPECT_EQ(fenwip::dsp::expTanh(std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_EQ(fenwip::dsp::expTanh(-std::numeric_limits<double>::infinity()), -1.0);
    EXPECT_TRUE(std::isnan(fenwip::dsp::expTanh(std::numeric_limits<double>::quiet_NaN())));
}

// The response of the band-pass at hz, from its difference equation.
double bandPassGain(const AspirationNoise& n, double hz)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / n.rate);
    const std::complex<double> num = n.b0 + n.b1 * z1 + n.b2 * z1 * z1;
    const std::complex<double> den = 1.0 + n.a1 * z1 + n.a2 * z1 * z1;
    return std::abs(num / den);
}

TEST(AspirationNoise, CentreAndPeakGain)
{
    struct Case
    {
        double rate, centre, expected;
    };
    // Body scale 4 centres the band at 1000 Hz, 0.25 at min(0.45 R, 16000).
    const Case cases[] = {{192000.0, -1.0, 4000.0}, {192000.0, 1000.0, 1000.0}, {192000.0, 16000.0, 16000.0},
                          {0.0, -1.0, 4000.0}, {8000.0, -1.0, 3600.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.centre);
        AspirationNoise noise;
        noise.prepare(c.rate);
        if (c.centre > 0.0)
            noise.setCentre(std::min(noise.maxCentreHz(), c.centre));
        EXPECT_EQ(noise.centreHz, c.expected);
        EXPECT_NEAR(bandPassGain(noise, c.expected), 1.0, 1.0e-9);
        EXPECT_LT(bandPassGain(noise, c.expected / 8.0), 0.3);
    }
    AspirationNoise noise;
    noise.prepare(192000.0);
    const double b0 = noise.b0;
    noise.setCentre(std::numeric_limits<double>::quiet_NaN());
    noise.setCentre(-5.0);
    EXPECT_EQ(noise.b0, b0);
}

TEST(AspirationNoise, SeedZeroEqualsSeedOneAndSeedsDiffer)
{
    auto draw = [](std::uint64_t seed) {
        AspirationNoise noise;
        noise.prepare(192000.0);
        noise.next();
        noise.reseed(seed);
        std::vector<double> values;
        for (int i = 0; i < 64; ++i)
            values.push_back(noise.next());
        return values;
    };
    EXPECT_EQ(draw(0), draw(1));
    EXPECT_NE(draw(1), draw(2));
}
} // namespace

// The voice draws a chunk's deviates ahead in one pass; they must be the
// deviates gaussian() gives, bit for bit, whatever the cache holds and
// whatever the lengths (odd lengths leave a cached second of a pair).
TEST(Rng, FillGaussianEqualsSuccessiveDraws)
{
    for (bool startCached : {false, true})
    {
        SCOPED_TRACE(startCached);
        fenwip::dsp::Rng filled(77);
        fenwip::dsp::Rng drawn(77);
        if (startCached)
        {
            filled.gaussian();
            drawn.gaussian();
        }
        for (int n : {0, 1, 2, 3, 7, 128, 5, 64, 1})
        {
            SCOPED_TRACE(n);
            std::vector<float> block(static_cast<size_t>(n) + 1, -99.0f);
            filled.fillGaussian(block.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(block[static_cast<size_t>(i)], drawn.gaussian()) << i;
            EXPECT_EQ(block[static_cast<size_t>(n)], -99.0f) << "wrote past the block";
            EXPECT_EQ(filled.hasCached, drawn.hasCached);
        }
    }
}

// Filtering a drawn deviate is the same as drawing inside the noise.
TEST(TensionAndBreathNoise, FilterOfADrawnDeviateEqualsProcess)
{
    fenwip::model::TensionNoise tensionA, tensionB;
    AspirationNoise breathA, breathB;
    for (auto* t : {&tensionA, &tensionB})
    {
        t->prepare(192000.0);
        t->reseed(5);
    }
    for (auto* b : {&breathA, &breathB})
    {
        b->prepare(192000.0);
        b->reseed(5);
    }
    std::vector<float> deviates(300);
    tensionB.rng.fillGaussian(deviates.data(), 300);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(tensionA.process(), tensionB.filter(deviates[static_cast<size_t>(i)])) << i;
    breathB.rng.fillGaussian(deviates.data(), 300);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(breathA.next(), breathB.filter(deviates[static_cast<size_t>(i)])) << i;
}
