/*
 * Checks decodeMidi, which turns a raw message into a PlayEvent and returns whether it was used.
 * Note on is accepted on any channel, with velocity scaled by 1/127, and velocity 0 or note off
 * becomes NoteOff with value 0. Controllers 120, 123, 1 and 64 map to their own event types, with
 * note 60 expected. Every other message is rejected, as are short messages and a null pointer.
 */
#include "control/MidiDecode.h"

#include <gtest/gtest.h>

using fenwip::control::decodeMidi;
using fenwip::control::PlayEvent;

namespace {

struct DecodeCase
{
    const char* name;
    std::uint8_t bytes[3];
    bool used;
    int type;
    int note;
    float value;
};

TEST(MidiDecode, MessagesToPlayEvents)
{
    // 0.007874016 is 1/127 in float, so velocity 127 gives 1.0, as CC64 at 127 does.
    const DecodeCase cases[] = {
        {"note-on", {0x90, 64, 127}, true, PlayEvent::NoteOn, 64, 127 * 0.007874016f},
        {"note-on on channel 16", {0x9F, 10, 64}, true, PlayEvent::NoteOn, 10, 64 * 0.007874016f},
        {"note-on with velocity 0 is a note-off", {0x90, 61, 0}, true, PlayEvent::NoteOff, 61, 0.0f},
        {"note-off keeps its note, not its velocity", {0x83, 70, 99}, true, PlayEvent::NoteOff, 70, 0.0f},
        {"CC123", {0xB0, 123, 0}, true, PlayEvent::AllNotesOff, 60, 0.0f},
        {"CC120", {0xB5, 120, 0}, true, PlayEvent::AllSoundOff, 60, 0.0f},
        {"CC1", {0xB0, 1, 127}, true, PlayEvent::Controller, 60, 1.0f},
        {"CC64 down", {0xB0, 64, 127}, true, PlayEvent::Sustain, 60, 1.0f},
        {"CC64 half", {0xB0, 64, 63}, true, PlayEvent::Sustain, 60, 63.0f / 127.0f},
        {"other controller", {0xB0, 7, 100}, false, 0, 0, 0.0f},
        {"pitch bend", {0xE0, 0, 64}, false, 0, 0, 0.0f},
        {"poly pressure", {0xA0, 60, 64}, false, 0, 0, 0.0f},
        {"program change", {0xC0, 5, 0}, false, 0, 0, 0.0f},
        {"system message", {0xF8, 0, 0}, false, 0, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayEvent e;
        ASSERT_EQ(decodeMidi(c.bytes, 3, e), c.used);
        // For a rejected message the contents of e are not checked.
        if (!c.used)
            continue;
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.note, c.note);
        EXPECT_FLOAT_EQ(e.value, c.value);
    }
}

TEST(MidiDecode, ShortMessagesAreSkipped)
{
    const std::uint8_t twoBytes[] = {0xC0, 5};
    PlayEvent e;
    EXPECT_FALSE(decodeMidi(twoBytes, 2, e));
    EXPECT_FALSE(decodeMidi(nullptr, 3, e));
}

} // namespace
