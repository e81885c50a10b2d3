/*
 * Builds Phrase values timed in seconds from three sources: a fixed list of notes, a single held
 * note or a standard MIDI file. Each path collects its events into one sequence and hands it to
 * finish, which sorts it, pairs note-ons with note-offs and records the time of the last event.
 */
#include "MidiPhrase.h"

namespace orvane::host
{

// Note-on and note-off are both on MIDI channel 1, and the off is stamped at start + held seconds.
static void addNote (juce::MidiMessageSequence& events, int note, double start, double held, float velocity)
{
    events.addEvent (juce::MidiMessage::noteOn (1, note, velocity), start);
    events.addEvent (juce::MidiMessage::noteOff (1, note), start + held);
}

static Phrase finish (juce::MidiMessageSequence events)
{
    events.sort();
    // Pairing needs the events in time order, so it follows the sort.
    events.updateMatchedPairs();
    Phrase phrase;
    // An empty sequence gets length 0.
    phrase.lengthSeconds = events.getNumEvents() > 0 ? events.getEndTime() : 0.0;
    phrase.events = std::move (events);
    return phrase;
}

Phrase makeDemoPhrase()
{
    // (note, start s, held s): a rising call, a held note, two overlapping keys
    // and a quick repeat, about six seconds in all.
    struct Key { int note; double start, held; float velocity; };
    // The last note-off falls at 5.20 + 0.80 = 6.0 s. Notes 84 and 81 overlap from 3.4 to 3.9 s,
    // and 77 repeats with a 0.1 s gap.
    static constexpr Key keys[] = {
        { 72, 0.00, 0.60, 0.80f },
        { 76, 0.70, 0.50, 0.70f },
        { 79, 1.30, 1.40, 0.90f },
        { 84, 3.00, 0.90, 0.80f },
        { 81, 3.40, 0.80, 0.60f },
        { 77, 4.50, 0.25, 0.80f },
        { 77, 4.85, 0.25, 0.80f },
        { 74, 5.20, 0.80, 0.70f },
    };

    juce::MidiMessageSequence events;

    for (const auto& key : keys)
        addNote (events, key.note, key.start, key.held, key.velocity);

    return finish (std::move (events));
}

Phrase makeHeldNote (int noteNumber, double startSeconds, double heldSeconds, float velocity)
{
    juce::MidiMessageSequence events;
    addNote (events, noteNumber, startSeconds, heldSeconds, velocity);
    return finish (std::move (events));
}

bool readMidiFile (const juce::File& file, Phrase& phrase, juce::String& error)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
    {
        error = "cannot open " + file.getFullPathName();
        return false;
    }

    juce::MidiFile midiFile;

    if (! midiFile.readFrom (stream))
    {
        error = "not a standard MIDI file: " + file.getFullPathName();
        return false;
    }

    // Every track's tick stamps are converted through the file's tempo map here, so the tracks can
    // then be merged with offset 0.
    midiFile.convertTimestampTicksToSeconds();
    juce::MidiMessageSequence merged;

    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        merged.addSequence (*midiFile.getTrack (track), 0.0);

    // Meta events (tempo, names) mean nothing to the plug-in.
    for (int i = merged.getNumEvents(); --i >= 0;)
        if (merged.getEventPointer (i)->message.isMetaEvent())
            merged.deleteEvent (i, false);

    // Meta events were deleted from the end backwards, so indices not yet visited stayed valid.
    // With a trailing end-of-track event gone, the length is the time of the last remaining event.
    phrase = finish (std::move (merged));
    return true;
}

} // namespace orvane::host
