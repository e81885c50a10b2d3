/*
 * Tests SyllableBankBuilder and mergeSyllableBanks. Syllables are fed phrase by phrase, and
 * finish() yields a SyllableBank of per-syllable records, shared log-frequency and amplitude
 * pools, and index lists by label and flag. It also holds the gaps before alarms, their median and
 * the median anchor centres. The merge tests check that a second bank's records are shifted past
 * the first's, that gaps and pools are joined unchanged, and that medians and centres are
 * recomputed over the joined bank.
 */
#include "control/SyllableBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using fenwip::control::BankSyllable;
using fenwip::control::mergeSyllableBanks;
using fenwip::control::RuleValues;
using fenwip::control::SyllableBank;
using fenwip::control::SyllableBankBuilder;

namespace {

// Adds a syllable of n points rising from hz by 1% per point.
void add(SyllableBankBuilder& builder, int tMs, int n, const std::string& label, bool noteable = true,
         bool hop = false, double hz = 3000.0, RuleValues anchors = {9000, 9010, 9020, 9030})
{
    std::vector<double> f;
    std::vector<float> a;
    for (int k = 0; k < n; ++k)
    {
        // Frequencies rise by 1% per point; amplitudes cycle 0, 0.25, 0.5 with k mod 3.
        f.push_back(hz * std::pow(1.01, k));
        a.push_back(0.25f * static_cast<float>(k % 3));
    }
    builder.addSyllable(tMs, f, a, anchors, label, noteable, hop);
}

// A bank of alarm syllables, each in the same phrase, with the given gaps.
SyllableBank bankWithAlarmGaps(const std::vector<int>& gaps)
{
    SyllableBankBuilder builder;
    builder.beginPhrase();
    add(builder, 0, 10, "peep");
    int end = 10;
    for (int gap : gaps)
    {
        add(builder, end + gap, 10, "alarm");
        // end tracks where the last syllable's 10 points finish, so each alarm starts exactly gap
        // after it.
        end += gap + 10;
    }
    return builder.finish();
}

// Compares everything except centres, which merge tests check on their own because they are
// recomputed.
void expectSameBank(const SyllableBank& a, const SyllableBank& b)
{
    ASSERT_EQ(a.syllables.size(), b.syllables.size());
    EXPECT_EQ(a.logFreqPool, b.logFreqPool);
    EXPECT_EQ(a.ampPool, b.ampPool);
    EXPECT_EQ(a.labels, b.labels);
    EXPECT_EQ(a.alarm, b.alarm);
    EXPECT_EQ(a.noteable, b.noteable);
    EXPECT_EQ(a.alarmIndices, b.alarmIndices);
    EXPECT_EQ(a.nonAlarmIndices, b.nonAlarmIndices);
    EXPECT_EQ(a.noteableIndices, b.noteableIndices);
    EXPECT_EQ(a.alarmGaps, b.alarmGaps);
    EXPECT_EQ(a.alarmGapMedian, b.alarmGapMedian);
    ASSERT_EQ(a.phrases.size(), b.phrases.size());
    for (std::size_t p = 0; p < a.phrases.size(); ++p)
    {
        EXPECT_EQ(a.phrases[p].first, b.phrases[p].first);
        EXPECT_EQ(a.phrases[p].count, b.phrases[p].count);
    }
    for (std::size_t s = 0; s < a.syllables.size(); ++s)
    {
        const BankSyllable& x = a.syllables[s];
        const BankSyllable& y = b.syllables[s];
        EXPECT_EQ(x.phrase, y.phrase);
        EXPECT_EQ(x.indexInPhrase, y.indexInPhrase);
        EXPECT_EQ(x.tMs, y.tMs);
        EXPECT_EQ(x.length, y.length);
        EXPECT_EQ(x.poolStart, y.poolStart);
        EXPECT_EQ(x.anchors, y.anchors);
        EXPECT_EQ(x.isSwipe, y.isSwipe);
        EXPECT_EQ(x.hop, y.hop);
    }
}

} // namespace

TEST(SyllableBank, EmptyBankDefaults)
{
    const SyllableBank bank;
    EXPECT_TRUE(bank.empty());
    // With no alarm gaps the median falls back to 60, and centres start at zero.
    EXPECT_EQ(bank.alarmGapMedian, 60.0);
    EXPECT_EQ(bank.centres, (RuleValues{0, 0, 0, 0}));
}

TEST(SyllableBank, LabelsDecideAlarmAndSwipe)
{
    struct Row
    {
        const char* label;
        bool alarm;
        bool swipe;
    };
    // Alarm needs the label to start with lower-case "alarm". Swipe needs "swipe" anywhere, in any
    // case. An empty label is neither.
    const Row rows[] = {
        {"alarm", true, false},     {"alarm_grillon", true, false}, {"alarmswipe", true, true},
        {"Alarm", false, false},    {"alar", false, false},         {"", false, false},
        {"swipe", false, true},     {"Hswipe", false, true},        {"swipe+swipe", false, true},
        {"SWIPE", false, true},     {"sWiPe", false, true},         {"swip", false, false},
        {"double", false, false},   {"xalarm", false, false},
    };
    SyllableBankBuilder builder;
    builder.beginPhrase();
    int t = 0;
    for (const Row& row : rows)
    {
        add(builder, t, 5, row.label);
        // Each onset is the previous onset plus its 5 points, so the alarm gaps in this bank are
        // all zero.
        t += 5;
    }
    const SyllableBank bank = builder.finish();
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].label);
        EXPECT_EQ(bank.alarm[i] != 0, rows[i].alarm);
        EXPECT_EQ(bank.syllables[i].isSwipe, rows[i].swipe);
        EXPECT_EQ(bank.labels[i], rows[i].label);
    }
}

TEST(SyllableBank, FlagsAndIndexLists)
{
    SyllableBankBuilder builder;
    builder.beginPhrase();
    add(builder, 0, 5, "peep", true, false);        // 0 noteable
    add(builder, 5, 5, "alarm", true, false);       // 1 alarm flagged noteable: stored not noteable
    add(builder, 10, 5, "swipe", false, true);      // 2 "no_tap": non-alarm, not noteable, hop
    builder.beginPhrase();
    add(builder, 0, 5, "alarm_grillon", false);     // 3 alarm opening a phrase
    add(builder, 7, 5, "double", true, true);       // 4
    const SyllableBank bank = builder.finish();

    EXPECT_EQ(bank.alarm, (std::vector<std::uint8_t>{0, 1, 0, 1, 0}));
    // Noteable needs the caller's flag and a label that is not an alarm, which is why the alarm at
    // 1 loses it.
    EXPECT_EQ(bank.noteable, (std::vector<std::uint8_t>{1, 0, 0, 0, 1}));
    EXPECT_EQ(bank.alarmIndices, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(bank.nonAlarmIndices, (std::vector<std::int32_t>{0, 2, 4}));
    EXPECT_EQ(bank.noteableIndices, (std::vector<std::int32_t>{0, 4}));
    EXPECT_FALSE(bank.syllables[0].hop);
    EXPECT_TRUE(bank.syllables[2].hop);
    EXPECT_TRUE(bank.syllables[4].hop);
    // Only the alarm that follows a syllable measures a gap (5 - (0 + 5) = 0).
    EXPECT_EQ(bank.alarmGaps, (std::vector<double>{0.0}));
    // The median of a single gap is that gap.
    EXPECT_EQ(bank.alarmGapMedian, 0.0);
}

TEST(SyllableBank, RecordsAndPoolsFollowEachOther)
{
    SyllableBankBuilder builder;
    builder.beginPhrase();
    add(builder, 0, 4, "a", true, false, 2000.0);
    add(builder, 30, 6, "b", true, false, 5000.0);
    builder.beginPhrase();
    add(builder, 0, 3, "c", true, false, 7000.0);
    const SyllableBank bank = builder.finish();

    ASSERT_EQ(bank.phrases.size(), 2u);
    EXPECT_EQ(bank.phrases[0].first, 0);
    EXPECT_EQ(bank.phrases[0].count, 2);
    EXPECT_EQ(bank.phrases[1].first, 2);
    EXPECT_EQ(bank.phrases[1].count, 1);

    // Pool starts accumulate lengths: 0, then 4, then 4 + 6 = 10, for 13 points in all.
    const std::int32_t expectedStart[] = {0, 4, 10};
    const std::int32_t expectedLength[] = {4, 6, 3};
    const std::int32_t expectedPhrase[] = {0, 0, 1};
    const std::int32_t expectedIndex[] = {0, 1, 0};
    const std::int32_t expectedT[] = {0, 30, 0};
    for (std::size_t s = 0; s < 3; ++s)
    {
        SCOPED_TRACE(s);
        EXPECT_EQ(bank.syllables[s].poolStart, expectedStart[s]);
        EXPECT_EQ(bank.syllables[s].length, expectedLength[s]);
        EXPECT_EQ(bank.syllables[s].phrase, expectedPhrase[s]);
        EXPECT_EQ(bank.syllables[s].indexInPhrase, expectedIndex[s]);
        EXPECT_EQ(bank.syllables[s].tMs, expectedT[s]);
    }
    ASSERT_EQ(bank.logFreqPool.size(), 13u);
    ASSERT_EQ(bank.ampPool.size(), 13u);
    // The log pool holds natural logs. Index 4 is b's first point and 11 is c's second (10 + 1),
    // at 1.01 times its base.
    EXPECT_DOUBLE_EQ(bank.logFreqPool[4], std::log(5000.0));
    EXPECT_DOUBLE_EQ(bank.logFreqPool[11], std::log(7000.0 * 1.01));
    // Index 5 is b's second point, so k = 1 gives 0.25 * 1.
    EXPECT_EQ(bank.ampPool[5], 0.25f);
}

TEST(SyllableBank, SyllableBeforeAnyPhraseOpensOne)
{
    SyllableBankBuilder builder;
    // With no beginPhrase yet, the first syllable opens phrase 0 itself.
    add(builder, 0, 4, "alarm");
    add(builder, 10, 4, "alarm");
    const SyllableBank bank = builder.finish();
    ASSERT_EQ(bank.phrases.size(), 1u);
    EXPECT_EQ(bank.phrases[0].first, 0);
    EXPECT_EQ(bank.phrases[0].count, 2);
    EXPECT_EQ(bank.syllables[1].phrase, 0);
    EXPECT_EQ(bank.syllables[1].indexInPhrase, 1);
    // The first alarm opened the phrase: only the second measures its gap.
    EXPECT_EQ(bank.alarmGaps, (std::vector<double>{6.0}));
}

TEST(SyllableBank, AlarmGapMedian)
{
    struct Row
    {
        std::vector<int> gaps;
        double median;
    };
    const Row rows[] = {
        {{}, 60.0},
        {{55, 56, 58, 64}, 57.0},
        {{47, 74, 60}, 60.0},
        {{64, 55, 58, 56}, 57.0}, // order of arrival does not matter
        {{15}, 15.0},
        {{0, 1}, 0.5},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(row.gaps));
        const SyllableBank bank = bankWithAlarmGaps(row.gaps);
        EXPECT_EQ(bank.alarmGaps.size(), row.gaps.size());
        EXPECT_DOUBLE_EQ(bank.alarmGapMedian, row.median);
    }
}

TEST(SyllableBank, AlarmsThatOpenTheirPhrasesKeepTheDefaultMedian)
{
    SyllableBankBuilder builder;
    for (int p = 0; p < 3; ++p)
    {
        builder.beginPhrase();
        // Each alarm is first in its phrase, so none measures a gap from the phrase before.
        add(builder, 0, 8, "alarm");
        add(builder, 20, 8, "peep");
    }
    const SyllableBank bank = builder.finish();
    EXPECT_EQ(bank.alarmIndices.size(), 3u);
    EXPECT_TRUE(bank.alarmGaps.empty());
    EXPECT_EQ(bank.alarmGapMedian, 60.0);
}

TEST(SyllableBankMerge, EmptyWithBankKeepsBankAndRecomputesCentres)
{
    SyllableBankBuilder builder;
    builder.beginPhrase();
    add(builder, 0, 5, "peep", true, false, 3000.0, {100, 200, 300, 400});
    add(builder, 25, 5, "alarm", true, false, 3000.0, {110, 230, 290, 401});
    builder.beginPhrase();
    add(builder, 0, 5, "swipe", false, true, 3000.0, {120, 180, 310, 402});
    add(builder, 8, 5, "peep", true, false, 3000.0, {130, 170, 280, 403});
    // These centres are not kept: a merge recomputes them from the syllables' anchors.
    builder.setCentres({1, 2, 3, 4});
    const SyllableBank b = builder.finish();

    for (bool emptyFirst : {true, false})
    {
        SCOPED_TRACE(emptyFirst);
        const SyllableBank merged = emptyFirst ? mergeSyllableBanks(SyllableBank{}, b)
                                               : mergeSyllableBanks(b, SyllableBank{});
        expectSameBank(merged, b);
        // Medians over four syllables: the mean of the middle two.
        EXPECT_EQ(merged.centres, (RuleValues{115, 190, 295, 401.5}));
    }
    const SyllableBank none = mergeSyllableBanks(SyllableBank{}, SyllableBank{});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.centres, (RuleValues{0, 0, 0, 0}));
    // Merging two empty banks gives the same defaults as an empty bank.
    EXPECT_EQ(none.alarmGapMedian, 60.0);
}

TEST(SyllableBankMerge, SecondBankIsShiftedAndGapsJoin)
{
    SyllableBankBuilder first;
    first.beginPhrase();
    add(first, 0, 7, "peep", true, false, 2500.0, {1, 1, 1, 1});
    // Gaps in the first bank: 62 - (0 + 7) = 55 and 123 - (62 + 5) = 56. The pools hold 7 + 5 + 4
    // = 16 points.
    add(first, 62, 5, "alarm", true, false, 2500.0, {3, 3, 3, 3}); // gap 55
    add(first, 123, 4, "alarm", true, false, 2500.0, {5, 5, 5, 5}); // gap 56
    SyllableBankBuilder second;
    second.beginPhrase();
    add(second, 0, 6, "Hswipe", false, true, 4100.0, {2, 2, 2, 2});
    second.beginPhrase();
    add(second, 0, 9, "double", true, false, 4100.0, {4, 4, 4, 4});
    add(second, 67, 3, "alarm_grillon", false, false, 4100.0, {6, 6, 6, 6}); // gap 58
    add(second, 134, 3, "alarm", true, false, 4100.0, {7, 7, 7, 7});         // gap 64
    const SyllableBank a = first.finish();
    const SyllableBank b = second.finish();

    const SyllableBank merged = mergeSyllableBanks(a, b);
    ASSERT_EQ(merged.syllables.size(), 7u);
    ASSERT_EQ(merged.phrases.size(), 3u);
    // The second bank's phrases start after the first bank's three syllables, and its phrase
    // indices follow the first bank's one phrase.
    EXPECT_EQ(merged.phrases[1].first, 3);
    EXPECT_EQ(merged.phrases[2].first, 4);
    EXPECT_EQ(merged.phrases[2].count, 3);
    EXPECT_EQ(merged.syllables[5].phrase, 2);
    EXPECT_EQ(merged.syllables[5].indexInPhrase, 1);
    // Onset and place in phrase keep the source values; only phrase, record and pool indices are
    // shifted.
    EXPECT_EQ(merged.syllables[5].tMs, 67);
    // The first bank's 16 points, then the second bank's Hswipe (6) and double (9), put
    // alarm_grillon at 31.
    EXPECT_EQ(merged.syllables[5].poolStart, 16 + 6 + 9);
    EXPECT_TRUE(merged.syllables[3].isSwipe);
    EXPECT_TRUE(merged.syllables[3].hop);
    EXPECT_EQ(merged.alarmIndices, (std::vector<std::int32_t>{1, 2, 5, 6}));
    EXPECT_EQ(merged.nonAlarmIndices, (std::vector<std::int32_t>{0, 3, 4}));
    EXPECT_EQ(merged.noteableIndices, (std::vector<std::int32_t>{0, 4}));
    EXPECT_EQ(merged.alarmGaps, (std::vector<double>{55, 56, 58, 64}));
    EXPECT_EQ(a.alarmGapMedian, 55.5);
    EXPECT_EQ(b.alarmGapMedian, 61.0);
    // The merged median is taken over the joined gaps, (56 + 58) / 2 = 57, not from the two banks'
    // medians.
    EXPECT_EQ(merged.alarmGapMedian, 57.0);
    // The seven anchors 1, 3, 5, 2, 4, 6 and 7 have the median 4.
    EXPECT_EQ(merged.centres, (RuleValues{4, 4, 4, 4}));

    // The pools hold the sources' values bit for bit.
    std::vector<double> logs = a.logFreqPool;
    logs.insert(logs.end(), b.logFreqPool.begin(), b.logFreqPool.end());
    std::vector<float> amps = a.ampPool;
    amps.insert(amps.end(), b.ampPool.begin(), b.ampPool.end());
    ASSERT_EQ(merged.logFreqPool.size(), logs.size());
    // memcmp compares the doubles bit for bit, which == on the vectors would not.
    EXPECT_EQ(std::memcmp(merged.logFreqPool.data(), logs.data(), logs.size() * sizeof(double)), 0);
    EXPECT_EQ(merged.ampPool, amps);
}

TEST(SyllableBankMerge, PoolsStayExactWhereExpAndLogDoNotRoundTrip)
{
    // Near ln = 0 the absolute error of exp then log is far above the spacing
    // of doubles, so a merge that recomputed the pool would drift.
    SyllableBankBuilder builder;
    builder.beginPhrase();
    add(builder, 0, 6, "peep");
    SyllableBank source = builder.finish();
    for (std::size_t k = 0; k < source.logFreqPool.size(); ++k)
        source.logFreqPool[k] = 1.234567890123e-9 * static_cast<double>(k + 1);
    // This confirms the round trip really drifts here, so the exact checks below can catch a merge
    // that recomputes the pool.
    ASSERT_NE(std::log(std::exp(source.logFreqPool[0])), source.logFreqPool[0]);

    // A bank merged with itself must hold the source pool exactly, twice over.
    const SyllableBank merged = mergeSyllableBanks(source, source);
    for (std::size_t k = 0; k < source.logFreqPool.size(); ++k)
    {
        EXPECT_EQ(merged.logFreqPool[k], source.logFreqPool[k]);
        EXPECT_EQ(merged.logFreqPool[source.logFreqPool.size() + k], source.logFreqPool[k]);
    }
}
