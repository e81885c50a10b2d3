/*
 * Builds one perform-mode control step's inputs from the parameter cache and the keyboard's MIDI
 * state. It also provides the note-seed base and the voice limit. Keyboard expression is folded
 * into pitch, velocity, pressure, tone and motion. The shared settings and the control frame come
 * from the voice reader's functions.
 */
#include "PerformParamReader.h"

#include "VoiceParamReader.h"

#include "control/NoteSeed.h"

#include <algorithm>

namespace orvane::anatomical
{
namespace
{
// Reads the row as the cache clamps it to its range, widened to double for the control maths.
double clampedValue(const ParamCache& params, int row) noexcept
{
    return (double) params.clamped(row);
}
} // namespace

std::uint64_t noteSeedBase(const ParamCache& params) noexcept
{
    using namespace fenwip::row;
    // A seed counts as set when the cache holds the row, not when its value is non-zero.
    return fenwip::control::noteSeedBase(params.raw(kPerfSeed) != nullptr, params.integer(kPerfSeed),
                                         params.raw(kEngineSeed) != nullptr, params.integer(kEngineSeed));
}

int voiceLimit(const ParamCache& params) noexcept
{
    if (params.raw(fenwip::row::kPerfPolyphony) == nullptr)
        return 1;
    // Example: a stored 24 gives 16, and 0 gives 1.
    return (int) std::clamp<std::int64_t>(params.integer(fenwip::row::kPerfPolyphony), 1, 16);
}

fenwip::control::PerformInputs readPerformInputs(const ParamCache& params,
                                                 const fenwip::control::AnatomicalMidiState& keyboard) noexcept
{
    using namespace fenwip::row;
    fenwip::control::PerformInputs in;
    in.noteCents = keyboard.currentNote * 100.0;
    // Example: a pitch bend of 0.5 with a 2-semitone range gives 0.5 × 2 × 100 = 100 cents.
    in.bendCents = (double) keyboard.pitchBend * clampedValue(params, kPerfBendRangeSt) * 100.0;
    in.velocity = keyboard.currentVelocity / 127.0;
    in.aftertouch = (double) std::max(keyboard.polyPressure, keyboard.channelPressure);
    in.singleGestureSeed = fenwip::control::noteSeed(keyboard.noteSerial, keyboard.currentNote, noteSeedBase(params));

    in.breath = clampedValue(params, kPerfBreath);
    // Brightness shifts tone around 0.5. Tone 0.6 with brightness 0.8 gives 0.9; brightness 0.5
    // leaves tone unchanged.
    in.tone = std::clamp(clampedValue(params, kPerfTone) + (double) keyboard.brightness - 0.5, 0.0, 1.0);
    in.physics = clampedValue(params, kPerfPhysics);
    // The mod wheel adds to motion, so motion 0.7 plus a wheel of 0.5 is capped at 1.
    in.motion = std::clamp(clampedValue(params, kPerfMotion) + (double) keyboard.modWheel, 0.0, 1.0);
    in.range = (double) params.value(kPerfRange);
    in.speed = (double) params.value(kPerfSpeed);
    in.snap = (double) params.value(kPerfSnap);
    in.snapAmount = std::clamp(in.snap, 0.0, 1.0);
    in.glideSeconds = clampedValue(params, kPerfGlideMs) * 0.001;
    in.scale = params.choiceIndex(kPerfScale, 6);
    in.root = (std::int32_t) params.integer(kPerfRoot);
    in.oecTracking = std::clamp(clampedValue(params, kPerfOecTracking), 0.0, 1.0);
    in.gapeTracking = std::clamp(clampedValue(params, kPerfGapeTracking), 0.0, 0.5);
    // Anything below 100 cents is raised to 100; for example, a stored 50 gives 100.
    in.sideSwitchCents = std::max(clampedValue(params, kPerfSideSwitchCents), 100.0);
    in.rangeFold = params.isOn(kPerfRangeFold);
    in.leash = std::clamp(clampedValue(params, kPerfLeash), 0.0, 1.0);
    in.variation = (double) params.value(kPerfVariation);
    in.variationClamped = std::clamp(in.variation, 0.0, 2.0);
    in.density = clampedValue(params, kPerfDensity);
    in.freeze = params.isOn(kPerfFreeze);
    in.tempoSync = params.isOn(kPerfTempoSync);
    in.syncDivision = params.choiceIndex(kPerfSyncDivision, 6);

    in.settings = readSettings(params);
    // A settings seed of 0 is replaced by 1, so the engine never receives 0.
    in.engineSeed = in.settings.seed != 0 ? in.settings.seed : 1u;
    in.paramFrame = readControlFrame(params);
    return in;
}
} // namespace orvane::anatomical
