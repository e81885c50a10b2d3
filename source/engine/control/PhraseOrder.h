#pragma once

#include "dsp/Rng.h"

#include <cstdint>

namespace fenwip::control {

struct SyllableBank;

// A singer's cursor through the bank: which phrase, which syllable in it.
struct PhraseOrder
{
    std::int32_t order = 0;      // PlayContext::order at note-on
    bool avoidAlarms = false;    // the bank has non-alarm syllables: keep alarms for final calls
    std::int32_t phrase = 0;
    std::int32_t index = 0;      // position inside the phrase
    std::int32_t shuffledNext = 0;
    std::int32_t runLeft = 0;    // syllables left in the current shuffled run

    // A random first syllable (a noteable one when alarms are avoided).
    std::int32_t pickFirst(const SyllableBank& bank, dsp::Rng& rng) const;

    // Moves to the next phrase: a random one for order 0, else the next one of
    // the shared cursor. With avoidAlarms, index lands on the phrase's first
    // non-alarm syllable.
    void enterNextPhrase(const SyllableBank& bank, dsp::Rng& rng, std::int32_t& phraseCursor);

private:
    std::int32_t choosePhrase(std::int32_t phraseCount, dsp::Rng& rng, std::int32_t& phraseCursor) const;
};

// floor(r * max(1, size) / 2^24) for a 24-bit draw r.
inline std::int32_t scaledDraw(std::uint32_t r24, std::size_t size) noexcept
{
    const std::uint64_t m = size > 0 ? static_cast<std::uint64_t>(size) : 1u;
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(r24) * m) >> 24);
}

} // namespace fenwip::control
