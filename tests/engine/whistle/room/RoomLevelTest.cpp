#include "dsp/Rng.h"
#include "dsp/Room.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using fenwip::dsp::Room;
using fenwip::dsp::RoomImpulse;

namespace {

// Mean power of the impulse response's frequency response over [lowHz, highHz),
// in dB: the level a whistle in that band hears from the room.
double bandLevelDb(const std::vector<float>& h, double rate, double lowHz, double highHz)
{
    const int points = 200;
    double sum = 0.0;
    for (int p = 0; p < points; ++p) {
        const double f = lowHz + (highHz - lowHz) * p / points;
        const double w = 2.0 * M_PI * f / rate;
        const double stepRe = std::cos(w), stepIm = -std::sin(w);
        double rotRe = 1.0, rotIm = 0.0, re = 0.0, im = 0.0;
        for (float v : h) {
            re += v * rotRe;
            im += v * rotIm;
            const double t = rotRe * stepRe - rotIm * stepIm;
            rotIm = rotRe * stepIm + rotIm * stepRe;
            rotRe = t;
        }
        sum += re * re + im * im;
    }
    return 10.0 * std::log10(sum / points);
}

double stereoBandLevelDb(double rate, double lowHz, double highHz)
{
    const RoomImpulse ir = Room::buildImpulse(rate);
    const double l = std::pow(10.0, bandLevelDb(ir.left, rate, lowHz, highHz) / 10.0);
    const double r = std::pow(10.0, bandLevelDb(ir.right, rate, lowHz, highHz) / 10.0);
    return 10.0 * std::log10(0.5 * (l + r));
}

} // namespace

// The reverb must sound as loud at every host rate: the impulse response is a
// sampled continuous response, so its band levels agree across rates. (Noise
// coloured per sample with an amplitude scaled by 44100 / fs lost about 2.3 dB
// in these bands at 88.2 kHz and 6 dB at 192 kHz.)
TEST(RoomLevel, BandLevelsDoNotDependOnTheRate)
{
    const double rates[] = {48000.0, 88200.0, 96000.0, 192000.0};
    const struct
    {
        double lowHz;
        double highHz;
    } bands[] = {{200.0, 2000.0}, {300.0, 3000.0}, {200.0, 8000.0}};
    for (const auto& band : bands) {
        const double reference = stereoBandLevelDb(44100.0, band.lowHz, band.highHz);
        for (double rate : rates) {
            SCOPED_TRACE(testing::Message() << band.lowHz << ".." << band.highHz << " Hz at " << rate);
            EXPECT_NEAR(stereoBandLevelDb(rate, band.lowHz, band.highHz), reference, 0.75);
        }
    }
}

// At 44.1 kHz the response is the original recipe: one-pole smoothed noise of
// the fixed generator state, 4 ms gap, 0.22 s decay, scaled to an RMS of 0.00125.
TEST(RoomLevel, ResponseAt44100IsTheOriginalRecipe)
{
    const double fs = 44100.0;
    const int n = 17640;
    fenwip::dsp::Rng noise(0xb6568390u, 0x2540cfb3u, 0x943e5c39u, 0x402445bdu);
    std::vector<double> h(2 * n, 0.0);
    double energy = 0.0;
    for (int c = 0; c < 2; ++c) {
        double y = 0.0;
        for (int i = 0; i < n; ++i) {
            const double t = i / fs;
            y += 0.35 * ((2.0 * noise.uniform() - 1.0) - y);
            const double v = t < 0.004 ? 0.0 : std::exp(-6.91 * t / 0.22) * y;
            h[static_cast<std::size_t>(c * n + i)] = v;
            energy += v * v;
        }
    }
    const double gain = 0.00125 / std::sqrt(energy / (2.0 * n));

    const RoomImpulse ir = Room::buildImpulse(fs);
    ASSERT_EQ(static_cast<int>(ir.left.size()), n);
    for (int i = 0; i < n; ++i) {
        ASSERT_NEAR(ir.left[static_cast<std::size_t>(i)], h[static_cast<std::size_t>(i)] * gain, 1e-9) << i;
        ASSERT_NEAR(ir.right[static_cast<std::size_t>(i)], h[static_cast<std::size_t>(n + i)] * gain, 1e-9) << i;
    }
}
