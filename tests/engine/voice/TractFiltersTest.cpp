#include "dsp/DcBlocker.h"
#include "dsp/Lagrange3.h"
#include "dsp/Trachea.h"
#include "model/UpperVocalTract.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using fenwip::dsp::lagrange3Read;
using fenwip::dsp::Trachea;
using fenwip::model::UpperVocalTract;

constexpr double kPi = 3.14159265358979323846;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A line of 16 slots whose sample written k ago is 1 for k = probe, else 0:
// reading it gives the weight the reader puts on y(probe).
double weightOn(int probe, double delay, int writeIndex = 5)
{
    std::vector<double> line(16, 0.0);
    line[static_cast<std::size_t>((writeIndex - probe + 16) % 16)] = 1.0;
    return lagrange3Read(line.data(), 16, writeIndex, delay);
}

TEST(Lagrange3Read, WeightsOfKnownDelays)
{
    struct Case
    {
        double delay;
        double w[4];  // on y(1) .. y(4)
    };
    const Case cases[] = {
        {1.0, {1.0, 0.0, 0.0, 0.0}},
        {2.0, {0.0, 1.0, 0.0, 0.0}},
        {2.5, {-0.0625, 0.5625, 0.5625, -0.0625}},
        {1.5, {0.3125, 0.9375, -0.3125, 0.0625}},
        {0.25, {1.0, 0.0, 0.0, 0.0}},  // below 1 reads as 1
        {kNaN, {1.0, 0.0, 0.0, 0.0}},  // so does NaN
    };
    for (const Case& c : cases)
        for (int k = 1; k <= 4; ++k)
        {
            SCOPED_TRACE(testing::Message() << "delay " << c.delay << " y(" << k << ")");
            EXPECT_NEAR(weightOn(k, c.delay), c.w[k - 1], 1.0e-15);
            EXPECT_NEAR(weightOn(k, c.delay, 0), c.w[k - 1], 1.0e-15);  // wraps below slot 0
        }
    // Delay 7.25 reads y(6) .. y(9).
    EXPECT_NEAR(weightOn(6, 7.25) + weightOn(7, 7.25) + weightOn(8, 7.25) + weightOn(9, 7.25), 1.0, 1.0e-15);
    EXPECT_EQ(weightOn(5, 7.25), 0.0);
}

// Delays beyond the line, infinite delays and write indices outside the line
// stay inside it: the sanitizer build catches any stray read.
TEST(Lagrange3Read, NeverReadsOutsideTheLine)
{
    std::vector<double> line(8, 1.0);
    for (double delay : {7.0, 100.0, std::numeric_limits<double>::infinity(), -5.0, kNaN})
        for (int writeIndex : {0, 7, 8, -1, 123})
        {
            const double v = lagrange3Read(line.data(), 8, writeIndex, delay);
            EXPECT_NEAR(v, 1.0, 1.0e-12) << delay << " " << writeIndex;
        }
    EXPECT_EQ(lagrange3Read(nullptr, 8, 0, 2.0), 0.0);
    const auto far = fenwip::dsp::Lagrange3Weights::forDelay(std::numeric_limits<double>::infinity());
    EXPECT_EQ(far.first, 999999999);
}

std::vector<double> tracheaImpulse(Trachea& trachea, int length)
{
    std::vector<double> out(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        out[static_cast<std::size_t>(i)] = trachea.step(i == 0 ? 1.0 : 0.0);
    return out;
}

// Index of the sample with the largest magnitude in [from, to).
int peakIn(const std::vector<double>& x, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::fabs(x[static_cast<std::size_t>(i)]) > std::fabs(x[static_cast<std::size_t>(best)]))
            best = i;
    return best;
}

// The impulse leaves after the one-way trip (length / 350 m/s) and echoes
// once per round trip, inverted by a positive reflection; without loss the
// echo is exactly -reflection times the direct wave. The reader reproduces
// straight lines exactly, so each arrival's centroid is its exact delay. At
// 192 kHz a 70 mm windpipe is 76.8 samples round trip.
TEST(Trachea, EchoTiming)
{
    for (double bodyScale : {1.0, 2.0})
    {
        SCOPED_TRACE(bodyScale);
        Trachea trachea;
        trachea.prepare(192000.0);
        EXPECT_EQ(trachea.length(), 531);
        trachea.derive(70.0, bodyScale, 0.5, 0.0, 1.0);
        const double roundTrip = 2.0 * 0.070 * bodyScale / 350.0 * 192000.0;
        EXPECT_NEAR(trachea.tracheaDelay, roundTrip, 1.0e-9);
        const std::vector<double> out = tracheaImpulse(trachea, 1000);
        auto arrival = [&](double from, double to, double& sum) {
            double moment = 0.0;
            sum = 0.0;
            for (int i = static_cast<int>(from); i < static_cast<int>(to); ++i)
            {
                sum += out[static_cast<std::size_t>(i)];
                moment += i * out[static_cast<std::size_t>(i)];
            }
            return moment / sum;
        };
        const double oneWay = roundTrip / 2.0;
        double directSum = 0.0, echoSum = 0.0;
        EXPECT_NEAR(arrival(0.0, roundTrip, directSum), oneWay, 1.0e-9);
        EXPECT_NEAR(arrival(roundTrip, 2.0 * roundTrip, echoSum), oneWay + roundTrip, 1.0e-9);
        EXPECT_NEAR(directSum, 0.5, 1.0e-12);  // (1 - reflection)
        EXPECT_NEAR(echoSum, -0.5 * directSum, 1.0e-12);
        const int peak = peakIn(out, 0, 1000);
        EXPECT_NEAR(peak, oneWay, 1.0);
    }
}

TEST(Trachea, DerivedValues)
{
    Trachea unprepared;
    unprepared.derive(33.0, 1.0, 0.5, 0.3, 1.0);
    EXPECT_EQ(unprepared.step(1.0), 0.0);

    Trachea trachea;
    trachea.prepare(192000.0);
    trachea.derive(33.0, 1.0, 0.5, 1.0, 1.0);
    EXPECT_NEAR(trachea.lossCutoffHz, 3000.0, 1.0e-9);
    EXPECT_NEAR(trachea.lossCoeff, std::exp(-2.0 * kPi * 3000.0 / 192000.0), 1.0e-15);
    trachea.derive(33.0, 1.0, 0.5, 0.0, 1.0);
    EXPECT_EQ(trachea.lossCoeff, 0.0);
    EXPECT_EQ(trachea.lossCutoffHz, 0.0);
    // Clamps: 120 mm x 4 is the 480 mm limit; the longest delay fits the line.
    trachea.derive(120.0, 4.0, 2.0, 0.3, 9.0);
    EXPECT_EQ(trachea.tracheaMm, 480.0);
    EXPECT_NEAR(trachea.tracheaDelay, 2.0 * 0.48 / 350.0 * 192000.0, 1.0e-9);
    EXPECT_LE(trachea.tracheaDelay, trachea.length() - 4);
    EXPECT_EQ(trachea.reflection, 0.95);
    EXPECT_EQ(trachea.inputGain, 4.0);
    trachea.derive(0.1, 1.0, 0.5, 0.3, 1.0);
    EXPECT_EQ(trachea.tracheaMm, 1.0);
    EXPECT_EQ(trachea.tracheaDelay, 3.0);
}

// A NaN length (or a NaN body scale) keeps the last delay; NaN reflection
// keeps the last reflection; NaN loss and gain count as 0. The line never
// reads out of range and the output stays finite.
TEST(Trachea, NonFiniteValuesNeverEnterTheState)
{
    Trachea trachea;
    trachea.prepare(96000.0);
    trachea.derive(50.0, 1.0, 0.4, 0.3, 1.0);
    const double delay = trachea.tracheaDelay;
    trachea.derive(kNaN, 1.0, kNaN, kNaN, kNaN);
    EXPECT_EQ(trachea.tracheaDelay, delay);
    EXPECT_EQ(trachea.reflection, 0.4);
    EXPECT_EQ(trachea.loss, 0.0);
    EXPECT_EQ(trachea.inputGain, 0.0);
    trachea.derive(50.0, std::numeric_limits<double>::infinity(), 0.4, 0.3, 1.0);
    EXPECT_EQ(trachea.tracheaDelay, delay);
    double last = 0.0;
    for (int i = 0; i < 2000; ++i)
        last = trachea.step(i == 10 ? kNaN : std::sin(0.01 * i));
    EXPECT_TRUE(std::isfinite(last));
    EXPECT_TRUE(std::isfinite(trachea.lossState));
    trachea.prime();
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(trachea.step(0.0), 0.0);
}

// Drives the tract with an impulse and returns the magnitude of its
// radiated response (radiation 1, the default) at hz.
double tractGainAt(UpperVocalTract& tract, double hz, int length)
{
    std::complex<double> sum = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double y = tract.process(i == 0 ? 1.0 : 0.0, 1.0);
        sum += y * std::polar(1.0, -2.0 * kPi * hz * i / tract.sampleRate);
    }
    return std::abs(sum);
}

// The frequency of the response's peak between 0.7 and 1.3 times f / s.
double resonanceHz(double oecHz, double bodyScale, double gape)
{
    const double centre = oecHz / bodyScale;
    double bestHz = 0.0, bestGain = -1.0;
    for (double hz = 0.7 * centre; hz < 1.3 * centre; hz *= 1.002)
    {
        UpperVocalTract tract;
        tract.prepare(192000.0);
        tract.prime(oecHz, 0.1, gape, 0.3, bodyScale);
        const double gain = tractGainAt(tract, hz, 4096);
        if (gain > bestGain)
        {
            bestGain = gain;
            bestHz = hz;
        }
    }
    return bestHz;
}

// The throat cavity resonates at oecHz / body scale (the resistances pull
// the peak a few percent lower): a body twice the size halves it.
TEST(UpperVocalTract, ResonatesAtTheCavityFrequencyOverBodyScale)
{
    for (double oecHz : {1500.0, 3000.0, 6000.0})
        for (double gape : {0.0, 1.0})
        {
            SCOPED_TRACE(testing::Message() << oecHz << " Hz, gape " << gape);
            const double normal = resonanceHz(oecHz, 1.0, gape);
            EXPECT_GT(normal, 0.94 * oecHz);
            EXPECT_LE(normal, oecHz);
            EXPECT_NEAR(resonanceHz(oecHz, 2.0, gape), normal / 2.0, 0.005 * normal);
        }
}

// The step runs as one folded matrix (G F) plus a drive column. Against the
// two-step trapezoidal form it replaced, (I + dA) s + drive, then G, each
// state stays within 1e-9 of its own largest size over a long noisy run,
// across cavity, gape, body and rate extremes.
TEST(UpperVocalTract, FoldedStepMatchesTheTwoStepForm)
{
    struct Case
    {
        double rate, oecHz, gape, bodyScale;
    };
    for (const Case& c : {Case {192000.0, 3000.0, 0.5, 1.0}, Case {96000.0, 10000.0, 0.0, 0.25},
                          Case {352800.0, 300.0, 1.0, 4.0}, Case {44100.0, 6000.0, 0.2, 0.5}})
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.oecHz << ", gape " << c.gape << ", body "
                                        << c.bodyScale);
        UpperVocalTract tract;
        tract.prepare(c.rate);
        tract.prime(c.oecHz, 0.1, c.gape, 0.3, c.bodyScale);
        const double halfT = 0.5 / c.rate;
        double u1 = 0.0, p = 0.0, u2 = 0.0, inPrev = 0.0;
        double worst = 0.0;
        // Each state's largest size so far: a value crossing zero has no
        // relative error of its own.
        double sizeU1 = 1e-300, sizeP = 1e-300, sizeU2 = 1e-300;
        for (int i = 0; i < 20000; ++i)
        {
            const double in = std::sin(0.01 * i) + ((i * 7919) % 13 - 6) * 0.05;
            tract.process(in, 0.0);
            const double drive = halfT * tract.invM1 * (inPrev + in);
            const double w0 = tract.F[0] * u1 + tract.F[1] * p + tract.F[2] * u2 + drive;
            const double w1 = tract.F[3] * u1 + tract.F[4] * p + tract.F[5] * u2;
            const double w2 = tract.F[6] * u1 + tract.F[7] * p + tract.F[8] * u2;
            u1 = tract.G[0] * w0 + tract.G[1] * w1 + tract.G[2] * w2;
            p = tract.G[3] * w0 + tract.G[4] * w1 + tract.G[5] * w2;
            u2 = tract.G[6] * w0 + tract.G[7] * w1 + tract.G[8] * w2;
            inPrev = in;
            for (auto [mine, theirs, size] : {std::tuple {tract.u1, u1, &sizeU1}, std::tuple {tract.p, p, &sizeP},
                                              std::tuple {tract.u2, u2, &sizeU2}})
            {
                *size = std::max(*size, std::fabs(theirs));
                worst = std::max(worst, std::fabs(mine - theirs) / *size);
            }
        }
        EXPECT_LT(worst, 1e-9);
    }
}

TEST(UpperVocalTract, RebuildsAtMostEveryEighthSampleAndNeverLosesAChange)
{
    UpperVocalTract tract;
    tract.prepare(192000.0);
    tract.prime(3000.0, 0.1, 0.5, 0.3, 1.0);
    int rebuilds = 0;
    double lastC = tract.C;
    for (int i = 0; i < 64; ++i)
    {
        tract.setControls(3000.0 + 10.0 * i, 0.1, 0.5, 0.3, 1.0);
        tract.process(0.0, 1.0);
        if (tract.C != lastC)
        {
            ++rebuilds;
            lastC = tract.C;
        }
    }
    EXPECT_EQ(rebuilds, 8);
    // The last change is applied once eight samples have passed.
    for (int i = 0; i < 8; ++i)
        tract.process(0.0, 1.0);
    UpperVocalTract reference;
    reference.prepare(192000.0);
    reference.prime(3630.0, 0.1, 0.5, 0.3, 1.0);
    EXPECT_EQ(tract.C, reference.C);
}

TEST(UpperVocalTract, GapeZeroKeepsTheBeakOpenAndNaNControlsAreIgnored)
{
    UpperVocalTract tract;
    tract.prepare(192000.0);
    tract.prime(3000.0, 0.1, 0.0, 0.3, 2.0);
    EXPECT_NEAR(tract.M2, 1.15 * 0.008 * 2.0 / (1e-6 * 4.0), 1.0e-6);
    const double m2 = tract.M2;
    tract.setControls(kNaN, kNaN, kNaN, kNaN, kNaN);
    EXPECT_FALSE(tract.rebuildPending);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(std::isfinite(tract.process(i % 3 == 0 ? kNaN : 0.01, 0.5)));
    EXPECT_EQ(tract.M2, m2);
    EXPECT_EQ(tract.oecHz, 3000.0);
}

// Radiation 0.5 is the mean of the scaled flow and the scaled derivative.
TEST(UpperVocalTract, RadiationBlendsFlowAndDerivative)
{
    auto run = [](double radiation) {
        UpperVocalTract tract;
        tract.prepare(192000.0);
        tract.prime(3000.0, 0.1, 0.5, 0.3, 1.0);
        std::vector<double> out;
        for (int i = 0; i < 300; ++i)
            out.push_back(tract.process(std::sin(0.05 * i), radiation));
        return out;
    };
    const auto flow = run(0.0), derivative = run(1.0), half = run(0.5), nanRadiation = run(kNaN);
    for (std::size_t i = 0; i < flow.size(); ++i)
    {
        EXPECT_NEAR(half[i], 0.5 * (flow[i] + derivative[i]), 1.0e-9 * (std::fabs(flow[i]) + std::fabs(derivative[i]) + 1e-12));
        EXPECT_EQ(nanRadiation[i], flow[i]);
    }
}

TEST(DcBlocker, RemovesDcPassesChangeAndSurvivesNaN)
{
    fenwip::dsp::DcBlocker blocker;
    blocker.prepare(20.0, 192000.0);
    EXPECT_NEAR(blocker.r, std::exp(-2.0 * kPi * 20.0 / 192000.0), 1.0e-15);
    blocker.primeAt(0.78);
    EXPECT_EQ(blocker.process(0.78), 0.0);  // primed: no step
    double y = 0.0;
    for (int i = 0; i < 192000; ++i)
        y = blocker.process(i == 100 ? kNaN : 1.5);
    EXPECT_EQ(y, 0.0);  // decayed, and flushed rather than left denormal
    EXPECT_TRUE(std::isfinite(blocker.y1));
    EXPECT_EQ(blocker.process(2.5), 1.0);
}
} // namespace
