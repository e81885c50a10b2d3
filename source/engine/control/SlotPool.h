#pragma once

#include "control/SlotFade.h"
#include "control/SlotPan.h"

#include <array>
#include <cstdint>

namespace fenwip::control
{
// How the perform voices are being played.
enum class PerformLayout : std::uint8_t
{
    off,        // physiology mode or another engine: no slot is held
    polyphonic, // notes are allocated to slots
    single,     // slot 0 follows the keyboard
};

// The bookkeeping of one perform slot: which key it answers to, whether the
// key is down or the pedal keeps its note, its mixing gain and stereo
// position.
struct SlotRecord
{
    std::int32_t note = -1; // the key, -1 when free
    std::int32_t velocity = 100;
    std::uint32_t age = 0; // allocation stamp; smaller is older
    std::uint32_t seed = 1;
    bool active = false;
    bool held = false;
    // The key went up under the sustain pedal: the note sings on, as if
    // held, until the pedal rises.
    bool sustained = false;
    // The note waits for the slot to fall silent (a steal or a restart fades
    // the old sound out first); it starts at the next control step after.
    bool startPending = false;
    // What the slot's voice sings: the note as of its start.
    std::int32_t voiceNote = 60;
    std::int32_t voiceVelocity = 100;
    double bodyJitter = 1.0;
    double toneJitter = 0.0;
    SlotFade fade;
    PanRamp pan;

    bool silent() const noexcept { return fade.settledAt(0.0f); }
    // The note is still played: its key is down or the pedal keeps it.
    bool playing() const noexcept { return held || sustained; }
    // The note is played and the slot sings it (not waiting for it).
    bool sings() const noexcept { return playing() && !startPending; }
};

// The sixteen perform slots' allocation, release, fades and panning, without
// the voices: the rules that decide what is heard when. Every change of gain
// is a raised-cosine ramp from the gain of that moment, so nothing clicks:
// - a note-on takes the slot playing the same note, a free one while fewer
//   than the limit are playing, else steals the oldest released slot, else
//   the oldest playing one (held and sustained alike); a slot still sounding
//   fades out (within a fade time) and the new note starts at the first
//   control step after it fell silent;
// - a key let go under the sustain pedal keeps its slot playing; the pedal's
//   rise releases exactly those slots;
// - a release fades the slot out and frees it when silent;
// - leaving a layout releases the slots it played; a single voice fades in
//   and out like any other.
// Audio thread apart from prepare().
class SlotPool
{
public:
    static constexpr int kSlots = 16;

    // fadeSamples: a whole fade, 5 ms at the sample rate (at least 1).
    void prepare(int fadeSamples) noexcept;
    // Every slot free and silent, allocation ages from 1.
    void reset() noexcept;

    PerformLayout layout() const noexcept { return current; }
    // Slot 0 of the single layout: the voice that follows the keyboard.
    bool isSingleVoice(int k) const noexcept { return k == 0 && current == PerformLayout::single; }

    // Moves to another layout, releasing what the old one played: leaving
    // the polyphonic layout or perform mode releases every slot; leaving the
    // single voice releases slot 0; entering the single voice releases the
    // other slots and fades slot 0 in (from silence, at the next control
    // step).
    void setLayout(PerformLayout next) noexcept;

    // Polyphonic layout: gives the note a slot; returns its index. limit:
    // the playing slots allowed.
    int noteOn(int note, int velocity, std::uint32_t seed, int limit) noexcept;
    // The key of every held slot answering to the note goes up: the slot is
    // released, or sustained while the pedal is down.
    void noteOff(int note) noexcept;
    // The sustain pedal. Down, it keeps the notes whose keys go up; its rise
    // ends them as their note-offs would have. It never starts a note.
    void setPedal(bool down) noexcept;
    bool pedalDown() const noexcept { return pedal; }
    // Releases every active slot, held or not (all sound off, engine switch).
    void releaseAll() noexcept;
    // Releases every playing slot, held or sustained (all notes off, bypass).
    void releasePlaying() noexcept;
    // Releases the oldest playing slot; false when none plays.
    bool releaseOldestPlaying() noexcept;

    // Single layout, every sub-block: slot 0 takes the keyboard's note and
    // whether a key is down; a key let go under the pedal sustains it. A key
    // after the slot was faded out (all sound off) fades it in again.
    void followKeyboard(int note, int velocity, bool keyDown) noexcept;

    // A control step: waiting notes whose slot fell silent start now, fading
    // in. Returns the slots that started, as a bit mask: their voices begin
    // afresh.
    std::uint32_t startWaitingNotes() noexcept;

    // Every sub-block, before mixing: the held slots' pan targets for the
    // spread.
    void refreshPans(float spread) noexcept;

    // The slot's voice is rendered in this sub-block.
    bool renders(int slot) const noexcept;

    // Adds len samples of the slot's voice with its gains, advancing its
    // fade and pan; then frees it when it is released and silent.
    void mix(int slot, const float* voice, int len, float* left, float* right) noexcept;

    // Slots whose key is down.
    int activeHeldCount() const noexcept;
    // Slots whose key is down or whose note the pedal keeps: the voices the
    // limit and the CPU guard count.
    int playingCount() const noexcept;
    const SlotRecord& slot(int k) const noexcept { return slots[(std::size_t) k]; }

private:
    struct Scan;
    // One pass over the slots; only sameNote depends on the note.
    Scan scan(int note) const noexcept;
    int choose(int note, int limit) noexcept;
    void assign(int k, int note, int velocity, std::uint32_t seed) noexcept;
    void release(int k) noexcept;
    void endSustain(int k) noexcept;
    void freeIfDone(int k) noexcept;
    void start(int k) noexcept;
    void fadeIn(SlotRecord& s) noexcept;
    PanGains panTarget(int k, float spread) const noexcept;

    std::array<SlotRecord, kSlots> slots {};
    PerformLayout current = PerformLayout::off;
    int fadeLength = 1;
    std::uint32_t ageCounter = 1;
    float lastSpread = 0.3f;
    bool pedal = false;
};
} // namespace fenwip::control
