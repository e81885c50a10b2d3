#pragma once

#include "ProcessSpec.h"
#include "dsp/GaussianLanes.h"
#include "dsp/HalfbandCascadeLanes.h"
#include "model/BirdVoice.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace fenwip
{
struct QuadLanes;

// Four physical-model voices rendered side by side: one vector lane per
// voice, four doubles wide (an AVX2 copy of the per-sample code is chosen
// when the program loads, an SSE2 one otherwise). Each lane gives, sample
// for sample and bit for bit, what its BirdVoice's own render() would give:
// the lanes run the voice's per-sample arithmetic in the same order, with
// no fused multiply-add, and the rare or per-voice work (smoothers, the
// periodic terms, tract rebuilds, a lip guard, the right side waking, a
// coupled or sub-stepped lip step, fault recovery) runs on the voice itself.
//
// Contract:
// - prepare(processSpec) (message thread, allocates) prepares the four voices and
//   the laned decimators; voice(l) is then used exactly like a BirdVoice
//   (applySettings, reset, primeLabial, restart, jumpOutputGain, the frames
//   and gains, the queries), except that it is rendered only through the
//   quad: its decimators' state lives here, so its own render() would
//   start from a stale one. Prepare the quad, not its voices one by one:
//   voices prepared alone with the quad's set-up rejoin the lanes, but a
//   quad never prepared renders each voice on its own.
// - render(n, out, activeLanes) renders n samples (a control sub-block)
//   for every lane whose bit is set in activeLanes and whose out[l] is not
//   null, replacing what was there; the other lanes are not touched and do
//   not advance. A lane whose voice is not ready writes silence.
// - Cost: a quad with no lane to render costs nothing; with one to four it
//   costs about the same (one vector pass per sample), so fill quads
//   before opening the next. While every rendered lane's right gate stays
//   shut (and the sides uncoupled) no right lips are integrated.
// - A voice prepared on its own with a set-up other than the quad's renders
//   through its own scalar path (same output, no lanes).
// Audio thread for render; it never allocates, locks or throws. Copying is
// deleted (the quad owns audio buffers).
class VoiceQuad
{
public:
    static constexpr int kLanes = 4;

    VoiceQuad();
    ~VoiceQuad();
    VoiceQuad(const VoiceQuad&) = delete;
    VoiceQuad& operator=(const VoiceQuad&) = delete;

    void prepare(const ProcessSpec& processSpec);

    BirdVoice& voice(int lane) noexcept { return voices[static_cast<std::size_t>(lane)]; }
    const BirdVoice& voice(int lane) const noexcept { return voices[static_cast<std::size_t>(lane)]; }

    void render(int n, float* const (&out)[kLanes], unsigned activeLanes) noexcept;

    // Lanes of the last render that ran the two-sided lip step at least once.
    unsigned lanesWithBothSides() const noexcept { return bothSidesLanes; }

private:
    struct Kernel; // the per-sample vector code and its per-voice cases

    // The lanes that render through the vector code this sub-block: ready,
    // prepared with the quad's set-up. Writes silence for lanes that are not
    // ready and renders the others' own way.
    unsigned laneSelection(int n, float* const (&out)[kLanes], unsigned activeLanes) noexcept;
    void syncDecimator(int lane) noexcept;

    // One chunk of count internal samples for the given lanes, into the
    // laned decimators' input. Returns the lanes whose samples all stayed
    // finite.
    unsigned renderChunk(unsigned lanes, int count, float fracStart, float fracEnd) noexcept;
    void loadLanes(unsigned lanes, int count, float fracStart, float fracEnd) noexcept;
    void classifyFrames(int count) noexcept;
    void drawDeviates(unsigned lanes, int count) noexcept;
    unsigned runLanes(unsigned lanes, int count) noexcept;

    // Per-voice work inside a chunk for the lanes in `due`, on the voices
    // themselves: smoother ticks, the periodic terms, the tract's controls
    // and rebuilds (side by side), as each voice runs them at the start of
    // internal sample i (t is the sample's place in the sub-block).
    void sampleEvents(unsigned due, int i, float t) noexcept;
    void scheduleRebuilds(int i) noexcept;
    // A lane's terms from the voice `from` (the tract's are loaded apart).
    void loadParameters(int lane, int from) noexcept;

    std::array<BirdVoice, kLanes> voices;
    ProcessSpec quadSpec;
    bool prepared = false;
    dsp::HalfbandCascadeLanes decimators;
    dsp::GaussianLanes gaussians;
    std::array<std::uint32_t, kLanes> decimatorResetsSeen {};
    // Three streams (left tension, right tension, breath) of one chunk's
    // deviates for each lane.
    std::vector<float> deviates;
    // A chunk's source halves (w, z and the gates of each lane, sample by
    // sample) when the two halves run as separate loops.
    std::vector<double> sourceHalves;
    // The windpipe line a lane that does not render writes into.
    std::vector<double> spareLine;
    dsp::Rng spareRng;
    std::unique_ptr<QuadLanes> lanes;
    unsigned bothSidesLanes = 0;
};
} // namespace fenwip
