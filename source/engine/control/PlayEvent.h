#pragma once

#include <cstdint>

namespace fenwip::control {

// One keyboard or controller event of the current block, decoded from MIDI by
// the whistle block path. 16 bytes; types above AllSoundOff are ignored.
struct PlayEvent
{
    enum Type : std::uint8_t
    {
        NoteOn = 0,      // value = velocity / 127
        NoteOff = 1,     // also a note-on with velocity 0
        Sustain = 2,     // CC64, value = data / 127; down at 0.5 and above
        Controller = 3,  // CC1, value = data / 127; added to the anchoring amount
        AllNotesOff = 4, // CC123
        AllSoundOff = 5, // CC120: also fades every sounding syllable
        kTypeCount = 6
    };

    std::uint8_t type = NoteOn;
    std::int32_t sampleOffset = 0; // inside the span handed to the receiver; not negative
    std::int32_t note = 60;        // 0..127 for note events, 60 otherwise
    float value = 0.0f;            // velocity or controller value in 0..1
};

static_assert(sizeof(PlayEvent) == 16, "PlayEvent is a 16-byte record");

} // namespace fenwip::control
