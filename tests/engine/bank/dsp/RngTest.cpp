/*
 * Pins down Rng and its mix64 helper by exact values: seeding through two mixed 64-bit words into
 * four 32-bit state words, the raw output sequence, the derived draws that each take the top 24
 * bits of one output, and a polar-method gaussian that caches its second deviate. Several tests
 * run a second generator from the same seed as a reference and compare state words afterwards, so
 * each draw is checked for how many raw outputs it uses as well as for its value.
 */
#include "dsp/Rng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using fenwip::dsp::mix64;
using fenwip::dsp::Rng;

namespace {

// Compares the four state words one at a time so a failure names the word that differs.
void expectState(const Rng& rng, std::uint32_t s0, std::uint32_t s1, std::uint32_t s2, std::uint32_t s3)
{
    EXPECT_EQ(rng.s[0], s0);
    EXPECT_EQ(rng.s[1], s1);
    EXPECT_EQ(rng.s[2], s2);
    EXPECT_EQ(rng.s[3], s3);
}

} // namespace

TEST(Mix64, KnownValues)
{
    EXPECT_EQ(mix64(0), 0u);
    // splitmix64's first output from state 0 is mix64(golden gamma).
    EXPECT_EQ(mix64(0x9e3779b97f4a7c15ULL), 0xe220a8397b1dcdafULL);
}

TEST(Rng, DefaultStateIsSeedOneAndZeroCountsAsOne)
{
    Rng fresh;
    // Seeds 0 and 1 must both give this same state, so a default-built generator matches Rng(1)
    // and Rng(0).
    expectState(fresh, 0x89025cc1u, 0x910a2decu, 0x658eec67u, 0xbeeb8da1u);
    EXPECT_FALSE(fresh.hasCached);

    for (std::uint64_t seed : {0ull, 1ull})
    {
        SCOPED_TRACE(seed);
        Rng rng(12345);
        rng.gaussian(); // leaves a cached deviate that seeding must drop
        ASSERT_TRUE(rng.hasCached);
        rng.seed(seed);
        expectState(rng, 0x89025cc1u, 0x910a2decu, 0x658eec67u, 0xbeeb8da1u);
        EXPECT_FALSE(rng.hasCached);
        EXPECT_EQ(rng.cachedGaussian, 0.0f);
    }
}

TEST(Rng, SeedSplitsTwoMixedWords)
{
    const std::uint64_t seed = 0xdeadbeefcafef00dULL;
    // Each state half is mix64 of the seed plus one or two gamma steps; the low 32 bits fill the
    // lower state word and the high 32 bits the next.
    const std::uint64_t a = mix64(seed + 0x9e3779b97f4a7c15ULL);
    const std::uint64_t b = mix64(seed + 2 * 0x9e3779b97f4a7c15ULL);
    Rng rng(seed);
    expectState(rng, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a >> 32),
                static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b >> 32));
}

TEST(Rng, FirstOutputsAfterSeedOne)
{
    // Computed with an independent implementation of the published algorithm.
    const std::uint32_t expected[] = {0x47edea62u, 0xb3e6660bu, 0xfe08b43du,
                                      0x6f8bca7du, 0x4ac7256cu, 0xf5399113u};
    Rng rng;
    for (std::uint32_t value : expected)
        EXPECT_EQ(rng.nextU32(), value);
}

TEST(Rng, DerivedDrawsUseTopTwentyFourBits)
{
    Rng raw(77);
    Rng derived(77);
    // The derived generator makes one call per pass, cycling through four draw kinds, so each kind
    // must use exactly one raw output to stay in step with raw.
    for (int i = 0; i < 200; ++i)
    {
        const std::uint32_t top = raw.nextU32() >> 8;
        switch (i % 4)
        {
        case 0: EXPECT_EQ(derived.next24(), top); break;
        case 1: EXPECT_EQ(derived.uniform(), static_cast<double>(top) / 16777216.0); break;
        case 2: EXPECT_EQ(derived.uniformFloat(), static_cast<float>(top) * (1.0f / 16777216.0f)); break;
        // below(n) scales the 24-bit value by n and keeps the top bits: for top = 0x800000 and n =
        // 10, (0x800000 × 10) >> 24 = 5.
        default: EXPECT_EQ(derived.below(10), static_cast<int>((std::uint64_t{top} * 10u) >> 24)); break;
        }
    }
}

TEST(Rng, UniformStaysBelowOne)
{
    // State chosen so that s[0] + s[3] is all ones: the largest 24-bit output.
    Rng rng(0xffffff00u, 0u, 0u, 0x000000ffu);
    // The largest 24-bit value 0xffffff divided by 2^24 is exactly 1 − 2^-24, so the top of
    // uniform's range stays under 1.
    EXPECT_EQ(rng.uniform(), 1.0 - std::ldexp(1.0, -24));
    // A second generator is built because the first draw advanced rng.
    Rng rng2(0xffffff00u, 0u, 0u, 0x000000ffu);
    EXPECT_LT(rng2.uniformFloat(), 1.0f);
}

TEST(Rng, BelowWithDegenerateRangeReturnsZeroAndAdvances)
{
    // Zero, one and negative n all return 0 but still use one raw output, checked against a
    // reference that calls nextU32 once.
    for (int n : {0, 1, -5})
    {
        SCOPED_TRACE(n);
        Rng rng(9);
        Rng reference(9);
        EXPECT_EQ(rng.below(n), 0);
        reference.nextU32();
        expectState(rng, reference.s[0], reference.s[1], reference.s[2], reference.s[3]);
    }
    Rng rng(3);
    for (int i = 0; i < 10000; ++i)
    {
        const int v = rng.below(7);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 7);
    }
}

TEST(Rng, GaussianPairIsPolarMethodAndCached)
{
    Rng rng(2024);
    Rng mirror(2024);
    float x = 0.0f, y = 0.0f, r = 0.0f;
    // Replays the rejection loop by hand: pairs in the square (−1, 1)² are drawn until the squared
    // radius lies strictly inside (0, 1).
    do
    {
        x = 2.0f * mirror.uniformFloat() - 1.0f;
        y = 2.0f * mirror.uniformFloat() - 1.0f;
        r = x * x + y * y;
    } while (r == 0.0f || r >= 1.0f);
    const float m = std::sqrt(-2.0f * std::log(r) / r);

    EXPECT_EQ(rng.gaussian(), x * m);
    // State after the first deviate, so the second call can be shown to draw nothing.
    const Rng afterFirst = rng;
    EXPECT_EQ(rng.gaussian(), y * m);
    // The cached half does not advance the state.
    expectState(rng, afterFirst.s[0], afterFirst.s[1], afterFirst.s[2], afterFirst.s[3]);
    expectState(rng, mirror.s[0], mirror.s[1], mirror.s[2], mirror.s[3]);
    EXPECT_FALSE(rng.hasCached);
}

TEST(Rng, GaussianHasUnitSpread)
{
    Rng rng(5);
    double sum = 0.0, sumSq = 0.0;
    const int count = 200000;
    for (int i = 0; i < count; ++i)
    {
        const double g = rng.gaussian();
        ASSERT_TRUE(std::isfinite(g));
        sum += g;
        sumSq += g * g;
    }
    const double mean = sum / count;
    EXPECT_NEAR(mean, 0.0, 0.01);
    // Variance is the mean of squares minus the squared mean.
    EXPECT_NEAR(sumSq / count - mean * mean, 1.0, 0.02);
}

TEST(Rng, SameSeedSameSequenceAndAllZeroWordsAreRepaired)
{
    Rng a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i)
    {
        const std::uint32_t va = a.nextU32();
        ASSERT_EQ(va, b.nextU32());
        // One differing value in 100 draws is enough to show seeds 42 and 43 diverge.
        differs = differs || va != c.nextU32();
    }
    EXPECT_TRUE(differs);

    Rng zero(0u, 0u, 0u, 0u);
    // An all-zero state must become 1, 0, 0, 0, and the first output is then 1 + 0 = 1.
    expectState(zero, 1u, 0u, 0u, 0u);
    EXPECT_EQ(zero.nextU32(), 1u);
}
