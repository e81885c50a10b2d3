#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvane::host
{

// MIDI to play, with time stamps in seconds, sorted and with matched note-offs.
struct Phrase
{
    juce::MidiMessageSequence events;
    double lengthSeconds = 0.0; // time of the last event
};

// A short built-in phrase: a few keys in the bird's register, some held, some
// overlapping, so both engines have notes to start, hold and release.
Phrase makeDemoPhrase();

// One held key: note on at `startSeconds`, off after `heldSeconds`.
Phrase makeHeldNote (int noteNumber, double startSeconds, double heldSeconds, float velocity = 0.8f);

// All tracks of a standard MIDI file merged into one sequence, times in
// seconds (tempo map applied). False and a message on a file that is missing
// or not a MIDI file.
bool readMidiFile (const juce::File& file, Phrase& phrase, juce::String& error);

} // namespace orvane::host
