#include "dsp/HalfbandDecimatorCascade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <ostream>
#include <vector>

namespace
{
using fenwip::dsp::HalfbandDecimator;
using fenwip::dsp::HalfbandDecimatorCascade;

struct DesignCase
{
    double hostRate;
    int oversampling;
    int factor;
    std::vector<int> taps;
    int latency;
};

// Readable test names: "48000 Hz x0".
void PrintTo(const DesignCase& c, std::ostream* os)
{
    *os << c.hostRate << " Hz x" << c.oversampling;
}

// Taps per stage (stage 0 first) and latencies of the oversampling design.
const DesignCase kDesigns[] = {
    {44100.0, 0, 4, {41, 173}, 48},       {44100.0, 1, 1, {}, 0},
    {44100.0, 2, 2, {173}, 43},           {44100.0, 4, 4, {41, 173}, 48},
    {44100.0, 8, 8, {33, 41, 173}, 50},   {48000.0, 0, 4, {37, 121}, 35},
    {48000.0, 1, 1, {}, 0},               {48000.0, 2, 2, {121}, 30},
    {48000.0, 4, 4, {37, 121}, 35},       {48000.0, 8, 8, {33, 37, 121}, 37},
    {88200.0, 0, 2, {41}, 10},            {88200.0, 1, 1, {}, 0},
    {88200.0, 2, 2, {41}, 10},            {88200.0, 4, 4, {33, 41}, 14},
    {88200.0, 8, 8, {33, 33, 41}, 16},    {96000.0, 0, 2, {37}, 9},
    {96000.0, 1, 1, {}, 0},               {96000.0, 2, 2, {37}, 9},
    {96000.0, 4, 4, {33, 37}, 13},        {96000.0, 8, 8, {33, 33, 37}, 15},
    {176400.0, 0, 1, {}, 0},              {176400.0, 2, 2, {33}, 8},
    {176400.0, 4, 4, {33, 33}, 12},       {176400.0, 8, 8, {33, 33, 33}, 14},
    {192000.0, 0, 1, {}, 0},              {192000.0, 1, 1, {}, 0},
    {192000.0, 2, 2, {33}, 8},            {192000.0, 4, 4, {33, 33}, 12},
    {192000.0, 8, 8, {33, 33, 33}, 14},
    // Values that are not factors behave like automatic.
    {48000.0, 3, 4, {37, 121}, 35},       {48000.0, 5, 4, {37, 121}, 35},
    {48000.0, 6, 4, {37, 121}, 35},       {48000.0, 7, 4, {37, 121}, 35},
    {48000.0, -1, 4, {37, 121}, 35},
    // 22.05 kHz needs factor 8: stages at 176.4, 88.2 and 44.1 kHz.
    {22050.0, 0, 8, {41, 173, 681}, 194},
    // A rate that is not positive counts as 48000.
    {0.0, 0, 4, {37, 121}, 35},
};

class CascadeDesign : public ::testing::TestWithParam<DesignCase>
{
};

TEST_P(CascadeDesign, TapsPerStageAndLatencyMatchTheDesignTable)
{
    const DesignCase& c = GetParam();
    HalfbandDecimatorCascade cascade;
    cascade.prepare(c.hostRate, 32, c.oversampling);
    EXPECT_EQ(cascade.factor(), c.factor);
    ASSERT_EQ(cascade.stageCount(), static_cast<int>(c.taps.size()));
    for (int s = 0; s < cascade.stageCount(); ++s)
    {
        EXPECT_EQ(cascade.stage(s).tapCount(), c.taps[static_cast<size_t>(s)]) << "stage " << s;
        EXPECT_EQ(cascade.stage(s).tapCount() % 4, 1);
    }
    EXPECT_EQ(cascade.latency(), c.latency);
    EXPECT_EQ(cascade.capacity(), 32 * c.factor);
}

// Host sample j leaves the cascade once internal sample factor * j +
// factor - 1 is in, so an impulse in that last internal slot of host sample 0
// comes out after exactly the cascade's group delay: at the reported latency,
// or for a delay of n + 1/2 split evenly between n and n + 1 = the latency.
TEST_P(CascadeDesign, ImpulsePeaksAtTheReportedLatency)
{
    const DesignCase& c = GetParam();
    HalfbandDecimatorCascade cascade;
    cascade.prepare(c.hostRate, 32, c.oversampling);
    const int hostLength = 256;
    std::vector<float> out(static_cast<size_t>(hostLength));
    for (int chunk = 0; chunk * 32 < hostLength; ++chunk)
    {
        std::fill(cascade.internalBuffer(), cascade.internalBuffer() + cascade.capacity(), 0.0f);
        if (chunk == 0)
            cascade.internalBuffer()[cascade.factor() - 1] = 1.0f;
        cascade.decimate(32 * cascade.factor(), out.data() + chunk * 32);
    }
    const auto magnitudeLess = [](float a, float b) { return std::fabs(a) < std::fabs(b); };
    const int peakIndex = static_cast<int>(std::max_element(out.begin(), out.end(), magnitudeLess) - out.begin());
    double delay = 0.0;
    for (int s = 0, divisor = 1; s < cascade.stageCount(); ++s, divisor *= 2)
        delay += cascade.stage(s).centre() / static_cast<double>(cascade.factor() / divisor);
    const int latency = cascade.latency();
    if (delay == std::floor(delay))
    {
        EXPECT_EQ(peakIndex, latency);
    }
    else
    {
        ASSERT_EQ(delay - std::floor(delay), 0.5);
        EXPECT_TRUE(peakIndex == latency || peakIndex == latency - 1) << "peak at " << peakIndex;
        EXPECT_NEAR(out[static_cast<size_t>(latency)], out[static_cast<size_t>(latency - 1)], 1.0e-6);
    }
    // Unit gain at DC: the whole response sums to 1 / factor per impulse.
    EXPECT_NEAR(std::accumulate(out.begin(), out.end(), 0.0) * cascade.factor(), 1.0, 1.0e-5);
}

INSTANTIATE_TEST_SUITE_P(HostRatesAndFactors, CascadeDesign, ::testing::ValuesIn(kDesigns));

TEST(HalfbandDecimator, TapsSumToOneWithAnExactHalfbandShape)
{
    for (double rate : {352800.0, 192000.0, 96000.0, 88200.0, 384000.0})
    {
        SCOPED_TRACE(rate);
        HalfbandDecimator stage;
        stage.design(rate);
        const auto& taps = stage.coefficients();
        const int c = stage.centre();
        EXPECT_NEAR(std::accumulate(taps.begin(), taps.end(), 0.0), 1.0, 1.0e-12);
        for (int k = 2; k <= c; k += 2)
        {
            EXPECT_EQ(taps[static_cast<size_t>(c + k)], 0.0);
            EXPECT_EQ(taps[static_cast<size_t>(c - k)], 0.0);
        }
        for (int k = 1; k <= c; ++k)
            EXPECT_EQ(taps[static_cast<size_t>(c + k)], taps[static_cast<size_t>(c - k)]);
    }
    HalfbandDecimator stage37;
    stage37.design(192000.0);
    ASSERT_EQ(stage37.tapCount(), 37);
    EXPECT_NEAR(stage37.coefficients()[18], 0.500001092, 5.0e-10);
}

// A stage produces its first output on the second input after a reset, and
// then one for every second input, whatever the chunking.
TEST(HalfbandDecimator, OutputPhaseSurvivesOddChunks)
{
    HalfbandDecimator whole;
    HalfbandDecimator pieces;
    whole.design(192000.0);
    pieces.design(192000.0);
    std::vector<float> in(200);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)) + (i % 7 == 0 ? 0.5 : 0.0));
    std::vector<float> expected(100);
    std::vector<float> actual(100);
    EXPECT_EQ(whole.process(in.data(), 1, expected.data()), 0);
    EXPECT_EQ(whole.process(in.data() + 1, 199, expected.data()), 100);
    int written = 0;
    for (int start = 0, size = 1; start < 200; start += size, size = size % 5 + 1)
        written += pieces.process(in.data() + start, std::min(size, 200 - start), actual.data() + written);
    ASSERT_EQ(written, 100);
    EXPECT_EQ(expected, actual);

    // Reset returns the stage to the state after design.
    pieces.reset();
    std::vector<float> again(100);
    EXPECT_EQ(pieces.process(in.data(), 200, again.data()), 100);
    whole.reset();
    EXPECT_EQ(whole.process(in.data(), 200, expected.data()), 100);
    EXPECT_EQ(expected, again);
}

// The direct form of the stage: y = 0.5 H(c) + sum over odd k of
// tap(c + k) (H(c - k) + H(c + k)), H(j) the input j before the newest.
TEST(HalfbandDecimator, MatchesTheDirectFormBitForBit)
{
    HalfbandDecimator stage;
    stage.design(96000.0);
    const int taps = stage.tapCount();
    const int c = stage.centre();
    std::vector<float> in(1000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(std::cos(0.37 * static_cast<double>(i) * static_cast<double>(i % 13)));
    std::vector<float> out(500);
    ASSERT_EQ(stage.process(in.data(), 1000, out.data()), 500);
    auto input = [&](int index) { return index >= 0 ? static_cast<double>(in[static_cast<size_t>(index)]) : 0.0; };
    for (int o = 0; o < 500; ++o)
    {
        const int newest = 2 * o + 1;
        double y = 0.5 * input(newest - c);
        for (int k = 1; k <= c; k += 2)
            y += stage.coefficients()[static_cast<size_t>(c + k)] * (input(newest - c + k) + input(newest - c - k));
        ASSERT_EQ(out[static_cast<size_t>(o)], static_cast<float>(y)) << "output " << o;
    }
    (void) taps;
}

// 90 dB design: a tone in the band the stage removes is attenuated that far
// once folded, a tone well inside the pass band keeps its level.
TEST(HalfbandDecimator, StopBandAndPassBand)
{
    auto levelAfter = [](double rate, double hz) {
        HalfbandDecimator stage;
        stage.design(rate);
        const int n = 8192;
        std::vector<float> in(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            in[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * hz * i / rate));
        std::vector<float> out(static_cast<size_t>(n / 2));
        stage.process(in.data(), n, out.data());
        // RMS over whole periods of the 4.8-sample tones, scaled to a peak.
        double sum = 0.0;
        for (int i = n / 2 - 2040; i < n / 2; ++i)
            sum += static_cast<double>(out[static_cast<size_t>(i)]) * out[static_cast<size_t>(i)];
        return std::sqrt(2.0 * sum / 2040.0);
    };
    EXPECT_NEAR(levelAfter(96000.0, 10000.0), 1.0, 1.0e-3);
    EXPECT_LT(levelAfter(96000.0, 30000.0), 1.0e-4);  // stop band starts at 28 kHz
    EXPECT_NEAR(levelAfter(192000.0, 20000.0), 1.0, 1.0e-3);
    EXPECT_LT(levelAfter(192000.0, 90000.0), 1.0e-4);
}

TEST(HalfbandDecimatorCascade, FactorOneCopiesAndResetClears)
{
    HalfbandDecimatorCascade cascade;
    cascade.prepare(48000.0, 16, 1);
    ASSERT_EQ(cascade.factor(), 1);
    for (int i = 0; i < 16; ++i)
        cascade.internalBuffer()[i] = static_cast<float>(i) - 3.5f;
    std::vector<float> out(16, 99.0f);
    cascade.decimate(16, out.data());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[static_cast<size_t>(i)], static_cast<float>(i) - 3.5f);

    // A reset cascade renders silence from silence, whatever ran before.
    cascade.prepare(48000.0, 16, 0);
    std::fill(cascade.internalBuffer(), cascade.internalBuffer() + cascade.capacity(), 1.0f);
    cascade.decimate(cascade.capacity(), out.data());
    cascade.reset();
    for (int i = 0; i < cascade.capacity(); ++i)
        EXPECT_EQ(cascade.internalBuffer()[i], 0.0f);
    cascade.decimate(cascade.capacity(), out.data());
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
}

// A count larger than the buffers is clamped: no write past out's m samples.
TEST(HalfbandDecimatorCascade, OversizedCountStaysInBounds)
{
    HalfbandDecimatorCascade cascade;
    cascade.prepare(48000.0, 8, 4);
    std::vector<float> out(9, -7.0f);
    cascade.decimate(1000, out.data());
    EXPECT_EQ(out[8], -7.0f);
    cascade.decimate(-5, out.data());
    EXPECT_EQ(out[8], -7.0f);
}
} // namespace
