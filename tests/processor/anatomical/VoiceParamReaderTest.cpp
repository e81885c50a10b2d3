/*
 * Checks that the anatomical voice readers turn the processor's parameter cache into voice
 * settings and control frames. At the defaults, every listed field matches a default-constructed
 * record. After setPlain, the oversampling choice, seed, mode, body size and frequency come
 * through as set.
 */
#include "VoiceParamReader.h"
#include "processor/core/ProcessorFixture.h"

namespace
{
using orvane::anatomical::readControlFrame;
using orvane::anatomical::readSettings;

TEST_F(ProcessorFixture, VoiceReadersAtTheDefaultsGiveTheRecordDefaults)
{
    const auto& cache = processor->getParamCache();
    const fenwip::VoiceSettings expected;
    const auto settings = readSettings(cache);
    // Fields are compared through the member-pointer lists, with a relative tolerance of at least
    // 1e-6. For example, a default of 1000 allows a difference of 1e-3.
    for (auto field : fenwip::kVoiceSettingsValues)
        EXPECT_NEAR(settings.*field, expected.*field, 1e-6 * std::max(1.0, std::fabs(expected.*field)));
    EXPECT_EQ(settings.oversampling, 0);
    EXPECT_EQ(settings.seed, 1u);

    const fenwip::ControlFrame frameDefaults;
    const auto frame = readControlFrame(cache);
    for (auto field : fenwip::kControlFrameFields)
        EXPECT_FLOAT_EQ(frame.*field, frameDefaults.*field);
    EXPECT_FALSE(orvane::anatomical::physiologyMode(cache));
}

TEST_F(ProcessorFixture, VoiceReadersMapChoicesAndSeeds)
{
    const auto& cache = processor->getParamCache();
    // The choice index is not the factor: index 3 must read as 4. Both readSettings and
    // voiceProcessSpec must apply the same table.
    const int factors[] = {0, 1, 2, 4, 8};
    for (int index = 0; index < 5; ++index)
    {
        setPlain("engine.oversampling", (float) index);
        EXPECT_EQ(readSettings(cache).oversampling, factors[index]);
        EXPECT_EQ(orvane::anatomical::voiceProcessSpec(44100.0, cache).oversampling, factors[index]);
    }
    setPlain("engine.seed", 0.0f);
    EXPECT_EQ(readSettings(cache).seed, 0u);
    setPlain("engine.seed", 123456.0f);
    EXPECT_EQ(readSettings(cache).seed, 123456u);
    setPlain("perf.mode", 1.0f);
    EXPECT_TRUE(orvane::anatomical::physiologyMode(cache));
    setPlain("body.size", 4.0f);
    setPlain("oec.freq_hz", 10000.0f);
    EXPECT_DOUBLE_EQ(readSettings(cache).bodyScale, 4.0);
    EXPECT_FLOAT_EQ(readControlFrame(cache).oecFreqHz, 10000.0f);
}
} // namespace
