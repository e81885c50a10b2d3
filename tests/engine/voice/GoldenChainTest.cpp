#include "dsp/DcBlocker.h"
#include "dsp/HalfbandDecimatorCascade.h"
#include "dsp/Trachea.h"
#include "model/AspirationNoise.h"
#include "model/BilateralSource.h"
#include "model/UpperVocalTract.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// The source, windpipe, tract and decimator chained the way a voice chains
// them, driven by a fixed breath ramp, at 48 kHz with factor 4. Guards the
// units' output against unintended changes while they are optimised.
std::vector<float> renderChain()
{
    using namespace fenwip;
    const double rate = 192000.0;
    model::BilateralSource source;
    source.prepare(rate);
    source.resetNoise(7);
    source.restAt(-0.1, 0.3, -0.7, 0.3);
    model::AspirationNoise breath;
    breath.prepare(rate);
    breath.reseed(7);
    dsp::Trachea trachea;
    trachea.prepare(rate);
    model::UpperVocalTract tract;
    tract.prepare(rate);
    tract.prime(3000.0, 0.1, 0.5, 0.3, 1.0);
    dsp::DcBlocker blocker;
    blocker.prepare(20.0, rate);
    dsp::HalfbandDecimatorCascade cascade;
    cascade.prepare(48000.0, 32, 0);

    std::vector<float> out(2048);
    std::uint32_t count = 0;
    for (int block = 0; block < 64; ++block)
    {
        float* internal = cascade.internalBuffer();
        for (int i = 0; i < 128; ++i, ++count)
        {
            const double envelope = std::min(1.0, count / 4000.0);
            const double alphaL = 0.55 * envelope - 0.1;
            const double betaL = 0.3 + 0.005 * source.noiseLeft.process();
            const double betaR = 0.3 + 0.005 * source.noiseRight.process();
            const auto lips = source.process(alphaL, betaL, alphaL - 0.6, betaR, 24000.0, 0.0);
            const double x = lips.left * std::sqrt(envelope) + 0.02 * breath.next();
            trachea.derive(33.0, 1.0, 0.5, 0.3, 1.0);
            const double windpipe = trachea.step(x);
            if (count % 8 == 0)
                tract.setControls(3000.0 + count * 0.01, 0.1, 0.5, 0.3, 1.0);
            internal[i] = static_cast<float>(blocker.process(tract.process(windpipe, 1.0)));
        }
        cascade.decimate(128, out.data() + block * 32);
    }
    return out;
}

// Every 128th output sample. Regenerate with ORVANE_REGENERATE_GOLDEN=1 after
// a deliberate change and paste the printed table here.
const float kGolden[] = {
    0.0f,
    -0.00234499853f,
    0.00183597184f,
    -0.146731481f,
    -0.274823606f,
    0.192205742f,
    0.00481114956f,
    0.230127648f,
    0.194664255f,
    -0.0770348012f,
    -0.158555388f,
    0.0890543237f,
    0.163579002f,
    -0.143770114f,
    -0.114926241f,
    0.165434152f,
};

TEST(GoldenChain, OutputMatchesTheRecordedSamples)
{
    const std::vector<float> out = renderChain();
    if (std::getenv("ORVANE_REGENERATE_GOLDEN") != nullptr)
    {
        for (std::size_t i = 0; i < out.size(); i += 128)
            std::printf("    %.9ef,\n", static_cast<double>(out[i]));
        GTEST_SKIP() << "printed fresh golden values";
    }
    ASSERT_EQ(sizeof(kGolden) / sizeof(kGolden[0]), out.size() / 128);
    for (std::size_t i = 0; i < out.size(); i += 128)
        EXPECT_NEAR(out[i], kGolden[i / 128], 1.0e-6 * (1.0 + std::fabs(kGolden[i / 128]))) << "sample " << i;
    // The chain is a pure function of its seeds.
    EXPECT_EQ(out, renderChain());
}
} // namespace
