#pragma once

#include "dsp/ScopedFlushDenormals.h"
#include "engine/voice_model/VoiceRender.h"
#include "model/BirdVoice.h"
#include "model/VoiceQuad.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace lanetest
{
using fenwip::BirdVoice;
using fenwip::ControlFrame;
using fenwip::ProcessSpec;
using fenwip::VoiceQuad;
using fenwip::VoiceSettings;

// Sixteen voices twice over: one by one as BirdVoices, and side by side in
// four VoiceQuads. Every call made on a voice is made on its twin, and
// every sub-block both render the same voices; each rendered sample of a
// laned voice must equal its twin's bit for bit.
class LaneRig
{
public:
    static constexpr int kVoices = 16;

    explicit LaneRig(const ProcessSpec& processSpec)
    {
        for (auto& quad : quads)
        {
            quad = std::make_unique<VoiceQuad>();
            quad->prepare(processSpec);
        }
        for (auto& voice : scalars)
        {
            voice = std::make_unique<BirdVoice>();
            voice->prepare(processSpec);
        }
    }

    BirdVoice& laned(int k) { return quads[(std::size_t) (k / 4)]->voice(k % 4); }
    BirdVoice& scalar(int k) { return *scalars[(std::size_t) k]; }
    VoiceQuad& quad(int q) { return *quads[(std::size_t) q]; }

    // f(voice) on voice k and on its twin.
    template <typename F>
    void onBoth(int k, F&& f)
    {
        f(scalar(k));
        f(laned(k));
    }

    // Each voice singing from seed: settings applied, reset, primed at rest.
    void start(int k, const VoiceSettings& settings, std::uint64_t seed)
    {
        onBoth(k, [&](BirdVoice& v) {
            v.applySettings(settings);
            v.reset(seed);
            v.primeLabial(ControlFrame {});
        });
    }

    // Renders n samples of the voices whose bits are set; records the first
    // sample where a laned voice leaves its twin.
    void render(int n, std::uint32_t active)
    {
        std::array<std::array<float, 512>, kVoices> laneOut {};
        std::array<float, 512> twin {};
        for (int q = 0; q < 4; ++q)
        {
            float* out[4];
            for (int l = 0; l < 4; ++l)
                out[l] = laneOut[(std::size_t) (4 * q + l)].data();
            quads[(std::size_t) q]->render(n, out, (active >> (4 * q)) & 0xFu);
        }
        for (int k = 0; k < kVoices; ++k)
        {
            if ((active & (1u << k)) == 0)
                continue;
            scalar(k).render(n, twin.data());
            const float* lane = laneOut[(std::size_t) k].data();
            for (int i = 0; i < n; ++i)
            {
                allFinite = allFinite && std::isfinite(lane[i]);
                if (mismatch.empty() && std::memcmp(&lane[i], &twin[(std::size_t) i], sizeof(float)) != 0)
                {
                    std::ostringstream where;
                    where << "voice " << k << ", sub-block " << blocks << ", sample " << i << ": lane "
                          << lane[i] << ", scalar " << twin[(std::size_t) i];
                    mismatch = where.str();
                }
            }
            recordings[(std::size_t) k].insert(recordings[(std::size_t) k].end(), twin.begin(), twin.begin() + n);
        }
        ++blocks;
    }

    // Writes the scalar voice's recording when the lanes left it, as
    // evidence to listen to.
    void keepEvidence(const std::string& name, int rate) const
    {
        if (mismatch.empty())
            return;
        for (int k = 0; k < kVoices; ++k)
            if (!recordings[(std::size_t) k].empty())
                voicetest::writeWav(name + "_voice" + std::to_string(k) + ".wav", recordings[(std::size_t) k], rate);
    }

    // The scalar voice's RMS over what it rendered.
    double rms(int k) const { return voicetest::rms(recordings[(std::size_t) k], 0, recordings[(std::size_t) k].size()); }

    std::string mismatch;
    bool allFinite = true;
    int blocks = 0;

private:
    fenwip::dsp::ScopedFlushDenormals ftz;
    std::array<std::unique_ptr<VoiceQuad>, 4> quads;
    std::array<std::unique_ptr<BirdVoice>, kVoices> scalars;
    std::array<std::vector<float>, kVoices> recordings;
};

// A voice's own song: a note every ~0.2 s with a breath envelope, a pitch
// that wanders, throat and beak that follow it, all moving every sub-block
// and different in every voice.
inline ControlFrame songFrame(int k, int block)
{
    const double t = block * (1.0 + 0.07 * k);
    ControlFrame f;
    const int phase = (block + 37 * k) % 300;
    f.pressure = phase < 220 ? (float) (0.55 + 0.3 * std::sin(0.013 * t + k)) : 0.0f;
    f.betaL = (float) (0.35 + 0.3 * std::sin(0.021 * t + 0.5 * k));
    f.betaR = (float) (0.5 + 0.25 * std::cos(0.017 * t + k));
    f.alphaOffsetL = (float) (0.05 * std::sin(0.009 * t + k));
    f.alphaOffsetR = (float) (0.04 * std::cos(0.011 * t));
    f.oecFreqHz = (float) (2600.0 + 900.0 * std::sin(0.019 * t + 0.3 * k));
    f.beakGape = (float) (0.5 + 0.3 * std::sin(0.015 * t + k));
    f.tensionSigma = 0.004f + 0.002f * (float) (k % 5);
    return f;
}

// Every voice's settings differ a little, as perform mode's jitters make
// them.
inline VoiceSettings settingsFor(int k)
{
    VoiceSettings s;
    s.bodyScale = 0.97 + 0.004 * k;
    s.aspiration = 0.02 + 0.01 * (k % 4);
    s.tracheaLengthMm = 30.0 + 1.5 * k;
    s.attackMs = 6.0 + k;
    return s;
}

inline std::uint64_t seedFor(int k)
{
    return 1000 + 7919 * (std::uint64_t) k;
}
} // namespace lanetest
