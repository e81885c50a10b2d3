/*
 * Joins two banks by replaying their phrases and syllables through one builder. Flags, index lists
 * and alarm-gap statistics are rebuilt as if each syllable had been added fresh. The exact
 * log-frequency points are then copied back, and each centre is recomputed over both banks
 * together.
 */
#include "control/SyllableBank.h"

#include <cmath>

namespace fenwip::control {

namespace {

// merged must be the builder's own bank, because its pool is overwritten after each addSyllable.
void appendBank(SyllableBankBuilder& builder, SyllableBank& merged, const SyllableBank& source)
{
    std::vector<double> fHz;
    std::vector<float> a;
    for (const BankPhrase& phrase : source.phrases)
    {
        builder.beginPhrase();
        for (std::int32_t i = 0; i < phrase.count; ++i)
        {
            // Syllables are read through the phrase's first/count range, so merged order follows
            // the phrases.
            const auto s = static_cast<std::size_t>(phrase.first + i);
            const BankSyllable& syllable = source.syllables[s];
            const auto start = static_cast<std::size_t>(syllable.poolStart);
            const auto length = static_cast<std::size_t>(syllable.length);

            // The scratch buffers are reused across syllables and only resized.
            fHz.resize(length);
            a.resize(length);
            for (std::size_t k = 0; k < length; ++k)
            {
                fHz[k] = std::exp(source.logFreqPool[start + k]);
                a[k] = source.ampPool[start + k];
            }

            // This is where addSyllable will append this syllable's points.
            const std::size_t mergedStart = merged.logFreqPool.size();
            // addSyllable derives alarm again from the label and clears noteable for alarms, so
            // the stored flags match the source's.
            builder.addSyllable(syllable.tMs, fHz, a, syllable.anchors, source.labels[s],
                                source.noteable[s] != 0 || source.alarm[s] != 0, syllable.hop);

            // exp then log need not round-trip exactly; keep the source's values.
            for (std::size_t k = 0; k < length; ++k)
                merged.logFreqPool[mergedStart + k] = source.logFreqPool[start + k];
        }
    }
}

} // namespace

SyllableBank mergeSyllableBanks(const SyllableBank& first, const SyllableBank& second)
{
    SyllableBankBuilder builder;
    appendBank(builder, builder.bank_, first);
    appendBank(builder, builder.bank_, second);

    std::vector<double> values;
    values.reserve(builder.bank_.syllables.size());
    // For each rule, the centre is the median of that anchor over every merged syllable; anchors
    // 100, -50 and 20 give 20.
    for (int r = 0; r < kRuleCount; ++r)
    {
        values.clear();
        for (const BankSyllable& syllable : builder.bank_.syllables)
            values.push_back(syllable.anchors[static_cast<std::size_t>(r)]);
        builder.bank_.centres[static_cast<std::size_t>(r)] = medianOf(values);
    }
    return builder.finish();
}

} // namespace fenwip::control
