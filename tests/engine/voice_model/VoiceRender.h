#pragma once

#include "analysis/SongAnalysis.h"
#include "dsp/ScopedFlushDenormals.h"
#include "model/BirdVoice.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Rendering and measuring helpers shared by the voice tests.
namespace voicetest
{
constexpr double kPi = 3.14159265358979323846;

// Pressure a note-on of velocity 100 gives the physiology voice.
inline float pressureForVelocity(int velocity)
{
    return (float) velocity / 127.0f * 0.55f + 0.35f;
}

// A prepared voice at rest with the given settings.
inline void prepareVoice(fenwip::BirdVoice& voice, double rate, int oversampling,
                         const fenwip::VoiceSettings& settings = {}, std::uint64_t seed = 1)
{
    voice.prepare({rate, 32, oversampling});
    voice.applySettings(settings);
    voice.reset(seed);
    fenwip::ControlFrame rest;
    voice.primeLabial(rest);
}

// Renders seconds of audio in 32-sample control sub-blocks with a constant
// frame.
inline std::vector<float> renderHeld(fenwip::BirdVoice& voice, const fenwip::ControlFrame& frame, double seconds)
{
    fenwip::dsp::ScopedFlushDenormals ftz;
    const int total = (int) std::lround(seconds * voice.processSpec().sampleRate);
    std::vector<float> out((size_t) total);
    voice.frameFrom = frame;
    voice.frameTo = frame;
    for (int k = 0; k < total; k += 32)
        voice.render(std::min(32, total - k), out.data() + k);
    return out;
}

using songtest::rms;

// Fundamental of y[from..) in Hz: a rough period from the cumulative mean
// normalised difference (the first dip below 0.15, so a strong second
// harmonic does not win), refined by the peak of the Hann-windowed spectrum
// within 8 % of it (the rough period is a whole number of samples).
inline double fundamentalHz(const std::vector<float>& y, std::size_t from, double rate)
{
    const std::size_t n = y.size() - from;
    const float* x = y.data() + from;
    const int maxLag = std::min<int>((int) (rate / 250.0), (int) n / 4);
    const int window = (int) n - maxLag;
    std::vector<double> d((size_t) maxLag + 1, 0.0);
    for (int lag = 1; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i < window; ++i)
        {
            const double diff = (double) x[i] - x[i + lag];
            sum += diff * diff;
        }
        d[(size_t) lag] = sum;
    }
    double running = 0.0;
    int period = 0;
    for (int lag = 1; lag <= maxLag; ++lag)
    {
        running += d[(size_t) lag];
        const double normalised = running > 0.0 ? d[(size_t) lag] * lag / running : 1.0;
        if (normalised < 0.15)
        {
            while (lag < maxLag && d[(size_t) lag + 1] < d[(size_t) lag])
                ++lag;
            period = lag;
            break;
        }
    }
    if (period == 0)
        return 0.0;
    const double rough = rate / period;
    auto power = [&](double hz) {
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * (double) i / (double) (n - 1));
            const double phase = 2.0 * kPi * hz * (double) i / rate;
            re += w * x[i] * std::cos(phase);
            im -= w * x[i] * std::sin(phase);
        }
        return re * re + im * im;
    };
    double best = rough, bestPower = -1.0;
    for (double step = rough * 0.002, lo = rough * 0.92, hi = rough * 1.08; step > rough * 1e-6; step /= 10.0)
    {
        for (double hz = lo; hz <= hi; hz += step)
            if (const double p = power(hz); p > bestPower)
            {
                bestPower = p;
                best = hz;
            }
        lo = best - step;
        hi = best + step;
    }
    return best;
}

// Writes a mono 32-bit float WAV into the working directory, as evidence
// when a test fails.
inline void writeWav(const std::string& name, const std::vector<float>& y, int rate)
{
    if (FILE* f = std::fopen(name.c_str(), "wb"))
    {
        auto u32 = [f](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
        auto u16 = [f](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
        const auto bytes = (std::uint32_t) (y.size() * 4);
        std::fwrite("RIFF", 1, 4, f);
        u32(36 + bytes);
        std::fwrite("WAVEfmt ", 1, 8, f);
        u32(16);
        u16(3);
        u16(1);
        u32((std::uint32_t) rate);
        u32((std::uint32_t) rate * 4);
        u16(4);
        u16(32);
        std::fwrite("data", 1, 4, f);
        u32(bytes);
        std::fwrite(y.data(), 4, y.size(), f);
        std::fclose(f);
    }
}
} // namespace voicetest
