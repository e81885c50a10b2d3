#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fenwip::control {

// The four pitch rules, in the order of every anchors/centres array.
enum RuleIndex : int
{
    kRuleLoud = 0,    // "rule": loudness-weighted mean
    kRuleSteady = 1,  // "steady": stability-weighted mean
    kRuleLanding = 2, // "landing": mean of the last quarter
    kRuleAverage = 3, // "average": plain mean
    kRuleCount = 4
};

// Keys of the four rules as documents spell them, in RuleIndex order.
extern const std::array<const char*, kRuleCount> kRules;

using RuleValues = std::array<double, kRuleCount>;

struct BankSyllable
{
    std::int32_t phrase = 0;        // index of the syllable's phrase
    std::int32_t indexInPhrase = 0; // position inside the phrase, from 0
    std::int32_t tMs = 0;           // onset in ms from the phrase start
    std::int32_t length = 0;        // contour points, which is the duration in ms
    std::int32_t poolStart = 0;     // first point in logFreqPool / ampPool
    RuleValues anchors{};           // pitch anchors in cents, kRules order
    bool isSwipe = false;           // label contains "swipe" in any letter case
    bool hop = false;               // flagged "hop"
};

struct BankPhrase
{
    std::int32_t first = 0; // index of the phrase's first syllable
    std::int32_t count = 0; // number of its syllables
};

// The whistle engine's material. Built once on the message thread, then
// read-only: the audio thread reads it through a const pointer without locks.
// A default-constructed bank is the empty bank (silent engine).
struct SyllableBank
{
    static constexpr double kDefaultAlarmGapMs = 60.0;

    std::vector<double> logFreqPool; // ln(Hz) of every contour point, bank order
    std::vector<float> ampPool;      // linear amplitude, indexed like logFreqPool
    std::vector<BankSyllable> syllables;
    std::vector<BankPhrase> phrases;
    std::vector<std::string> labels;
    std::vector<std::uint8_t> alarm;    // 1 for alarm syllables
    std::vector<std::uint8_t> noteable; // 1 where the syllable may carry the note
    std::vector<std::int32_t> alarmIndices;
    std::vector<std::int32_t> nonAlarmIndices;
    std::vector<std::int32_t> noteableIndices;
    std::vector<double> alarmGaps; // ms of silence before alarms that follow a syllable
    double alarmGapMedian = kDefaultAlarmGapMs;
    RuleValues centres{}; // pitch centres in cents, kRules order

    bool empty() const noexcept { return syllables.empty(); }
};

// Builds a bank one syllable at a time and derives flags, index lists and the
// alarm-gap statistics as it goes. Checks nothing about the contours: the
// document reader validates them first.
class SyllableBankBuilder
{
public:
    SyllableBankBuilder() = default;

    // Opens a new phrase; the following syllables belong to it.
    void beginPhrase();

    // Appends one syllable to the last phrase (a first phrase is opened when
    // none exists yet). fHz and a hold the same number of points, fHz > 0.
    void addSyllable(std::int32_t tMs,
                     const std::vector<double>& fHz,
                     const std::vector<float>& a,
                     const RuleValues& anchors,
                     std::string label,
                     bool noteable,
                     bool hop);

    void setCentres(const RuleValues& centres) { bank_.centres = centres; }

    const SyllableBank& bank() const noexcept { return bank_; }

    // Moves the finished bank out; the builder is spent afterwards.
    SyllableBank finish() { return std::move(bank_); }

private:
    friend SyllableBank mergeSyllableBanks(const SyllableBank&, const SyllableBank&);

    void recordAlarmGap(std::int32_t tMs);

    SyllableBank bank_;
};

// Joins two finished banks, first's phrases first, recomputing the centres as
// the medians of all syllables' anchors. Pools are copied exactly.
SyllableBank mergeSyllableBanks(const SyllableBank& first, const SyllableBank& second);

// Median of a list (mean of the middle two for an even count); 0 when empty.
double medianOf(std::vector<double> values);

} // namespace fenwip::control
