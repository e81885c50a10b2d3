#pragma once

#include "control/ControlChain.h"

#include <cmath>
#include <cstdint>
#include <vector>

// One perform slot's control chain driven step by step, its gesture replaced
// by a scripted source; the chain and control-side tests share it.
namespace chaintest
{
using fenwip::ControlFrame;
using fenwip::control::ChainSlot;
using fenwip::control::ControlChain;
using fenwip::control::GestureFrame;
using fenwip::control::GestureSource;
using fenwip::control::PerformInputs;

inline constexpr double kControlRate = 1500.0; // 48 kHz / 32

// A gesture source that sings whatever frame the test sets, and counts.
struct ScriptedSource : GestureSource
{
    GestureFrame frame = GestureFrame::silent();
    int noteOns = 0;
    int noteOffs = 0;
    double noteOnPitch = 0.0;
    void noteOn(double pitchCents, std::int32_t, std::uint32_t) noexcept override
    {
        ++noteOns;
        noteOnPitch = pitchCents;
    }
    void noteOff() noexcept override { ++noteOffs; }
    GestureFrame next(double) noexcept override { return frame; }
};

struct ChainRun
{
    ScriptedSource source;
    ControlChain chain;
    PerformInputs in;
    ChainSlot slot;
    std::vector<double> pitch; // output pitch per step, cents
    std::vector<ControlFrame> frames;

    ChainRun()
    {
        chain.prepare(kControlRate, &source);
        slot.held = true;
        slot.noteCents = 7200.0;
        in.paramFrame.tensionSigma = 0.0f;
    }

    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            frames.push_back(chain.step(in, slot));
            pitch.push_back(chain.prevPitch);
        }
    }

    double at(double seconds) const { return pitch[(size_t) std::lround(seconds * kControlRate) - 1]; }
};
} // namespace chaintest
