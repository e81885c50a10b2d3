#pragma once

#include "model/UpperVocalTract.h"

#include <climits>
#include <cstdint>

namespace fenwip
{
// What the vector code of a VoiceQuad reads for one chunk, one entry per
// lane, laid out so that a lane vector is one load: the frames' ramps, the
// voice terms that change only through per-voice work (smoothers, periodic
// terms, tract rebuilds), and the bookkeeping of that work. The voices'
// running state lives in the vector code's registers during a chunk and in
// the voices themselves between chunks.
struct alignas(32) QuadLanes
{
    static constexpr int kLanes = 4;
    static constexpr int kNever = INT_MAX;

    // The ten frame values in ControlFrame order.
    enum Ramp
    {
        kPressure,
        kBetaL,
        kBetaR,
        kGateL,
        kGateR,
        kOffsetL,
        kOffsetR,
        kOecHz,
        kGape,
        kSigma,
        kRamps
    };

    alignas(16) float rampFrom[kRamps][kLanes];
    alignas(16) float rampDelta[kRamps][kLanes];
    float fracStart = 0.0f;
    float span = 0.0f;
    float denominator = 1.0f;
    // Whether any frame value of the chunk leaves the range the voice
    // clamps it to (when none does, every clamp returns its input), and
    // whether the two gates add up to exactly 1 throughout (the breath
    // noise's divisor is then 1).
    bool clampFrames = true;
    bool unitGates = false;
    // Every lane's right gate stays exactly 0 and its sides uncoupled for
    // the whole chunk: no right side steps.
    bool rightClosed = false;
    // No lane's smoothers move and no periodic term is stale: the source
    // half reads nothing that changes within the chunk.
    bool splitHalves = false;

    // Source terms.
    alignas(32) double attackCoeff[kLanes];
    alignas(32) double releaseCoeff[kLanes];
    alignas(32) double noiseCoeffL[kLanes];
    alignas(32) double noiseNormL[kLanes];
    alignas(32) double noiseCoeffR[kLanes];
    alignas(32) double noiseNormR[kLanes];
    alignas(32) double coupling[kLanes]; // k: the smoothed coupling where above 0, else 0
    alignas(32) double gamma[kLanes];
    alignas(32) double lipStep[kLanes];
    alignas(32) double lipHalfStep[kLanes];
    alignas(32) double lipSixthStep[kLanes];
    alignas(32) double dcLeftR[kLanes];
    alignas(32) double dcRightR[kLanes];

    // Output terms.
    alignas(32) double b0[kLanes], b1[kLanes], b2[kLanes], a1[kLanes], a2[kLanes];
    alignas(32) double aspiration[kLanes];
    alignas(32) double roundTripW[4][kLanes];
    alignas(32) double oneWayW[4][kLanes];
    // Where each reader's four taps start, from the slot about to be
    // written: length - first - 3 (the line is stored twice over).
    int roundTripTaps[kLanes];
    int oneWayTaps[kLanes];
    alignas(32) double lossCoeff[kLanes];
    alignas(32) double reflection[kLanes];
    alignas(32) double inputGain[kLanes];
    double* line[kLanes];
    int lineLength[kLanes];
    int lineWrite[kLanes];
    model::UpperVocalTract::Lanes tract;
    const model::UpperVocalTract* tracts[kLanes];
    unsigned tractTouched = 0; // lanes whose tract values go back to the voice
    // What the voice hands its tract's setControls() besides the frame.
    alignas(32) double tractOecDamping[kLanes], tractBeakDamping[kLanes], tractBodyScale[kLanes];
    alignas(32) double radiation[kLanes];
    alignas(32) double outputR[kLanes];

    // One chunk's deviates, interleaved by lane (sample i of lane l at
    // [4 i + l]): left tension, right tension, breath.
    const float* deviates[3];

    // Lanes rendered this chunk, and where each lane takes its values from
    // (a lane that does not render mirrors one that does).
    unsigned lanes = 0;
    int sourceOf[kLanes] = {0, 1, 2, 3};
    // Lanes whose lip step runs on the voice (sub-stepped or coupled).
    unsigned special = 0;

    // Per-voice work: lanes whose smoothers move (work every sample), lanes
    // whose periodic sample falls on i mod 8, and the tract's rebuild clock
    // (samples since the last rebuild as of sample sync, and the sample a
    // pending rebuild becomes due).
    unsigned unsettled = 0;
    unsigned periodicLanes[8] = {};
    std::uint32_t countStart[kLanes] = {};
    int since[kLanes] = {};
    int sync[kLanes] = {};
    int rebuildAt[kLanes] = {kNever, kNever, kNever, kNever};
    int nextRebuild = kNever;
};
} // namespace fenwip
