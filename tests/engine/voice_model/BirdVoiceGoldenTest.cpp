// Golden samples of one sung note, so a change anywhere in the voice's chain
// (source, noises, windpipe, tract, decimation, gain) shows up. After a
// deliberate change, run with ORVANE_REGENERATE_GOLDEN=1 to print fresh
// values and paste them below.
#include "VoiceRender.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int kStride = 997; // samples between checked points
constexpr float kTolerance = 1e-5f;

// 48 kHz, automatic oversampling, seed 11, note at beta 0.35 with jitter,
// both sides open, some aspiration and coupling.
std::vector<float> goldenRender()
{
    fenwip::BirdVoice voice;
    fenwip::VoiceSettings settings;
    settings.aspiration = 0.2;
    settings.coupling = 0.05;
    voicetest::prepareVoice(voice, 48000.0, 0, settings, 11);
    fenwip::ControlFrame frame;
    frame.pressure = 0.8f;
    frame.betaL = 0.35f;
    frame.betaR = 0.5f;
    frame.gateR = 0.7f;
    frame.tensionSigma = 0.01f;
    return voicetest::renderHeld(voice, frame, 0.25);
}

const float kGolden[] = {
    0.0f,          -0.0202672966f, -0.0648310706f, -0.0884163305f, -0.0449200533f,
    -0.0468589962f, -0.0973296314f, 0.01849702f,    0.135697305f,   0.211674139f,
    -0.127847761f,  -0.237145707f,  0.0789501667f,
};

TEST(BirdVoiceGolden, SungNoteMatchesTheRecordedSamples)
{
    const auto y = goldenRender();
    std::vector<float> points;
    for (std::size_t i = 0; i < y.size(); i += kStride)
        points.push_back(y[i]);
    if (std::getenv("ORVANE_REGENERATE_GOLDEN") != nullptr)
    {
        for (std::size_t i = 0; i < points.size(); ++i)
            std::printf(" %.9gf,%s", points[i], i % 5 == 4 ? "\n" : "");
        std::printf("\n");
        GTEST_SKIP() << "printed fresh golden values";
    }
    ASSERT_EQ(points.size(), std::size(kGolden));
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(points[i], kGolden[i], kTolerance) << "sample " << i * kStride;
    if (HasFailure())
        voicetest::writeWav("voice_golden_failure.wav", y, 48000);
}
} // namespace
