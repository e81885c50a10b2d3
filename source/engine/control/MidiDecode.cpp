/*
 * Decodes a three-byte channel message into a PlayEvent by its status nibble, ignoring the
 * channel: a note-on with velocity 0 becomes a note-off, and only controllers 123, 120, 1 and 64
 * are used.
 */
#include "control/MidiDecode.h"

namespace fenwip::control {

bool decodeMidi(const std::uint8_t* data, int size, PlayEvent& event) noexcept
{
    // Anything shorter than three bytes is rejected before any byte is read.
    if (data == nullptr || size < 3)
        return false;
    const std::uint8_t status = data[0] & 0xF0u;
    const int data1 = data[1] & 0x7F;
    const int data2 = data[2] & 0x7F;
    // These defaults mean events that set neither field, such as AllNotesOff, carry note 60 and
    // value 0.
    event.note = 60;
    event.value = 0.0f;

    if (status == 0x90 && data2 > 0)
    {
        event.type = PlayEvent::NoteOn;
        event.note = data1;
        // Velocity 64 gives about 0.504 here.
        event.value = static_cast<float>(data2) * 0.007874016f;
        return true;
    }
    if (status == 0x80 || status == 0x90)
    {
        event.type = PlayEvent::NoteOff;
        event.note = data1;
        return true;
    }
    if (status != 0xB0)
        return false;
    switch (data1)
    {
    case 123:
        event.type = PlayEvent::AllNotesOff;
        return true;
    case 120:
        event.type = PlayEvent::AllSoundOff;
        return true;
    case 1:
        event.type = PlayEvent::Controller;
        event.value = static_cast<float>(data2) / 127.0f;
        return true;
    case 64:
        event.type = PlayEvent::Sustain;
        event.value = static_cast<float>(data2) / 127.0f;
        return true;
    default:
        return false;
    }
}

} // namespace fenwip::control
