#pragma once

#include "model/ControlFrame.h"

#include <array>
#include <cstdint>

namespace fenwip::control
{
// What a decoded MIDI message asks of the voices beyond the shared state.
struct MidiEffect
{
    enum class Kind : std::uint8_t
    {
        none,
        noteOn,
        noteOff,
        // Controller 123: the pedal rose, then every held note was released
        // as its note-off would be; perform voices release every playing
        // slot, held or sustained.
        allNotesOff,
        allSoundOff,
    };
    Kind kind = Kind::none;
    std::int32_t note = 0;
    std::int32_t velocity = 0;
};

// The live MIDI state of the anatomical engine: the held-note stack (oldest
// at index 0), controllers, pitch bend, pressures, sustain, and what the
// keyboard plays in physiology mode. Events of every channel count alike.
// Plain state, audio thread only; nothing allocates.
class AnatomicalMidiState
{
public:
    static constexpr int kMaxHeld = 16;

    struct HeldNote
    {
        std::int32_t note = 60;
        std::int32_t velocity = 100;
    };

    // Preparation: clears the played state; the current note, the tension
    // last played and the serial's later use are kept as they are.
    void prepare() noexcept;

    // Leaving the engine: held notes, sustain, breath and latch go.
    void releaseForSwitch() noexcept;

    // All notes off: the pedal goes up, then every held note is released as
    // its note-off would be, so the breath ends; bend, pressures and the
    // other controllers stay (unlike all sound off).
    void allNotesOff() noexcept;

    // Decodes one raw MIDI message (status byte first) and updates the state.
    // Messages that are too short, system messages and unknown controllers
    // change nothing.
    MidiEffect apply(const std::uint8_t* bytes, int size) noexcept;

    void noteOn(int note, int velocity) noexcept;
    void noteOff(int note) noexcept;
    void allSoundOff() noexcept;

    // Physiology mode, after each event: the top held note (bent by up to two
    // semitones) sets the tension the keyboard plays.
    void refreshPhysioBeta() noexcept;

    // Physiology mode, per sub-block: once a note has been played the
    // keyboard's breath and tension replace the parameters' pressure and left
    // tension; before that the frame is left as read.
    void applyToFrame(ControlFrame& frame) noexcept;

    int topNote() const noexcept { return heldNotes[(size_t) (heldCount > 0 ? heldCount - 1 : 0)].note; }

    std::array<HeldNote, kMaxHeld> heldNotes {};
    std::int32_t heldCount = 0;
    float pitchBend = 0.0f;       // -1 .. 8191/8192
    float channelPressure = 0.0f; // 0..1
    float polyPressure = 0.0f;    // 0..1, last value of any note
    float physioPressure = 0.0f;  // breath played by the keyboard
    float physioBeta = 0.3f;      // tension played by the keyboard
    bool noteLatched = false;
    float modWheel = 0.0f;
    float brightness = 0.5f;
    bool sustain = false;
    std::int32_t currentNote = 60;
    std::int32_t currentVelocity = 100;
    std::uint32_t noteSerial = 1;

private:
    void controller(int number, int value) noexcept;
    int find(int note) const noexcept;
};
} // namespace fenwip::control
