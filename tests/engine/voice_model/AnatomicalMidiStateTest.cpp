/*
 * These tests feed raw MIDI byte messages to AnatomicalMidiState through apply and check the
 * fields it keeps: the held-note stack, current note and velocity, breath pressure, controllers,
 * sustain and the note latch. Other tests check how applyToFrame takes over a ControlFrame's
 * breath and left tension only once a note has been played. They also check what prepare,
 * releaseForSwitch and refreshPhysioBeta clear or keep. A last test checks CpuGuard's overrun
 * count and voice cap. Each test builds its own state, so the tests do not depend on their order.
 */
#include "control/AnatomicalMidiState.h"
#include "control/CpuGuard.h"
#include "control/PhysiologyCalibration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using fenwip::ControlFrame;
using fenwip::control::AnatomicalMidiState;
using fenwip::control::MidiEffect;

// Lets each test line read as one MIDI message; the length passed is the list's own size, so short
// lists reach the malformed-message path.
MidiEffect send(AnatomicalMidiState& s, std::vector<std::uint8_t> bytes)
{
    return s.apply(bytes.data(), (int) bytes.size());
}

TEST(AnatomicalMidiState, NoteStackKeepsOneEntryPerNoteAndOverwritesTheTopWhenFull)
{
    AnatomicalMidiState s;
    send(s, {0x90, 60, 100});
    send(s, {0x90, 64, 90});
    send(s, {0x91, 60, 80}); // same note again, other channel: moves to the top
    ASSERT_EQ(s.heldCount, 2);
    EXPECT_EQ(s.heldNotes[0].note, 64);
    EXPECT_EQ(s.heldNotes[1].note, 60);
    EXPECT_EQ(s.currentVelocity, 80);

    // Two entries plus notes 70 to 84 make seventeen notes for sixteen slots: 70 to 83 fill slots
    // 2 to 15, and 84 takes slot 15 in place of 83.
    for (int note = 70; note < 70 + 15; ++note)
        send(s, {0x90, (std::uint8_t) note, 50});
    EXPECT_EQ(s.heldCount, 16);
    EXPECT_EQ(s.heldNotes[15].note, 84); // the 17th replaced the 16th
    EXPECT_EQ(s.heldNotes[14].note, 82);
}

TEST(AnatomicalMidiState, ReleasingTheTopNoteMakesTheNextNewestCurrent)
{
    AnatomicalMidiState s;
    send(s, {0x90, 60, 100});
    send(s, {0x90, 67, 40});
    EXPECT_EQ(send(s, {0x80, 67, 0}).kind, MidiEffect::Kind::noteOff);
    EXPECT_EQ(s.currentNote, 60);
    EXPECT_EQ(s.currentVelocity, 100);
    EXPECT_EQ(send(s, {0x90, 60, 0}).kind, MidiEffect::Kind::noteOff); // velocity 0 is a release
    EXPECT_EQ(s.heldCount, 0);
    // Releasing the last held note leaves currentNote on that note, so the tension of the last
    // note remains available.
    EXPECT_EQ(s.currentNote, 60);
}

TEST(AnatomicalMidiState, BreathComesFromTheFirstNoteAndSustainHoldsIt)
{
    AnatomicalMidiState s;
    send(s, {0x90, 60, 127});
    // Velocity 127 on the first note of a phrase sets the breath to 0.9.
    EXPECT_FLOAT_EQ(s.physioPressure, 0.9f);
    send(s, {0x90, 62, 1}); // legato: breath unchanged
    EXPECT_FLOAT_EQ(s.physioPressure, 0.9f);
    // Controller 64 is the sustain pedal; value 127 presses it.
    send(s, {0xB0, 64, 127});
    send(s, {0x80, 60, 0});
    send(s, {0x80, 62, 0});
    EXPECT_FLOAT_EQ(s.physioPressure, 0.9f) << "pedal down keeps the breath";
    // Lifting the pedal with no key held ends the breath.
    send(s, {0xB0, 64, 0});
    EXPECT_FLOAT_EQ(s.physioPressure, 0.0f);
}

TEST(AnatomicalMidiState, ControllersBendAndPressures)
{
    AnatomicalMidiState s;
    // Pitch bend is 14 bits, low byte first, with 8192 as centre: 0x40 high gives 0, 16383 gives
    // 8191/8192, and 0 gives -1.
    send(s, {0xE0, 0x00, 0x40});
    EXPECT_FLOAT_EQ(s.pitchBend, 0.0f);
    send(s, {0xE0, 0x7F, 0x7F});
    EXPECT_FLOAT_EQ(s.pitchBend, 8191.0f / 8192.0f);
    send(s, {0xE0, 0x00, 0x00});
    EXPECT_FLOAT_EQ(s.pitchBend, -1.0f);
    // Controller 1 is the mod wheel and 74 the brightness; 0xD0 carries channel pressure and 0xA0
    // polyphonic pressure, each scaled by 1/127.
    send(s, {0xB0, 1, 127});
    send(s, {0xB0, 74, 0});
    send(s, {0xD0, 64});
    send(s, {0xA0, 10, 127});
    EXPECT_FLOAT_EQ(s.modWheel, 1.0f);
    EXPECT_FLOAT_EQ(s.brightness, 0.0f);
    EXPECT_FLOAT_EQ(s.channelPressure, 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(s.polyPressure, 1.0f);

    send(s, {0x90, 60, 100});
    // Controller 120 clears the notes, the bend, the pressures and the breath.
    EXPECT_EQ(send(s, {0xB0, 120, 0}).kind, MidiEffect::Kind::allSoundOff);
    EXPECT_EQ(s.heldCount, 0);
    EXPECT_FLOAT_EQ(s.pitchBend, 0.0f);
    EXPECT_FLOAT_EQ(s.channelPressure, 0.0f);
    EXPECT_FLOAT_EQ(s.polyPressure, 0.0f);
    EXPECT_FLOAT_EQ(s.physioPressure, 0.0f);
}

// A panic button or a host ending playback sends controller 123: every note
// ends as its note-off would, the pedal too, so the breath stops; the wheel,
// bend and pressures are left as they are (only 120 resets them).
TEST(AnatomicalMidiState, AllNotesOffReleasesEveryNoteAndThePedal)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<std::uint8_t>> before;
    };
    const Case cases[] = {
        {"two keys held", {{0x90, 72, 110}, {0x90, 76, 90}}},
        {"two keys held, pedal down", {{0xB0, 64, 127}, {0x90, 72, 110}, {0x90, 76, 90}}},
        {"keys let go, the pedal holding the breath", {{0x90, 72, 110}, {0xB0, 64, 127}, {0x80, 72, 0}}},
        {"a full stack on another channel", {{0x93, 60, 100}, {0x93, 61, 100}, {0x93, 62, 100}, {0x93, 63, 100},
                                             {0x93, 64, 100}, {0x93, 65, 100}, {0x93, 66, 100}, {0x93, 67, 100},
                                             {0x93, 68, 100}, {0x93, 69, 100}, {0x93, 70, 100}, {0x93, 71, 100},
                                             {0x93, 72, 100}, {0x93, 73, 100}, {0x93, 74, 100}, {0x93, 75, 100},
                                             {0x93, 76, 100}}},
        {"nothing played", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnatomicalMidiState s;
        // High byte 0x60 is 12288, so the bend is (12288 - 8192) / 8192 = 0.5, which is kept
        // through controller 123.
        send(s, {0xE0, 0x00, 0x60});
        send(s, {0xB0, 1, 90});
        send(s, {0xD0, 50});
        for (const auto& m : c.before)
            send(s, m);
        // The tension is captured before controller 123 so that the frame can be checked against
        // it afterwards.
        s.refreshPhysioBeta();
        const float beta = s.physioBeta;
        const bool played = !c.before.empty();

        // Status 0xB9 is channel 10, and the state reacts to it like any other channel.
        EXPECT_EQ(send(s, {0xB9, 123, 0}).kind, MidiEffect::Kind::allNotesOff);
        EXPECT_EQ(s.heldCount, 0);
        EXPECT_FALSE(s.sustain);
        EXPECT_EQ(s.physioPressure, 0.0f);
        EXPECT_EQ(s.noteLatched, played) << "the keyboard still plays the voice, now released";
        EXPECT_FLOAT_EQ(s.pitchBend, 0.5f);
        EXPECT_FLOAT_EQ(s.modWheel, 90.0f / 127.0f);
        EXPECT_FLOAT_EQ(s.channelPressure, 50.0f / 127.0f);

        ControlFrame frame;
        frame.pressure = 0.7f;
        s.applyToFrame(frame);
        EXPECT_EQ(frame.pressure, played ? 0.0f : 0.7f) << "the breath ends; untouched before any note";
        if (played)
        {
            EXPECT_EQ(frame.betaL, beta) << "the last note's tension stays, as after its note-off";
        }
    }
}

TEST(AnatomicalMidiState, MalformedAndSystemMessagesChangeNothing)
{
    AnatomicalMidiState s;
    // Each entry is incomplete or carries no note or controller: empty, a status alone, a note-on
    // without velocity, system exclusive, clock, a data byte without status, a program change, and
    // a bend with one data byte.
    const std::vector<std::vector<std::uint8_t>> junk = {
        {}, {0x90}, {0x90, 60}, {0xF0, 0x7E, 0x01, 0xF7}, {0xF8}, {0x3C, 0x40}, {0xC0, 5}, {0xE0, 0x10},
    };
    for (const auto& m : junk)
        EXPECT_EQ(send(s, m).kind, MidiEffect::Kind::none);
    EXPECT_EQ(s.apply(nullptr, 3).kind, MidiEffect::Kind::none);
    EXPECT_EQ(s.heldCount, 0);
    EXPECT_FLOAT_EQ(s.pitchBend, 0.0f);
    EXPECT_FALSE(s.noteLatched);
    // noteSerial starts at 1 and only a note that starts advances it.
    EXPECT_EQ(s.noteSerial, 1u);
}

TEST(AnatomicalMidiState, FrameTakesTheKeyboardOnlyAfterTheFirstNote)
{
    AnatomicalMidiState s;
    ControlFrame frame;
    frame.pressure = 0.6f;
    frame.betaL = 0.9f;
    ControlFrame before = frame;
    s.applyToFrame(before);
    EXPECT_FLOAT_EQ(before.pressure, 0.6f) << "before any note the parameters play";
    EXPECT_FLOAT_EQ(before.betaL, 0.9f);

    // Note 69 at velocity 127 gives breath 0.9 and a left tension near 0.6638 from the
    // calibration; the right tension is left as the frame had it.
    send(s, {0x90, 69, 127});
    ControlFrame held = frame;
    s.applyToFrame(held);
    EXPECT_FLOAT_EQ(held.pressure, 0.9f);
    EXPECT_NEAR(held.betaL, 0.6638f, 1e-4f);
    EXPECT_FLOAT_EQ(held.betaR, frame.betaR);

    send(s, {0xE0, 0x7F, 0x7F}); // full bend: about two semitones
    ControlFrame bent = frame;
    s.applyToFrame(bent);
    // A full bend moves the note by 2 × 8191/8192 semitones, which matches the bend range the
    // state applies.
    EXPECT_NEAR(bent.betaL, fenwip::control::crudeBetaFromMidi(69.0f, 2.0f * 8191.0f / 8192.0f), 1e-6f);

    send(s, {0x80, 69, 0});
    ControlFrame released = frame;
    s.applyToFrame(released);
    EXPECT_FLOAT_EQ(released.pressure, 0.0f) << "after the release the voice falls silent";
    // The release keeps the bent tension and only silences the breath.
    EXPECT_FLOAT_EQ(released.betaL, bent.betaL);

    // releaseForSwitch drops the latch, so the parameters' breath passes through again.
    s.releaseForSwitch();
    ControlFrame left = frame;
    s.applyToFrame(left);
    EXPECT_FLOAT_EQ(left.pressure, 0.6f) << "leaving the engine hands the voice back to the parameters";
}

TEST(AnatomicalMidiState, PreparationClearsThePlayedStateButKeepsTheLastNote)
{
    AnatomicalMidiState s;
    send(s, {0x90, 67, 100});
    send(s, {0xB0, 64, 127});
    send(s, {0xB0, 1, 90});
    send(s, {0xB0, 74, 10});
    send(s, {0xE0, 0x00, 0x60});
    send(s, {0xD0, 50});
    s.refreshPhysioBeta();
    const float beta = s.physioBeta;
    // prepare clears what was played and puts brightness back to 0.5, but it keeps the last note
    // and its tension.
    s.prepare();
    EXPECT_EQ(s.heldCount, 0);
    EXPECT_FALSE(s.sustain);
    EXPECT_FALSE(s.noteLatched);
    EXPECT_EQ(s.noteSerial, 1u);
    EXPECT_EQ(s.pitchBend, 0.0f);
    EXPECT_EQ(s.channelPressure, 0.0f);
    EXPECT_EQ(s.physioPressure, 0.0f);
    EXPECT_EQ(s.modWheel, 0.0f);
    EXPECT_EQ(s.brightness, 0.5f);
    EXPECT_EQ(s.physioBeta, beta);
    EXPECT_EQ(s.currentNote, 67);
}

TEST(CpuGuard, ShedsFromTheTenthOverrunAndPreparationRaisesTheCap)
{
    fenwip::control::CpuGuard guard;
    guard.prepare();
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(guard.update(0.8, 1.0, 3));
    EXPECT_EQ(guard.cap, 16);
    // The tenth overrun in a row sheds a voice and sets the cap to one below the three active
    // voices.
    EXPECT_TRUE(guard.update(0.8, 1.0, 3)) << "the tenth sheds the oldest of three";
    EXPECT_EQ(guard.cap, 2);
    guard.update(0.001, 0.002, 5); // within budget: count cleared, cap kept
    EXPECT_EQ(guard.overruns, 0);
    EXPECT_EQ(guard.cap, 2);
    // Ten overruns with no active voices shed nothing, yet the cap still falls, here to 1.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(guard.update(0.71, 1.0, 0));
    EXPECT_EQ(guard.cap, 1);
    guard.update(0.9, 0.0, 0); // no duration: ignored
    EXPECT_EQ(guard.cap, 1);
    // Preparing again puts the cap back to 16 and clears the overrun count.
    guard.prepare();
    EXPECT_EQ(guard.cap, 16);
    EXPECT_EQ(guard.overruns, 0);
}
} // namespace
