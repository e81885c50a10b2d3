/*
 * Checks parseSyllableBank on the shared fixture document: which fields it keeps in the flat
 * SyllableBank, how flags and labels map to the noteable, hop and alarm outputs, and which blocks
 * may be left out. Each case edits the fixture, parses its dump() text, and reads the bank's
 * parallel vectors by flat syllable index.
 */
#include "engine/bank/BankFixture.h"

#include "io/SyllableBankReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

using fenwip::control::RuleValues;
using fenwip::control::SyllableBank;
using fenwip::io::parseSyllableBank;
using fenwip::io::SyllableBankError;

// Callers that catch std::runtime_error also catch reader failures, and the build fails if that
// base is dropped.
static_assert(std::is_base_of_v<std::runtime_error, SyllableBankError>);

TEST(SyllableBankReader, KeepsWhatTheBankNeeds)
{
    const bankfixture::Json document = bankfixture::validDocument();
    const SyllableBank bank = parseSyllableBank(document.dump());

    ASSERT_EQ(bank.phrases.size(), 2u);
    ASSERT_EQ(bank.syllables.size(), 3u);
    // Phrase 1 begins at flat syllable index 2, after the two syllables of phrase 0.
    EXPECT_EQ(bank.phrases[1].first, 2);
    EXPECT_EQ(bank.labels, (std::vector<std::string>{"swipe", "alarm", "peep"}));
    EXPECT_EQ(bank.centres, (RuleValues{10500, 10510, 10520, 10530}));
    EXPECT_EQ(bank.syllables[1].tMs, 14);
    EXPECT_EQ(bank.syllables[1].length, 3);
    EXPECT_EQ(bank.syllables[0].anchors, (RuleValues{9000, 9010, 9020, 9030}));
    EXPECT_TRUE(bank.syllables[0].isSwipe);

    // "no_tap" and "hop" on the peep; "ear" means nothing to the bank.
    EXPECT_EQ(bank.noteable, (std::vector<std::uint8_t>{1, 0, 0}));
    EXPECT_TRUE(bank.syllables[2].hop);
    EXPECT_FALSE(bank.syllables[0].hop);
    EXPECT_EQ(bank.alarmIndices, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(bank.alarmGaps, (std::vector<double>{10.0}));
    EXPECT_EQ(bank.alarmGapMedian, 10.0);

    ASSERT_EQ(bank.logFreqPool.size(), 12u);
    const auto& f = document["phrases"][1]["syllables"][0]["f_hz"];
    // The peep's contour starts at pool offset 7, after the 4 and 3 points of syllables 0 and 1,
    // and is stored as natural logs of f_hz; 4 + 3 + 5 = 12 points in all.
    for (int k = 0; k < 5; ++k)
        EXPECT_DOUBLE_EQ(bank.logFreqPool[7 + k], std::log(f[k].get<double>()));
    EXPECT_EQ(bank.ampPool[1], 0.5f);
    EXPECT_EQ(bank.ampPool[3], 0.0f);
}

TEST(SyllableBankReader, FlagVariantsAndTruncatedOnsets)
{
    struct Row
    {
        bankfixture::Json flags;
        bool noteable;
        bool hop;
    };
    const Row rows[] = {
        {{"no_note", "hop"}, false, true},
        {{"no_tap"}, false, false},
        {{"NO_TAP", "Hop"}, true, false}, // matching is case-sensitive
        {bankfixture::Json::array(), true, false},
        {{"ear"}, true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.flags.dump());
        bankfixture::Json document = bankfixture::validDocument();
        auto& peep = document["phrases"][1]["syllables"][0];
        peep["flags"] = row.flags;
        const SyllableBank bank = parseSyllableBank(document.dump());
        // noteable holds 0 or 1 bytes, so it is compared as a bool.
        EXPECT_EQ(bank.noteable[2] != 0, row.noteable);
        EXPECT_EQ(bank.syllables[2].hop, row.hop);
    }

    bankfixture::Json document = bankfixture::validDocument();
    // A fractional onset is cut to its whole part, so 20.99 ms reads as 20, not 21.
    document["phrases"][0]["syllables"][1]["t_ms"] = 20.99;
    EXPECT_EQ(parseSyllableBank(document.dump()).syllables[1].tMs, 20);
}

TEST(SyllableBankReader, AlarmOnlyPhraseAndNoVariationBlock)
{
    bankfixture::Json document = bankfixture::validDocument();
    // The reader must still accept the document with variation, model and scores removed, so those
    // blocks are optional.
    document.erase("variation");
    for (auto& phrase : document["phrases"])
        for (auto& syllable : phrase["syllables"])
        {
            syllable.erase("model");
            syllable.erase("scores");
        }
    // The label alarm_grillon is treated as an alarm, which moves the peep into alarmIndices.
    document["phrases"][1]["syllables"][0]["label"] = "alarm_grillon";
    document["phrases"][1]["syllables"].push_back(bankfixture::syllable(5, 4, "alarm"));

    const SyllableBank bank = parseSyllableBank(document.dump());
    EXPECT_EQ(bank.alarmIndices, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(bank.noteableIndices, (std::vector<std::int32_t>{0}));
    // Gaps: 10 ms in phrase 0, 0 ms after the opening alarm of phrase 1.
    EXPECT_EQ(bank.alarmGaps, (std::vector<double>{10.0, 0.0}));
    // With an even count the median is the mean of the two middle gaps: (10 + 0) / 2 = 5.
    EXPECT_EQ(bank.alarmGapMedian, 5.0);
}
