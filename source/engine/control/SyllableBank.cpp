/*
 * Appends syllables to a bank while keeping its parallel per-syllable lists in step. Each
 * addSyllable turns the contour into log-frequency and amplitude pool points, classifies the label
 * as swipe or alarm, files the syllable's index in the alarm or non-alarm list (and in the
 * noteable list when it carries the note), then records it under the last phrase. beginPhrase
 * opens each phrase before its syllables. Alarm syllables also update a running median of the
 * silence since the syllable before them in the same phrase.
 */
#include "control/SyllableBank.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fenwip::control {

const std::array<const char*, kRuleCount> kRules = {"rule", "steady", "landing", "average"};

namespace {

// Only ASCII letters are lowered, and the match may sit anywhere, so "bigSWIPE" counts.
bool labelIsSwipe(const std::string& label)
{
    std::string lower = label;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower.find("swipe") != std::string::npos;
}

// Case matters: "Alarm" is not an alarm call.
bool labelIsAlarm(const std::string& label)
{
    // Only a prefix counts: "alarm2" is an alarm, "early alarm" is not.
    return label.size() >= 5 && std::memcmp(label.data(), "alarm", 5) == 0;
}

} // namespace

// Taken by value, so sorting leaves the caller's list alone; {3,1,2} gives 2, {4,1,3,2} gives 2.5.
double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[mid];
    return 0.5 * (values[mid - 1] + values[mid]);
}

void SyllableBankBuilder::beginPhrase()
{
    BankPhrase phrase;
    // The index the phrase's first syllable will get; count grows in addSyllable.
    phrase.first = static_cast<std::int32_t>(bank_.syllables.size());
    phrase.count = 0;
    bank_.phrases.push_back(phrase);
}

void SyllableBankBuilder::recordAlarmGap(std::int32_t tMs)
{
    // An alarm that opens its phrase has no silence before it to measure.
    if (bank_.phrases.back().count == 0)
        return;
    // Since count is above zero, the bank's last syllable belongs to this phrase. A syllable at
    // 100 ms with 40 points ends at 140, so an alarm at 190 records 50 ms; overlaps record
    // negative gaps.
    const BankSyllable& previous = bank_.syllables.back();
    const double previousEnd = static_cast<double>(previous.tMs) + static_cast<double>(previous.length);
    bank_.alarmGaps.push_back(static_cast<double>(tMs) - previousEnd);
    // Recomputed over every gap on each alarm; a negative median is floored at 0.
    bank_.alarmGapMedian = std::max(0.0, medianOf(bank_.alarmGaps));
}

void SyllableBankBuilder::addSyllable(std::int32_t tMs,
                                      const std::vector<double>& fHz,
                                      const std::vector<float>& a,
                                      const RuleValues& anchors,
                                      std::string label,
                                      bool noteable,
                                      bool hop)
{
    // A syllable needs a phrase to belong to; without one the records would
    // point past the phrase list.
    if (bank_.phrases.empty())
        beginPhrase();

    const auto index = static_cast<std::int32_t>(bank_.syllables.size());
    const bool isSwipe = labelIsSwipe(label);

    const auto poolStart = static_cast<std::int32_t>(bank_.logFreqPool.size());
    // The shorter list sets the point count, which is also the length in ms.
    const std::size_t n = std::min(fHz.size(), a.size());
    for (std::size_t k = 0; k < n; ++k)
    {
        bank_.logFreqPool.push_back(std::log(fHz[k]));
        bank_.ampPool.push_back(a[k]);
    }

    const bool alarm = labelIsAlarm(label);
    if (alarm)
    {
        // Must run before this syllable is appended, while syllables.back() is still the previous
        // one.
        recordAlarmGap(tMs);
        bank_.alarmIndices.push_back(index);
    }
    else
    {
        bank_.nonAlarmIndices.push_back(index);
    }

    bank_.alarm.push_back(alarm ? 1 : 0);
    // An alarm is never stored as noteable, whatever the caller passes.
    const bool storedNoteable = noteable && !alarm;
    bank_.noteable.push_back(storedNoteable ? 1 : 0);
    if (storedNoteable)
        bank_.noteableIndices.push_back(index);

    BankPhrase& phrase = bank_.phrases.back();
    BankSyllable syllable;
    syllable.phrase = static_cast<std::int32_t>(bank_.phrases.size() - 1);
    syllable.indexInPhrase = phrase.count;
    syllable.tMs = tMs;
    syllable.length = static_cast<std::int32_t>(n);
    syllable.poolStart = poolStart;
    syllable.anchors = anchors;
    syllable.isSwipe = isSwipe;
    syllable.hop = hop;
    bank_.syllables.push_back(syllable);

    bank_.labels.push_back(std::move(label));
    ++phrase.count;
}

} // namespace fenwip::control
