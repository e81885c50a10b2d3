#pragma once

#include "control/GestureSource.h"
#include "control/InverseMap.h"
#include "control/PerformInputs.h"
#include "control/SideSwitch.h"
#include "control/SongTail.h"
#include "model/ControlFrame.h"

#include <array>
#include <cstdint>

namespace fenwip::control
{
// What a control step needs to know of the slot it runs for.
struct ChainSlot
{
    bool held = false;
    double noteCents = 6000.0;
    double velocity = 100.0 / 127.0; // 0..1
    double bodyScale = 1.0;          // the slot voice's, jitter included
    double tone = 0.6;               // the slot's register position, 0..1
    std::uint32_t gestureSeed = 1;   // 0: derived from the onset seed
    bool single = false;             // the single voice of polyphony 1
};

// The perform state of one slot: turns the held note, the player's controls
// and the slot's gesture into the ten source and tract controls of its
// voice, once per control period. Pitch is shaped in cents (glide, onset
// scoop, vibrato, release fall, the gesture's melody as far as the leash
// says, scale snap), then the inverse pitch map gives the activation and the
// tension that sound it; the throat cavity and the gape track the pitch, and
// the side switch picks the singing side. As each syllable dies away the
// voice stays where the song left it (SongTail).
//
// Every step advances the chain and its gesture by exactly one control
// period, whatever length the audio between two steps was cut into, so its
// clock keeps real time. Audio thread apart from prepare(); no allocation.
class ControlChain
{
public:
    ControlChain() noexcept { deriveStepFactors(); }

    // controlRate: steps per second (the host rate / 32).
    void prepare(double controlRate, GestureSource* gestureSource) noexcept;
    // The values of a new note: a fresh onset follows.
    void resetForNote() noexcept;

    ControlFrame step(const PerformInputs& in, const ChainSlot& slot) noexcept;

    double controlRate = 1500.0;
    double dt = 1.0 / 1500.0;
    GestureSource* source = nullptr;

    double attackS = 0.0;
    double releaseS = 0.0;
    double env = 0.0;
    double onsetTime = 0.0;
    double fallTime = 0.0;
    bool fallActive = false;
    bool scoopOn = false;
    double vibPhase = 0.0;
    double vibSquare = 0.0;
    double scoopDepth = 0.0;
    double scoopTau = 0.02;
    double vibDelay = 0.08;
    double vibRate = 15.0;
    double vibDepth = 0.0;
    double fallDepth = 0.0;
    double fallDur = 0.015;
    double vibShape = 0.0;
    double glidePitch = 6900.0;
    double prevPitch = 6900.0;
    double lastPitch = 6900.0;
    std::array<double, 64> history {};
    std::int32_t historyCount = 0;
    std::int32_t historyWrite = 0;
    bool wasHeld = false;
    double alphaBias = 0.0;
    std::int32_t restartCount = 0;
    double leashState = 0.0;
    SongTail tail;
    SideSwitch sides;

private:
    // The values of one step that several stages share.
    struct Step;

    // What every step takes from dt and controlRate, worked out once when they change.
    void deriveStepFactors() noexcept;
    double vibSquareKeep = 1.0; // the vibrato square's 1 ms smoothing, per step
    double leashKeep = 1.0;     // the leash's 10 ms smoothing, per step
    int lookBackSteps = 1;      // 30 ms of steps, for the side switch's jump test

    void envelopeTimes(const PerformInputs& in, double bodyScale, Step& s) noexcept;
    void onset(const PerformInputs& in, const ChainSlot& slot, Step& s) noexcept;
    void drawArticulation(const PerformInputs& in, std::uint64_t onsetSeed, double releaseMsScaled) noexcept;
    double articulation() noexcept;
    double freePitch(const PerformInputs& in, const ChainSlot& slot, Step& s) noexcept;
    double shapePitch(const PerformInputs& in, double free, const GestureFrame& song, Step& s) noexcept;
    void solveSource(const PerformInputs& in, const ChainSlot& slot, const GestureFrame& g, Step& s) noexcept;
    void followDyingTail(Step& s) noexcept;
    SideOutput chooseSides(const PerformInputs& in, const GestureFrame& g, const Step& s) noexcept;
    std::int32_t automaticSide(const PerformInputs& in, const Step& s, bool& jumped) const noexcept;
    ControlFrame frameFor(const PerformInputs& in, const GestureFrame& g, const Step& s, const SideOutput& sideOut) noexcept;

    InverseMap map;
};
} // namespace fenwip::control
