/*
 * Copies one step's perform inputs onto a gesture engine. The slot's own tone replaces in.tone,
 * snap and variation go raw rather than clamped, and the host tempo and position feed bpm and
 * hostBeat.
 */
#include "control/PerformInputs.h"

#include "control/GestureEngine.h"

namespace fenwip::control
{
void writeGestureInputs(GestureEngine& gesture, const PerformInputs& in, double slotTone) noexcept
{
    gesture.motion = in.motion;
    gesture.range = in.range;
    gesture.speed = in.speed;
    gesture.variation = in.variation;
    gesture.density = in.density;
    gesture.snap = in.snap;
    gesture.tone = slotTone;
    gesture.scale = in.scale;
    gesture.root = in.root;
    gesture.freeze = in.freeze;
    gesture.tempoSync = in.tempoSync;
    gesture.syncDivision = in.syncDivision;
    gesture.hostValid = in.hostValid;
    gesture.hostPlaying = in.hostPlaying;
    gesture.bpm = in.hostBpm;
    gesture.hostBeat = in.hostPpq;
}
} // namespace fenwip::control
