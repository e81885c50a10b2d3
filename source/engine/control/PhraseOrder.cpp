/*
 * Chooses a singer's first syllable and next phrase in a syllable bank from 24-bit random draws
 * scaled to index ranges. With avoidAlarms set, both methods steer toward non-alarm syllables.
 * choosePhrase draws at random for order 0, else steps the caller's shared phraseCursor
 * round-robin.
 */
#include "control/PhraseOrder.h"

#include "control/SyllableBank.h"

namespace fenwip::control {

std::int32_t PhraseOrder::pickFirst(const SyllableBank& bank, dsp::Rng& rng) const
{
    const std::uint32_t r = rng.next24();
    if (!avoidAlarms)
        return scaledDraw(r, bank.syllables.size());

    const auto& pool = bank.nonAlarmIndices;
    std::int32_t candidate = pool[static_cast<std::size_t>(scaledDraw(r, pool.size()))];
    if (bank.noteableIndices.empty())
        return candidate;
    // Redraws up to 64 times for a noteable syllable; if none turns up, the first noteable index
    // is used instead.
    for (int draw = 0; draw < 64 && !bank.noteable[static_cast<std::size_t>(candidate)]; ++draw)
        candidate = pool[static_cast<std::size_t>(scaledDraw(rng.next24(), pool.size()))];
    return bank.noteable[static_cast<std::size_t>(candidate)] ? candidate : bank.noteableIndices.front();
}

std::int32_t PhraseOrder::choosePhrase(std::int32_t phraseCount, dsp::Rng& rng, std::int32_t& phraseCursor) const
{
    if (order == 0)
        return scaledDraw(rng.next24(), static_cast<std::size_t>(phraseCount));
    // Wraps a negative cursor too: count 3 and cursor -1 give phrase 2 and leave the cursor at 0.
    const std::int32_t p = phraseCount > 0 ? ((phraseCursor % phraseCount) + phraseCount) % phraseCount : 0;
    phraseCursor = phraseCount > 0 ? (p + 1) % phraseCount : 0;
    return p;
}

void PhraseOrder::enterNextPhrase(const SyllableBank& bank, dsp::Rng& rng, std::int32_t& phraseCursor)
{
    const auto phraseCount = static_cast<std::int32_t>(bank.phrases.size());
    index = 0;
    if (!avoidAlarms)
    {
        phrase = choosePhrase(phraseCount, rng, phraseCursor);
        return;
    }
    // The extra tries let a cursor visit every phrase four times; with no phrases, one try yields
    // phrase 0, which is skipped.
    const std::int32_t choices = 4 * phraseCount + 1;
    for (std::int32_t c = 0; c < choices; ++c)
    {
        phrase = choosePhrase(phraseCount, rng, phraseCursor);
        if (phrase >= phraseCount)
            continue;
        const BankPhrase& p = bank.phrases[static_cast<std::size_t>(phrase)];
        for (std::int32_t j = 0; j < p.count; ++j)
        {
            if (!bank.alarm[static_cast<std::size_t>(p.first + j)])
            {
                index = j;
                return;
            }
        }
    }
    // When no phrase qualifies, this jumps to the first non-alarm syllable's own phrase and
    // position, which needs nonAlarmIndices to be non-empty.
    const BankSyllable& fallback = bank.syllables[static_cast<std::size_t>(bank.nonAlarmIndices.front())];
    phrase = fallback.phrase;
    index = fallback.indexInPhrase;
}

} // namespace fenwip::control
