/*
 * Keeps the anatomical engine's MIDI state current from raw messages and turns the keyboard into
 * breath and tension for physiology mode. apply decodes one channel message and routes it to
 * noteOn, noteOff, the controllers, the pressures or the bend. noteOn and noteOff keep a stack of
 * unique held notes whose top is the sounding note. applyToFrame runs per sub-block and, once a
 * note has been latched, overwrites the frame's pressure and left tension.
 */
#include "control/AnatomicalMidiState.h"

#include "control/PhysiologyCalibration.h"

#include <algorithm>

namespace fenwip::control
{
namespace
{
// The range every keyboard tension is clamped to.
constexpr float kMinBeta = -0.3f;
constexpr float kMaxBeta = 1.2f;
// The pitch wheel bends the physiology voice by up to two semitones.
constexpr float kPhysioBendSemitones = 2.0f;

float clampBeta(float beta) noexcept
{
    return (float) std::clamp((double) beta, (double) kMinBeta, (double) kMaxBeta);
}
} // namespace

// allSoundOff runs first, so held notes, sustain, bend, pressures and breath are cleared before
// the serial and the controllers are reset.
void AnatomicalMidiState::prepare() noexcept
{
    allSoundOff();
    noteSerial = 1;
    noteLatched = false;
    modWheel = 0.0f;
    brightness = 0.5f;
}

void AnatomicalMidiState::releaseForSwitch() noexcept
{
    heldCount = 0;
    sustain = false;
    physioPressure = 0.0f;
    noteLatched = false;
}

// Lifting the pedal first lets the last noteOff drop the breath to 0. Each noteOff removes the top
// note, because stack notes are unique, so the loop ends after heldCount calls.
void AnatomicalMidiState::allNotesOff() noexcept
{
    controller(64, 0);
    while (heldCount > 0)
        noteOff(heldNotes[(size_t) heldCount - 1].note);
}

int AnatomicalMidiState::find(int note) const noexcept
{
    for (int i = 0; i < heldCount; ++i)
        if (heldNotes[(size_t) i].note == note)
            return i;
    return -1;
}

// A note already held is removed first, so it moves to the top instead of appearing twice. With
// all 16 slots full, the new note overwrites the top slot, which drops the previous top note
// rather than the oldest. Velocity maps linearly onto a breath of 0.35 to 0.9: 127 gives 0.9 and
// 64 gives about 0.627.
void AnatomicalMidiState::noteOn(int note, int velocity) noexcept
{
    if (const int at = find(note); at >= 0)
    {
        for (int i = at; i + 1 < heldCount; ++i)
            heldNotes[(size_t) i] = heldNotes[(size_t) i + 1];
        --heldCount;
    }
    if (heldCount == kMaxHeld)
        heldNotes[kMaxHeld - 1] = {note, velocity};
    else
        heldNotes[(size_t) heldCount++] = {note, velocity};
    currentNote = note;
    currentVelocity = velocity;
    // Only the first of a legato group sets the breath.
    if (heldCount == 1)
        physioPressure = (float) velocity / 127.0f * 0.55f + 0.35f;
    // Only prepare and releaseForSwitch clear the latch, so after the last release applyToFrame
    // keeps writing the breath, which is 0 unless sustained. noteSerial rises by one for each
    // note-on.
    noteLatched = true;
    ++noteSerial;
}

// Releasing a note below the top leaves the sounding note unchanged. Releasing the last note keeps
// currentNote and currentVelocity at their last values. An unheld note still reaches the breath
// check.
void AnatomicalMidiState::noteOff(int note) noexcept
{
    if (const int at = find(note); at >= 0)
    {
        for (int i = at; i + 1 < heldCount; ++i)
            heldNotes[(size_t) i] = heldNotes[(size_t) i + 1];
        --heldCount;
        if (heldCount > 0)
        {
            currentNote = heldNotes[(size_t) heldCount - 1].note;
            currentVelocity = heldNotes[(size_t) heldCount - 1].velocity;
        }
    }
    // With the pedal down, the breath lasts until controller 64 drops below 64.
    if (heldCount == 0 && !sustain)
        physioPressure = 0.0f;
}

void AnatomicalMidiState::allSoundOff() noexcept
{
    sustain = false;
    heldCount = 0;
    pitchBend = 0.0f;
    channelPressure = 0.0f;
    polyPressure = 0.0f;
    physioPressure = 0.0f;
}

// Controllers 1 and 74 scale 0..127 to 0..1, and sustain counts as down from 64 upward.
void AnatomicalMidiState::controller(int number, int value) noexcept
{
    switch (number)
    {
        case 1: modWheel = (float) value / 127.0f; break;
        case 64:
            sustain = value >= 64;
            if (!sustain && heldCount == 0)
                physioPressure = 0.0f;
            break;
        case 74: brightness = (float) value / 127.0f; break;
        default: break;
    }
}

// The status byte must come first. A data byte in its place, as with running status, or a system
// message returns none. The channel nibble is masked off, so every channel counts alike.
MidiEffect AnatomicalMidiState::apply(const std::uint8_t* bytes, int size) noexcept
{
    if (bytes == nullptr || size < 1)
        return {};
    const int status = bytes[0];
    if (status < 0x80 || status >= 0xF0)
        return {};
    const int kind = status & 0xF0;
    // Program change and channel pressure carry one data byte; every other kind carries two.
    const bool twoDataBytes = kind != 0xC0 && kind != 0xD0;
    if (size < (twoDataBytes ? 3 : 2))
        return {};
    const int data1 = bytes[1] & 0x7F;
    const int data2 = twoDataBytes ? bytes[2] & 0x7F : 0;
    switch (kind)
    {
        // A note-on with velocity 0 is handled and reported as a note-off.
        case 0x90:
            if (data2 > 0)
            {
                noteOn(data1, data2);
                return {MidiEffect::Kind::noteOn, data1, data2};
            }
            noteOff(data1);
            return {MidiEffect::Kind::noteOff, data1, 0};
        case 0x80: noteOff(data1); return {MidiEffect::Kind::noteOff, data1, 0};
        case 0xA0: polyPressure = (float) data2 / 127.0f; return {};
        case 0xB0:
            if (data1 == 120)
            {
                allSoundOff();
                return {MidiEffect::Kind::allSoundOff, 0, 0};
            }
            if (data1 == 123)
            {
                allNotesOff();
                return {MidiEffect::Kind::allNotesOff, 0, 0};
            }
            controller(data1, data2);
            return {};
        case 0xD0: channelPressure = (float) data1 / 127.0f; return {};
        // The 14-bit value is LSB + 128 × MSB, centred on 8192: bytes 0x00 0x40 give 0, 0x7F 0x7F
        // give 8191/8192, and 0x00 0x00 give -1.
        case 0xE0: pitchBend = (float) ((data2 * 128 + data1) - 8192) / 8192.0f; return {};
        default: return {};
    }
}

// With no note held, the last tension is kept.
void AnatomicalMidiState::refreshPhysioBeta() noexcept
{
    if (heldCount > 0)
        physioBeta = clampBeta(crudeBetaFromMidi((float) topNote(), kPhysioBendSemitones * pitchBend));
}

// Held notes refresh the tension first. After all notes are released, a latched state still writes
// the stored breath and tension; before any note, the frame is left untouched. Only the left
// tension is replaced.
void AnatomicalMidiState::applyToFrame(ControlFrame& frame) noexcept
{
    if (heldCount > 0)
        refreshPhysioBeta();
    else if (!noteLatched)
        return;
    frame.pressure = physioPressure;
    frame.betaL = physioBeta;
}
} // namespace fenwip::control
