/*
 * Runs the flock's per-block scheduler. process merges the block's events with each singer's next
 * syllable time and each pending final call, in time order, on a sample clock that carries over
 * from block to block. Note-ons start singers and steal the oldest by start serial beyond the
 * polyphony limit. Releases, at note-off or at pedal-up, turn singers into one-shot final calls.
 * reset reseeds and clears the voices, while setBank and releaseAll silence every singer and
 * pending final without firing them.
 */
#include "control/ModeAB.h"

#include "control/SyllableBank.h"

#include <algorithm>
#include <limits>

namespace fenwip::control {

void ModeAB::prepare(double rate)
{
    // A zero, negative or NaN rate falls back to 48000.
    sampleRate = rate > 0.0 ? rate : 48000.0;
}

// reset keeps the bank and sample rate. Only the engine rng, the voices, the clock and the
// counters restart, so the same seed repeats the same singer seeds.
void ModeAB::reset(std::uint64_t seed)
{
    rng.seed(seed);
    for (auto& s : singers)
        s = Singer{};
    for (auto& f : finals)
        f = FinalCall{};
    controller = 0.0;
    clock = 0;
    nextSingerSerial = 1;
    phraseCursor = 0;
    sustain = false;
}

void ModeAB::setBank(const SyllableBank* newBank)
{
    bank = newBank;
    // Switching banks drops every singer and every pending final, because their syllable indices
    // belong to the old bank.
    releaseAll();
    phraseCursor = 0;
}

void ModeAB::releaseAll()
{
    for (auto& s : singers)
        s.active = s.held = s.scheduled = false;
    for (auto& f : finals)
        f.active = false;
    // The pedal's rise may come while another engine hears the MIDI: kept
    // down, it would hold every later note.
    sustain = false;
}

int ModeAB::activeSingers() const
{
    int n = 0;
    for (const auto& s : singers)
        n += s.active ? 1 : 0;
    return n;
}

int ModeAB::process(const PlayEvent* events, int nEvents, int nSamples, const PlayContext& context,
                    SyllableRequest* out, int maxOut)
{
    const std::int64_t start = clock;
    // A negative nSamples is treated as an empty block.
    const std::int64_t end = start + std::max(nSamples, 0);
    // Event offsets are clamped to 0..last. With nSamples 0, last is 0, so events still run at
    // start while nothing scheduled can fire, because dues must fall before end.
    const int last = std::max(nSamples, 1) - 1;
    Output output{out, out != nullptr ? std::max(maxOut, 0) : 0, 0, start};
    int i = 0;
    if (events == nullptr)
        nEvents = 0;

    for (;;)
    {
        Singer* dueSinger = nullptr;
        FinalCall* dueFinal = nullptr;
        // Picks the earliest due item before end. A final must be strictly earlier than the best
        // singer, so on a tie the singer sings first.
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        for (auto& s : singers)
            if (s.active && s.scheduled && s.nextDue < end && s.nextDue < best)
            {
                best = s.nextDue;
                dueSinger = &s;
            }
        for (auto& f : finals)
            if (f.active && f.due < end && f.due < best)
            {
                best = f.due;
                dueFinal = &f;
            }

        if (i < nEvents)
        {
            const std::int64_t eventTime = start + std::min(std::max(events[i].sampleOffset, 0), last);
            // An event on the same sample as a due syllable is handled first, so a note-off there
            // stops that singer before it sings.
            if (eventTime <= best)
            {
                handleEvent(events[i], eventTime, context, output);
                ++i;
                continue;
            }
        }
        // emit always moves nextDue past the current time and fireFinal clears its slot, so each
        // pass removes or postpones one item and the loop ends.
        if (dueFinal != nullptr)
            fireFinal(*dueFinal, context, output);
        else if (dueSinger != nullptr)
            emit(*dueSinger, dueSinger->nextDue, false, context, output);
        else
            break;
    }
    // The clock advances by exactly nSamples, however many events and syllables were handled.
    clock = end;
    return output.count;
}

void ModeAB::handleEvent(const PlayEvent& event, std::int64_t time, const PlayContext& context, Output& out)
{
    switch (event.type)
    {
    case PlayEvent::NoteOn:
        noteOn(event.note, event.value, time, context, out);
        break;
    case PlayEvent::NoteOff:
        noteOff(event.note, time, context);
        break;
    case PlayEvent::Sustain:
        sustainChange(event.value, time, context);
        break;
    case PlayEvent::Controller:
        // A NaN or non-positive value gives 0, and anything above 1 gives 1.
        controller = event.value > 0.0f ? std::min(1.0, static_cast<double>(event.value)) : 0.0;
        break;
    case PlayEvent::AllNotesOff:
    case PlayEvent::AllSoundOff:
        releaseAll();
        break;
    default:
        break; // unknown types are skipped
    }
}

void ModeAB::noteOn(int note, float velocity, std::int64_t time, const PlayContext& context, Output& out)
{
    // Without a bank that has syllables a note-on is ignored, so no singer starts and the later
    // note-off finds nothing.
    if (bank == nullptr || bank->syllables.empty())
        return;
    // Retriggering a note cuts its existing singer and any pending final for it, with no final
    // call.
    for (auto& s : singers)
        if (s.active && s.note == note)
            s.active = s.held = s.scheduled = false;
    for (auto& f : finals)
        if (f.active && f.note == note)
            f.active = false;

    const int limit = std::clamp(context.polyphony, 1, kMaxSingers);
    // Because limit is at least 1, this loop only runs while some singer is active, so oldest is
    // never null. Example: with polyphony 2 and two singers active, the one with the smaller
    // serial is dropped silently.
    while (activeSingers() >= limit)
    {
        Singer* oldest = nullptr;
        for (auto& s : singers)
            if (s.active && (oldest == nullptr || s.startSerial < oldest->startSerial))
                oldest = &s;
        oldest->active = oldest->held = oldest->scheduled = false;
    }
    // After stealing, the active count is below limit, which is at most kMaxSingers, so a free
    // slot exists. The new singer sings its first syllable at the note's time.
    for (auto& s : singers)
        if (!s.active)
        {
            startSinger(s, note, velocity, time, context);
            emit(s, time, true, context, out);
            return;
        }
}

void ModeAB::noteOff(int note, std::int64_t time, const PlayContext& context)
{
    for (auto& s : singers)
    {
        // A singer already held under the pedal is skipped, so a second note-off for it does
        // nothing.
        if (!s.active || s.held || s.note != note)
            continue;
        if (sustain)
        {
            s.held = true;
            continue;
        }
        // The final is scheduled before the singer is cleared because it reads the singer's
        // timing, seed and pitch.
        scheduleFinal(s, time, context);
        s.active = s.held = s.scheduled = false;
    }
}

void ModeAB::sustainChange(float value, std::int64_t time, const PlayContext& context)
{
    // Values of 0.5 and above count as down. Anything below counts as up and releases the held
    // singers, even if the pedal was already up.
    if (value >= 0.5f)
    {
        sustain = true;
        return;
    }
    sustain = false;
    // Every held singer gets its final call at the pedal's release time, not at its own key
    // release time.
    for (auto& s : singers)
        if (s.active && s.held)
        {
            scheduleFinal(s, time, context);
            s.active = s.held = s.scheduled = false;
        }
}

} // namespace fenwip::control
