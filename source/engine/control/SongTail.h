#pragma once

#include "control/GestureSource.h"
#include "control/InverseMap.h"

namespace fenwip::control
{
// What a perform voice sings while a syllable of its song dies away. The
// gesture's frames end with the syllable (or fall silent inside it), but its
// sound decays with the breath envelope for some milliseconds more: heard
// there is the voice where the song left it (pitch, register, throat, gape,
// side, second voice), not the held note nor the rest of a silent curve.
// While the song leads the last sung frame stays until the next syllable
// (the silent rest of a gap included: nothing moves there to be heard);
// once the held note leads again it comes back at the player's glide. Plain
// state of one perform slot; audio thread.
struct SongTail
{
    GestureFrame kept = GestureFrame::silent(); // the last frame sung
    double share = 0.0;                         // how much of it is still heard, 0..1
    bool singing = false;                       // the gesture's last frame was active

    void reset() noexcept;

    // The frame the chain hears for gesture frame g. songLeads: the leash is
    // above one half; glideKeep: the share of the way back to the held note
    // a control step leaves (0: at once); free: the held note's pitch of the
    // step, cents; position: the slot's own register position. A kept frame
    // carries g's level (silence when g is inactive), never the kept one.
    GestureFrame hear(const GestureFrame& g, bool songLeads, double glideKeep, double free, double position) noexcept;
};

// The tension for a voice whose activation alpha has fallen below the
// lowest that sustains nu (result's range) as the breath dies away under a
// syllable's tail: the map has none there, and at the tension of the lowest
// activation the still ringing lips sag flat by 150 cents and more before
// they fall quiet. The generated tail rise is added to that tension instead
// (measured on lips rung down from a limit cycle, so it holds the pitch as
// they die). fallback when alpha is not below the range or there is no
// tension for it.
double tensionBelowMap(const InverseMap::Result& result, double alpha, double fallback) noexcept;

// The share of the tension noise still heard as a syllable dies away with
// activation alpha: all of it well inside result's range, fading to none at
// its lowest activation. Near there the dying lips' pitch grows many times
// more sensitive to their tension, and the same noise would throw it about
// by hundreds of cents just before the syllable falls quiet.
double tailNoiseShare(const InverseMap::Result& result, double alpha) noexcept;
} // namespace fenwip::control
