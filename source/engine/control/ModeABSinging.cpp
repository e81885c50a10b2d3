// The singing half of ModeAB: starting a singer, emitting its syllables,
// planning the next one, and the final calls.
#include "control/ModeAB.h"

#include "control/ContourLength.h"
#include "control/NaturalVariation.h"
#include "control/SyllableBank.h"

#include <algorithm>
#include <cmath>

namespace fenwip::control {

namespace {
double clamp01(double x) noexcept
{
    return x > 0.0 ? std::min(x, 1.0) : 0.0; // NaN gives 0
}

// There is no range check, so the index must already be valid for the bank.
const BankSyllable& syllableAt(const SyllableBank& bank, std::int32_t index)
{
    return bank.syllables[static_cast<std::size_t>(index)];
}

// Clamping noteRule keeps it usable as an index into centres and anchors.
int ruleOf(const PlayContext& context) noexcept
{
    return std::clamp(context.noteRule, 0, kRuleCount - 1);
}
} // namespace

// Snap and the controller add before the clamp: snap 0.7 with controller 0.5 gives 1.0.
double ModeAB::anchoringAmount(const PlayContext& context) const noexcept
{
    return clamp01(context.snap + controller);
}

// Requires a bank; noteOn checks for one before calling. The seed comes from two draws of the
// engine rng, so each singer's seed depends on the reset seed and on how many singers have
// started.
void ModeAB::startSinger(Singer& s, int note, float velocity, std::int64_t time, const PlayContext& context)
{
    s.active = true;
    s.held = false;
    s.note = note;
    s.startSerial = nextSingerSerial++;
    s.startTime = time;
    s.lastEnd = time;

    const std::uint64_t high = rng.nextU32();
    const std::uint64_t low = rng.nextU32();
    s.seed = (high << 32) | low;
    s.rng.seed(s.seed);
    s.syllableCounter = 0;
    s.drift = 0.0;

    const double u = s.rng.uniform(); // drawn for every polyphony, so seeds stay aligned
    // Pan spans plus or minus stereoSpread only with polyphony 2 or more; a single voice stays
    // centred.
    s.pan = context.polyphony >= 2 ? static_cast<float>((2.0 * u - 1.0) * clamp01(context.stereoSpread)) : 0.0f;
    // Level runs from 0.12 at velocity 0 to 0.40 at velocity 1; velocity 0.5 gives about 0.22.
    s.level = static_cast<float>(std::pow(clamp01(velocity), 1.5) * 0.28 + 0.12);
    s.pitchCents = pitchTarget(note, context, bank->centres[static_cast<std::size_t>(ruleOf(context))]);

    s.order = PhraseOrder{};
    s.order.order = context.order;
    s.order.avoidAlarms = !bank->nonAlarmIndices.empty();
    s.current = chooseFirstSyllable(s);
    s.phraseTime = 0.0;
    s.scheduled = true;
    // nextDue starts at the note time, but the emit that noteOn calls next replaces it.
    s.nextDue = time;
}

std::int32_t ModeAB::chooseFirstSyllable(Singer& s)
{
    PhraseOrder& o = s.order;
    // Orders other than 1 take their first syllable from pickFirst. Order 2 also starts a shuffled
    // run of 4 + below(6) syllables.
    if (o.order != 1)
    {
        const std::int32_t first = o.pickFirst(*bank, s.rng);
        const BankSyllable& syl = syllableAt(*bank, first);
        o.phrase = syl.phrase;
        o.index = syl.indexInPhrase;
        if (o.order == 2)
        {
            o.runLeft = 4 + s.rng.below(6);
            o.shuffledNext = first;
        }
        return first;
    }

    // Order 1 passes the engine-wide phraseCursor, which only reset and setBank set back to 0,
    // instead of a per-singer position.
    o.enterNextPhrase(*bank, s.rng, phraseCursor);
    if (o.avoidAlarms && !bank->noteableIndices.empty())
    {
        // Up to 4 × the phrase count + 1 phrases are searched for a noteable syllable at or after
        // the entry index; a bank with 3 phrases allows 13 tries.
        const int retries = 4 * static_cast<int>(bank->phrases.size());
        for (int attempt = 0;; ++attempt)
        {
            const BankPhrase& p = bank->phrases[static_cast<std::size_t>(o.phrase)];
            for (std::int32_t j = o.index; j < p.count; ++j)
                if (bank->noteable[static_cast<std::size_t>(p.first + j)])
                {
                    o.index = j;
                    return p.first + j;
                }
            if (attempt >= retries)
                break;
            o.enterNextPhrase(*bank, s.rng, phraseCursor);
        }
        // If none turns up, the first noteable syllable is sung and the phrase position moves to
        // it.
        const BankSyllable& fallback = syllableAt(*bank, bank->noteableIndices.front());
        o.phrase = fallback.phrase;
        o.index = fallback.indexInPhrase;
        return bank->noteableIndices.front();
    }
    // Without alarm avoidance, the phrase's entry syllable is sung as it is.
    return bank->phrases[static_cast<std::size_t>(o.phrase)].first + o.index;
}

void ModeAB::writeRequest(Output& out, std::int32_t syllable, std::int64_t time, double anchoring, double target,
                          float level, float pan, double stretch, double rate, const PlayContext& context) const
{
    if (out.count >= out.capacity)
        return; // dropped; the singer's schedule advances as if it had sung
    // The anchor and the centre come from the same clamped rule as the singer's target.
    const int rule = ruleOf(context);
    const double anchor = syllableAt(*bank, syllable).anchors[static_cast<std::size_t>(rule)];
    const double centre = bank->centres[static_cast<std::size_t>(rule)];
    SyllableRequest& r = out.requests[out.count++];
    r.syllable = syllable;
    // Times before the block start clamp to offset 0.
    r.sampleOffset = static_cast<std::int32_t>(std::max<std::int64_t>(0, time - out.blockStart));
    // Blends two transpositions: anchoring 1 moves the syllable's anchor onto the target, and 0
    // moves the bank centre there. Target 8000, anchor 7600 and centre 7800 at anchoring 0.5 give
    // 0.5·400 + 0.5·200 = 300 cents.
    r.pitchCents = anchoring * (target - anchor) + (1.0 - anchoring) * (target - centre);
    r.level = level;
    r.pan = pan;
    r.stretch = stretch;
    r.rate = rate;
}

void ModeAB::emit(Singer& s, std::int64_t time, bool first, const PlayContext& context, Output& out)
{
    // With firstOnNote set, a note's first syllable is fully anchored regardless of snap and
    // controller.
    const double anchoring = (first && context.firstOnNote) ? 1.0 : anchoringAmount(context);
    const double amount = clamp01(context.naturalVariation);
    // The counter advances on every syllable, so each one gets its own reproducible seed whether
    // or not variation is on.
    const std::uint64_t seed = syllableSeed(s.seed, s.syllableCounter++);
    const BankSyllable& syl = syllableAt(*bank, s.current);

    Variation v;
    // At amount 0 the variation keeps its defaults, stretch 1 and rate 1.
    if (amount > 0.0)
        v = naturalVariation(seed, amount, syl, context);
    // Scheduled at the length the engine will really play (its 2048-point cap included).
    const int played = amount > 0.0 ? playedPoints(syl.length, v.stretch, v.rate) : syl.length;

    writeRequest(out, s.current, time, anchoring, s.pitchCents, s.level, s.pan, v.stretch, v.rate, context);

    // drift gathers how much longer or shorter each played syllable is than its recorded length:
    // length 100 played as 130 adds 0.03 s, which pushes every later onset.
    s.drift += (played - syl.length) / 1000.0;
    // lastEnd is the point the final call's alarm gap is measured from.
    s.lastEnd = time + std::llround(played * 0.001 * sampleRate);
    scheduleNext(s, context);
    // The next onset is the singer's start plus phrase time plus drift, but at least one sample
    // after this one so that process always moves forward.
    s.nextDue = std::max<std::int64_t>(time + 1, s.startTime + std::llround((s.drift + s.phraseTime) * sampleRate));
    s.scheduled = true;
}

void ModeAB::scheduleNext(Singer& s, const PlayContext& context)
{
    PhraseOrder& o = s.order;
    // sung is read before current is overwritten, because both branches need its length or its
    // onset.
    const BankSyllable& sung = syllableAt(*bank, s.current);
    const double lengthSeconds = sung.length / 1000.0;

    if (o.order == 2)
    {
        // next and g are drawn on every step, whether or not the run ends there.
        const std::int32_t next = o.avoidAlarms
            ? bank->nonAlarmIndices[static_cast<std::size_t>(s.rng.below(static_cast<int>(bank->nonAlarmIndices.size())))]
            : s.rng.below(static_cast<int>(bank->syllables.size()));
        const double g = s.rng.uniform();
        const std::int32_t before = o.runLeft--;
        // Inside a run, a syllable adds its length plus 0.02 + 0.05·g s: a 0.1 s syllable with g
        // 0.4 adds 0.14 s. The last syllable of a run waits pauseSeconds instead and starts a new
        // run.
        if (before > 1)
            s.phraseTime += lengthSeconds + 0.02 + 0.05 * g;
        else
        {
            s.phraseTime += lengthSeconds + context.pauseSeconds;
            o.runLeft = 4 + s.rng.below(6);
        }
        o.shuffledNext = s.current = next;
        return;
    }

    // Every order but 2 carries on through the recorded phrase.
    const BankPhrase& phrase = bank->phrases[static_cast<std::size_t>(o.phrase)];
    std::int32_t j = o.index + 1;
    double skipped = 0.0;
    if (o.avoidAlarms)
        for (; j < phrase.count && bank->alarm[static_cast<std::size_t>(phrase.first + j)]; ++j)
            skipped += syllableAt(*bank, phrase.first + j).length / 1000.0;
    if (j < phrase.count)
    {
        o.index = j;
        s.current = phrase.first + j;
        // The step is the recorded onset difference minus the skipped lengths: onsets 0 and 500 ms
        // with a 120 ms alarm skipped between them give 0.38 s.
        s.phraseTime += (syllableAt(*bank, s.current).tMs - sung.tMs) / 1000.0 - skipped;
        return;
    }
    // At the end of a phrase, the next phrase begins after the sung length plus pauseSeconds.
    o.enterNextPhrase(*bank, s.rng, phraseCursor);
    s.current = bank->phrases[static_cast<std::size_t>(o.phrase)].first + o.index;
    s.phraseTime += lengthSeconds + context.pauseSeconds;
}

void ModeAB::scheduleFinal(Singer& s, std::int64_t time, const PlayContext& context)
{
    // Without a bank or alarm syllables, no final call can be made.
    if (bank == nullptr || bank->alarmIndices.empty())
        return;
    // A singer released sooner than finalMinSeconds after its start gets no final call. The 1e-9
    // lets a duration exactly equal to the minimum still qualify.
    if (static_cast<double>(time - s.startTime) / sampleRate + 1e-9 < context.finalMinSeconds)
        return;
    // The first free slot is taken; if every slot is busy, the final is dropped.
    for (auto& f : finals)
    {
        if (f.active)
            continue;
        // The final is due one median alarm gap after the singer's last syllable ended, but never
        // before the release itself.
        f.due = std::max<std::int64_t>(time, s.lastEnd + std::llround(sampleRate * bank->alarmGapMedian * 0.001));
        f.syllable = bank->alarmIndices[static_cast<std::size_t>(scaledDraw(s.rng.next24(), bank->alarmIndices.size()))];
        f.note = s.note;
        f.level = s.level;
        f.pan = s.pan;
        f.pitchCents = s.pitchCents;
        // Continuing the singer's counter gives the final a seed distinct from every syllable the
        // singer sang.
        f.seed = syllableSeed(s.seed, s.syllableCounter++);
        f.active = true;
        return;
    }
}

void ModeAB::fireFinal(FinalCall& f, const PlayContext& context, Output& out)
{
    // The slot is cleared before writing, so a request dropped for lack of space still ends the
    // final and process cannot pick it again.
    f.active = false;
    const double amount = clamp01(context.naturalVariation);
    Variation v;
    if (amount > 0.0)
        v = naturalVariation(f.seed, amount, syllableAt(*bank, f.syllable), context);
    // A final uses the current snap and controller anchoring, never the full first-note anchoring.
    writeRequest(out, f.syllable, f.due, anchoringAmount(context), f.pitchCents, f.level, f.pan, v.stretch, v.rate,
                 context);
}

} // namespace fenwip::control
