#include "model/BilateralSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using fenwip::model::BilateralSource;
using fenwip::model::LabialOscillator;
using fenwip::model::restDisplacement;
using fenwip::model::TensionNoise;

struct RestCase
{
    double alpha;
    double beta;
    double expected;
};

TEST(RestDisplacement, KnownRestPoints)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const RestCase cases[] = {
        {-0.1, 0.3, 0.7797308969948245},  {-0.7, 0.3, 1.2228087873468754},
        {-0.1, -0.3, 1.2920823491642208}, {-0.1, 1.2, 0.08939793625317231},
        {0.0, 0.3, 0.0},                  {0.45, 0.3, 0.0},
        {nan, 0.3, 0.0},                  {-0.1, std::numeric_limits<double>::infinity(), 0.0},
    };
    for (const RestCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " beta " << c.beta);
        EXPECT_NEAR(restDisplacement(c.alpha, c.beta), c.expected, 1.0e-13);
    }
}

// A rest point is a fixed point: stepping with the same controls keeps the
// lips still, at every rate and time scale the voice uses.
TEST(LabialOscillator, RestPointStaysPut)
{
    for (double beta : {-0.3, 0.3, 1.2})
    {
        LabialOscillator side;
        side.prepare(192000.0);
        side.restAt(-0.7, beta);
        const double rest = side.x;
        for (int i = 0; i < 20000; ++i)
            side.step(-0.7, beta, 24000.0);
        EXPECT_NEAR(side.x, rest, 1.0e-9) << "beta " << beta;
        EXPECT_NEAR(side.v, 0.0, 1.0e-5);
        EXPECT_EQ(side.resetCount, 0);
    }
}

TEST(LabialOscillator, PrepareSetsStepAndRest)
{
    LabialOscillator side;
    side.x = 5.0;
    side.v = 3.0;
    side.resetCount = 7;
    side.prepare(0.0);
    EXPECT_EQ(side.dt, 1.0 / 192000.0);
    EXPECT_NEAR(side.x, 0.7797308969948245, 1.0e-13);
    EXPECT_EQ(side.v, 0.0);
    EXPECT_EQ(side.resetCount, 0);
    side.prepare(96000.0);
    EXPECT_EQ(side.dt, 1.0 / 96000.0);
}

// |x| = 10.5 after the step restarts at the rest point of that step's
// controls; exactly 10 passes. With gamma 0 the state does not move.
TEST(LabialOscillator, BlowUpGuard)
{
    LabialOscillator side;
    side.prepare(192000.0);
    side.x = 10.5;
    side.v = 0.0;
    side.step(-0.1, 0.3, 0.0);
    EXPECT_NEAR(side.x, 0.7797308969948245, 1.0e-13);
    EXPECT_EQ(side.v, 0.0);
    EXPECT_EQ(side.resetCount, 1);

    side.x = -10.0;
    side.step(-0.1, 0.3, 0.0);
    EXPECT_EQ(side.x, -10.0);
    EXPECT_EQ(side.resetCount, 1);

    side.x = 0.5;
    side.v = std::numeric_limits<double>::quiet_NaN();
    side.step(-0.7, 0.3, 24000.0);
    EXPECT_NEAR(side.x, 1.2228087873468754, 1.0e-13);
    EXPECT_EQ(side.resetCount, 2);

    // A NaN time scale cannot leave NaN in the state either.
    side.step(-0.7, 0.3, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isfinite(side.x) && std::isfinite(side.v));
}

struct Tone
{
    double hz = 0.0;
    int resets = 0;
    double span = 0.0;
};

// Oscillates one side for 0.1 s after 20 ms of settling and measures its
// frequency from upward crossings of the middle of its swing.
Tone singSide(double rate, double alpha, double beta, double gamma, bool subdivide)
{
    LabialOscillator side;
    side.prepare(rate);
    side.restAt(alpha, beta);
    side.v = 100.0;
    const int substeps = subdivide ? LabialOscillator::substepsFor(gamma, side.dt) : 1;
    const int settle = static_cast<int>(rate * 0.02);
    const int length = static_cast<int>(rate * 0.1);
    std::vector<double> xs(static_cast<std::size_t>(length));
    for (int i = 0; i < settle; ++i)
        side.stepSubdivided(alpha, beta, gamma, substeps);
    for (double& x : xs)
    {
        side.stepSubdivided(alpha, beta, gamma, substeps);
        x = side.x;
    }
    Tone tone;
    double low = xs[0], high = xs[0];
    for (double x : xs)
    {
        low = std::min(low, x);
        high = std::max(high, x);
    }
    const double middle = 0.5 * (low + high);
    int first = -1, last = -1, crossings = 0;
    for (int i = 1; i < length; ++i)
        if (xs[static_cast<std::size_t>(i - 1)] < middle && xs[static_cast<std::size_t>(i)] >= middle)
        {
            if (first < 0)
                first = i;
            last = i;
            ++crossings;
        }
    tone.hz = crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
    tone.resets = side.resetCount;
    tone.span = high - low;
    return tone;
}

// A small body (time scale four times faster) at 48 kHz without
// oversampling: one step per sample blows up over and over (a click train);
// the subdivided step stays stable and sings the pitch the oscillator sings
// with automatic oversampling (192 kHz for a 48 kHz host).
TEST(LabialOscillator, SubdividedStepKeepsSmallBodiesStable)
{
    const double gamma = 26000.0 / 0.25;
    for (double beta : {-0.2, 0.3, 1.2})
    {
        SCOPED_TRACE(beta);
        const Tone plain = singSide(48000.0, 0.45, beta, gamma, false);
        EXPECT_GT(plain.resets, 100);
        const Tone reference = singSide(192000.0, 0.45, beta, gamma, false);
        ASSERT_EQ(reference.resets, 0);
        for (double rate : {44100.0, 48000.0, 96000.0})
        {
            SCOPED_TRACE(rate);
            const Tone fixed = singSide(rate, 0.45, beta, gamma, true);
            EXPECT_EQ(fixed.resets, 0);
            EXPECT_NEAR(fixed.span, reference.span, 0.05 * reference.span);
            // Crossings counted at the host rate resolve the pitch only well
            // below Nyquist.
            if (reference.hz < rate / 4.0)
            {
                EXPECT_NEAR(fixed.hz, reference.hz, 0.01 * reference.hz);
            }
        }
    }
}

TEST(LabialOscillator, SubstepCounts)
{
    EXPECT_EQ(LabialOscillator::substepsFor(24000.0, 1.0 / 192000.0), 1);
    EXPECT_EQ(LabialOscillator::substepsFor(104000.0, 1.0 / 176400.0), 1);  // automatic oversampling
    EXPECT_EQ(LabialOscillator::substepsFor(26000.0, 1.0 / 44100.0), 1);    // factor 1, normal body
    EXPECT_EQ(LabialOscillator::substepsFor(104000.0, 1.0 / 96000.0), 2);
    EXPECT_EQ(LabialOscillator::substepsFor(104000.0, 1.0 / 48000.0), 4);
    EXPECT_EQ(LabialOscillator::substepsFor(1.0e12, 1.0 / 48000.0), LabialOscillator::kMaxSubsteps);
    EXPECT_EQ(LabialOscillator::substepsFor(std::numeric_limits<double>::quiet_NaN(), 1.0 / 48000.0), 1);

    // One sub-step is the plain step, bit for bit.
    LabialOscillator a, b;
    a.prepare(192000.0);
    b.prepare(192000.0);
    a.v = b.v = 50.0;
    for (int i = 0; i < 1000; ++i)
    {
        a.step(0.3, 0.2, 24000.0);
        b.stepSubdivided(0.3, 0.2, 24000.0, 1);
    }
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.v, b.v);
}

TEST(BilateralSource, CoupledStepIsSymmetricAndMatchesUncoupledAtZero)
{
    BilateralSource source;
    source.prepare(192000.0);
    source.restAt(0.2, 0.3, 0.2, 0.3);
    source.left.v = source.right.v = 80.0;
    for (double k : {0.05, 0.2})
        for (int i = 0; i < 2000; ++i)
        {
            source.stepCoupled(0.3, 0.3, 0.3, 0.3, 24000.0, k);
            ASSERT_EQ(source.left.x, source.right.x);
            ASSERT_EQ(source.left.v, source.right.v);
        }

    // Against each side's own steps: the joint step with k = 0 (to rounding,
    // its coupling term adds 0), and process() without coupling, which steps
    // both sides in one pass (exactly), sub-stepped or not.
    struct Path
    {
        bool joint;
        int substeps;
        double tolerance;
    };
    for (const Path& path : {Path{true, 1, 1.0e-12}, Path{false, 1, 0.0}, Path{false, 3, 0.0}})
    {
        SCOPED_TRACE(testing::Message() << (path.joint ? "joint" : "process") << " x" << path.substeps);
        BilateralSource both;
        both.prepare(96000.0);
        LabialOscillator l, r;
        l.prepare(96000.0);
        r.prepare(96000.0);
        both.left.v = l.v = 40.0;
        both.right.v = r.v = -30.0;
        for (int i = 0; i < 2000; ++i)
        {
            if (path.joint)
                both.stepCoupled(0.3, 0.1, 0.25, 0.6, 30000.0, 0.0);
            else
                both.process(0.3, 0.1, 0.25, 0.6, 30000.0, 0.0, path.substeps);
            l.stepSubdivided(0.3, 0.1, 30000.0, path.substeps);
            r.stepSubdivided(0.25, 0.6, 30000.0, path.substeps);
        }
        EXPECT_NEAR(both.left.x, l.x, path.tolerance);
        EXPECT_NEAR(both.left.v, l.v, path.tolerance * 1.0e4);
        EXPECT_NEAR(both.right.x, r.x, path.tolerance);
        EXPECT_NEAR(both.right.v, r.v, path.tolerance * 1.0e4);
    }

    // Coupling pulls two different sides toward each other.
    BilateralSource apart;
    apart.prepare(192000.0);
    apart.restAt(-0.7, 0.3, -0.1, 0.3);
    const double gap = std::fabs(apart.left.x - apart.right.x);
    for (int i = 0; i < 4000; ++i)
        apart.stepCoupled(-0.7, 0.3, -0.1, 0.3, 24000.0, 0.2);
    EXPECT_LT(std::fabs(apart.left.x - apart.right.x), gap * 0.9);
}

// Priming at the activation each side really has at zero breath gives a
// start without movement; resting the right side at the left side's offset
// and a closed gate (the old priming) makes it jump when its gate is open or
// the left offset is not zero.
TEST(BilateralSource, RestAtTheZeroBreathActivationStartsSilently)
{
    struct Case
    {
        double offsetL, gateL, offsetR, gateR;
    };
    const Case cases[] = {{0.0, 1.0, 0.0, 0.0}, {-0.2, 1.0, 0.0, 0.0}, {0.0, 1.0, -0.1, 1.0}, {-0.3, 0.5, 0.3, 0.3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offsetL << " " << c.gateL << " " << c.offsetR << " " << c.gateR);
        const double alphaL = BilateralSource::restAlpha(c.offsetL, c.gateL);
        const double alphaR = BilateralSource::restAlpha(c.offsetR, c.gateR);
        BilateralSource source;
        source.prepare(192000.0);
        source.restAt(alphaL, 0.3, alphaR, 0.3);
        double loudest = 0.0;
        for (int i = 0; i < 4096; ++i)
        {
            const auto out = source.process(alphaL, 0.3, alphaR, 0.3, 24000.0, 0.0);
            loudest = std::max({loudest, std::fabs(out.left), std::fabs(out.right)});
        }
        EXPECT_LT(loudest, 1.0e-9);

        // The old rule: right side at (left alpha + right offset - 0.6).
        const double oldAlphaR = alphaL + c.offsetR - 0.6;
        if (std::fabs(restDisplacement(oldAlphaR, 0.3) - restDisplacement(alphaR, 0.3)) > 1.0e-6)
        {
            BilateralSource old;
            old.prepare(192000.0);
            old.restAt(alphaL, 0.3, oldAlphaR, 0.3);
            double jump = 0.0;
            for (int i = 0; i < 4096; ++i)
                jump = std::max(jump, std::fabs(old.process(alphaL, 0.3, alphaR, 0.3, 24000.0, 0.0).right));
            EXPECT_GT(jump, 1.0e-3);
        }
    }
    EXPECT_DOUBLE_EQ(BilateralSource::restAlpha(0.0, 1.0), -0.1);
    EXPECT_DOUBLE_EQ(BilateralSource::restAlpha(0.0, 0.0), -0.7);
    EXPECT_DOUBLE_EQ(BilateralSource::restAlpha(0.1, 7.0), 0.0);
}

TEST(BilateralSource, NoiseIsAPureFunctionOfTheSeed)
{
    auto draw = [](std::uint64_t seed, int side) {
        BilateralSource source;
        source.prepare(192000.0);
        source.noiseLeft.process();  // state from before the reseed must not matter
        source.resetNoise(seed);
        std::vector<double> values;
        for (int i = 0; i < 64; ++i)
            values.push_back(side == 0 ? source.noiseLeft.process() : source.noiseRight.process());
        return values;
    };
    EXPECT_EQ(draw(0, 0), draw(1, 0));
    EXPECT_EQ(draw(0, 1), draw(1, 1));
    EXPECT_NE(draw(1, 0), draw(1, 1));
    EXPECT_NE(draw(1, 0), draw(2, 0));
}

TEST(TensionNoise, BandwidthCoefficientsAndUnitVariance)
{
    TensionNoise noise;
    noise.prepare(192000.0);
    EXPECT_NEAR(noise.coeff, std::exp(-2.0 * 3.14159265358979323846 * 300.0 / 192000.0), 1.0e-15);
    double sum = 0.0, sumSquares = 0.0;
    const int n = 400000;
    for (int i = 0; i < n; ++i)
    {
        const double v = noise.process();
        sum += v;
        sumSquares += v * v;
    }
    const double mean = sum / n;
    EXPECT_NEAR(sumSquares / n - mean * mean, 1.0, 0.1);

    noise.setBandwidth(1.0e9);
    EXPECT_NEAR(noise.coeff, 0.0, 1.0e-12);
    EXPECT_NEAR(noise.norm, 1.0, 1.0e-6);
    noise.setBandwidth(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(noise.bandwidthHz, 1.0e9);
    noise.sampleRate = 0.0;
    noise.setBandwidth(100.0);
    EXPECT_EQ(noise.coeff, 0.0);
}
} // namespace
