// The two bank documents the plug-in embeds: they read and merge with the
// figures of the banks they stand in for, agree with their manifest, and
// have the shape of finch song.

#include "control/SyllableBank.h"
#include "io/SyllableBankReader.h"

#include "engine/bank/BankFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

using fenwip::control::mergeSyllableBanks;
using fenwip::control::RuleValues;
using fenwip::control::SyllableBank;
using Json = nlohmann::json;

namespace {


// Counts and summary values that identify a parsed bank; a document stands in for a bank when
// every field matches exactly.
struct Figures
{
    int phrases = 0;
    int syllables = 0;
    int points = 0;
    // Shortest and longest syllable length over the whole bank.
    int shortest = 0;
    int longest = 0;
    int alarms = 0;
    int noteable = 0;
    int hops = 0;
    int swipes = 0;
    int gaps = 0;
    // Copied from the bank's stored median rather than recomputed.
    double gapMedian = 0.0;
    // Per-rule centres, which the manifest lists under centres_cents.
    RuleValues centres{};
};

Figures figuresOf(const SyllableBank& bank)
{
    Figures f;
    f.phrases = static_cast<int>(bank.phrases.size());
    f.syllables = static_cast<int>(bank.syllables.size());
    f.points = static_cast<int>(bank.logFreqPool.size());
    // Starts at 2^30 so the first syllable's length replaces it; an empty bank would leave it
    // there and longest at 0.
    f.shortest = 1 << 30;
    for (const auto& s : bank.syllables)
    {
        f.shortest = std::min(f.shortest, s.length);
        f.longest = std::max(f.longest, s.length);
        // hop and isSwipe add as integers, so these count the syllables that carry each mark.
        f.hops += s.hop;
        f.swipes += s.isSwipe;
    }
    f.alarms = static_cast<int>(bank.alarmIndices.size());
    f.noteable = static_cast<int>(bank.noteableIndices.size());
    f.gaps = static_cast<int>(bank.alarmGaps.size());
    f.gapMedian = bank.alarmGapMedian;
    f.centres = bank.centres;
    return f;
}

void expectFigures(const Figures& got, const Figures& want)
{
    EXPECT_EQ(got.phrases, want.phrases);
    EXPECT_EQ(got.syllables, want.syllables);
    EXPECT_EQ(got.points, want.points);
    EXPECT_EQ(got.shortest, want.shortest);
    EXPECT_EQ(got.longest, want.longest);
    EXPECT_EQ(got.alarms, want.alarms);
    EXPECT_EQ(got.noteable, want.noteable);
    EXPECT_EQ(got.hops, want.hops);
    EXPECT_EQ(got.swipes, want.swipes);
    EXPECT_EQ(got.gaps, want.gaps);
    EXPECT_EQ(got.gapMedian, want.gapMedian);
    EXPECT_EQ(got.centres, want.centres);
}

// Recomputes each rule's centre as the median of that rule's anchor over all syllables, for
// comparison with the centres the bank stores.
RuleValues anchorMedians(const SyllableBank& bank)
{
    RuleValues out{};
    for (std::size_t r = 0; r < out.size(); ++r)
    {
        std::vector<double> values;
        for (const auto& s : bank.syllables)
            values.push_back(s.anchors[r]);
        out[r] = fenwip::control::medianOf(values);
    }
    return out;
}

// One embedded document, the figures its bank must reproduce, and counts checked straight from its
// JSON.
struct Document
{
    const char* file;
    Figures figures;
    // Number of entries in variation.types.
    int types;
    // Number of syllables whose model is present and not negative.
    int modelled;
    int earFlags; // at least this many; 0 means none at all
};

// The figures of the banks these documents stand in for.
const Document kDocuments[] = {
    {"hf_22938_bank.json", {36, 436, 46623, 43, 441, 17, 419, 116, 276, 17, 61.0, {10561.2, 10550.4, 10469.9, 10465.1}}, 23, 231, 1},
    {"hf_22937_bank.json", {23, 358, 40902, 42, 332, 10, 348, 107, 207, 10, 57.0, {10615.5, 10616.1, 10402.8, 10561.5}}, 19, 153, 0},
};
// Figures of the two banks merged: counts add (36 + 23 = 59 phrases, 436 + 358 = 794 syllables,
// 46623 + 40902 = 87525 points, 17 + 10 = 27 alarms), and shortest and longest are the minimum and
// maximum of the two.
const Figures kMerged = {59, 794, 87525, 42, 441, 27, 767, 223, 483, 27, 60.0, {10579.2, 10575.5, 10452.05, 10504.7}};

class CommittedBanks : public ::testing::Test
{
protected:
    // Reads and parses both documents once for the whole suite; every test shares these texts and
    // banks, so none may change them.
    static void SetUpTestSuite()
    {
        for (int i = 0; i < 2; ++i)
        {
            texts[i] = bankfixture::readCommittedBank(kDocuments[i].file);
            banks[i] = fenwip::io::parseSyllableBank(texts[i]);
        }
    }
    // The raw text is kept so tests can reparse it as JSON and compare its byte length with the
    // manifest.
    static std::string texts[2];
    static SyllableBank banks[2];
};

std::string CommittedBanks::texts[2];
SyllableBank CommittedBanks::banks[2];

} // namespace

TEST_F(CommittedBanks, ReadWithTheOriginalsFigures)
{
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(kDocuments[i].file);
        expectFigures(figuresOf(banks[i]), kDocuments[i].figures);
        // The written centres are the medians of the bank's own anchors.
        EXPECT_EQ(anchorMedians(banks[i]), kDocuments[i].figures.centres);
    }
}

TEST_F(CommittedBanks, MergeGivesTheMergedFigures)
{
    const SyllableBank merged = mergeSyllableBanks(banks[0], banks[1]);
    expectFigures(figuresOf(merged), kMerged);
    // The second bank's first phrase starts at syllable 436, right after the first bank's 436
    // syllables, so merged indices are offset rather than reused.
    EXPECT_EQ(merged.phrases[36].first, 436);

    std::set<std::string> alarmLabels;
    // Alarms from both banks keep their own labels, which gives the two distinct labels below.
    for (int index : merged.alarmIndices)
        alarmLabels.insert(merged.labels[static_cast<std::size_t>(index)]);
    EXPECT_EQ(alarmLabels, (std::set<std::string>{"alarm", "alarm_grillon"}));

    std::vector<double> pool = banks[0].logFreqPool;
    pool.insert(pool.end(), banks[1].logFreqPool.begin(), banks[1].logFreqPool.end());
    // The merged contour pool must be the first pool followed by the second, in that order.
    EXPECT_TRUE(merged.logFreqPool == pool);
}

TEST_F(CommittedBanks, ManifestAgreesWithTheDocuments)
{
    const Json manifest = Json::parse(bankfixture::readCommittedBank("manifest.json"));
    // Checks one manifest entry against figures computed from a bank; used for each document and
    // for the merged result.
    auto expectEntry = [](const Json& entry, const SyllableBank& bank) {
        const Figures f = figuresOf(bank);
        EXPECT_EQ(entry.at("phrases"), f.phrases);
        EXPECT_EQ(entry.at("syllables"), f.syllables);
        EXPECT_EQ(entry.at("contour_points"), f.points);
        EXPECT_EQ(entry.at("shortest_contour"), f.shortest);
        EXPECT_EQ(entry.at("longest_contour"), f.longest);
        EXPECT_EQ(entry.at("alarms"), f.alarms);
        EXPECT_EQ(entry.at("noteable"), f.noteable);
        EXPECT_EQ(entry.at("hops"), f.hops);
        EXPECT_EQ(entry.at("swipes"), f.swipes);
        EXPECT_EQ(entry.at("alarm_gaps"), f.gaps);
        EXPECT_EQ(entry.at("alarm_gap_median").get<double>(), f.gapMedian);
        // Centres are looked up by rule name through kRules, so the manifest's keys must follow
        // those names.
        for (std::size_t r = 0; r < f.centres.size(); ++r)
            EXPECT_EQ(entry.at("centres_cents").at(fenwip::control::kRules[r]).get<double>(), f.centres[r]);
    };
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(kDocuments[i].file);
        const Json& entry = manifest.at("banks").at(static_cast<std::size_t>(i));
        EXPECT_EQ(entry.at("file"), kDocuments[i].file);
        // The manifest records each document's byte length, so any edit to a document must also
        // update its entry.
        EXPECT_EQ(entry.at("bytes"), texts[i].size());
        expectEntry(entry, banks[i]);
    }
    expectEntry(manifest.at("merged"), mergeSyllableBanks(banks[0], banks[1]));
}

TEST_F(CommittedBanks, CarryTypesModelsAndFlagsLikeTheOriginals)
{
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(kDocuments[i].file);
        const Json doc = Json::parse(texts[i]);
        // Both the source and the description must mark the document as synthetic.
        EXPECT_NE(doc.at("source").get<std::string>().find("synthetic"), std::string::npos);
        EXPECT_NE(doc.at("description").get<std::string>().find("Synthetic"), std::string::npos);

        const Json& variation = doc.at("variation");
        EXPECT_EQ(variation.at("points"), 48);
        ASSERT_EQ(variation.at("types").size(), static_cast<std::size_t>(kDocuments[i].types));
        for (const Json& type : variation.at("types"))
            EXPECT_EQ(type.at("modes").size(), 3u);

        int typed = 0, modelled = 0, withSpan = 0, syllables = 0;
        std::map<std::string, int> flags;
        for (const Json& phrase : doc.at("phrases"))
        {
            const Json& list = phrase.at("syllables");
            for (std::size_t j = 0; j < list.size(); ++j)
            {
                const Json& s = list[j];
                ++syllables;
                typed += s.contains("type");
                // A syllable counts as modelled when its model is present and not negative; each
                // such one carries three scores, matching the three modes every type has.
                if (s.value("model", -1) >= 0)
                {
                    ++modelled;
                    EXPECT_EQ(s.at("scores").size(), 3u);
                }
                // Only some syllables carry rule_span_ms: at least one, but not all.
                withSpan += s.at("anchors").contains("rule_span_ms");
                for (const Json& flag : s.value("flags", Json::array()))
                    ++flags[flag.get<std::string>()];
                // rfind from position 0 is a prefix test, so alarm_grillon matches as well as
                // alarm.
                if (s.at("label").get<std::string>().rfind("alarm", 0) == 0)
                {
                    EXPECT_GT(j, 0u) << "an alarm opens a phrase";
                }
            }
        }
        EXPECT_EQ(typed, syllables);
        EXPECT_EQ(modelled, kDocuments[i].modelled);
        EXPECT_GT(withSpan, 0);
        EXPECT_LT(withSpan, syllables);
        EXPECT_EQ(flags["hop"], kDocuments[i].figures.hops);
        // earFlags of 0 means no ear flag at all, otherwise at least that many; with the size
        // check below, hop and ear are the only flags allowed.
        if (kDocuments[i].earFlags > 0)
            EXPECT_GE(flags["ear"], kDocuments[i].earFlags);
        else
            EXPECT_EQ(flags.count("ear"), 0u);
        EXPECT_EQ(flags.size(), kDocuments[i].earFlags > 0 ? 2u : 1u);
    }
}

TEST_F(CommittedBanks, HaveTheShapeOfFinchSong)
{
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(kDocuments[i].file);
        const SyllableBank& bank = banks[i];

        std::size_t inBand = 0;
        for (double logHz : bank.logFreqPool)
            inBand += (logHz >= std::log(2000.0) && logHz <= std::log(8000.0)) ? 1 : 0;
        EXPECT_GT(static_cast<double>(inBand) / static_cast<double>(bank.logFreqPool.size()), 0.9);

        int midPhraseAlarms = 0, endAlarms = 0, backToBack = 0;
        for (std::size_t p = 0; p < bank.phrases.size(); ++p)
        {
            const auto& phrase = bank.phrases[p];
            EXPECT_GE(phrase.count, 8);
            EXPECT_LE(phrase.count, 20);
            // A phrase ends where its last syllable ends, tMs + length in ms, which must fall
            // between 1.5 and 3.5 seconds.
            const auto& last = bank.syllables[static_cast<std::size_t>(phrase.first + phrase.count - 1)];
            EXPECT_GE(last.tMs + last.length, 1500);
            EXPECT_LE(last.tMs + last.length, 3500);
            for (int j = 0; j < phrase.count; ++j)
            {
                const auto index = static_cast<std::size_t>(phrase.first + j);
                const auto& s = bank.syllables[index];
                EXPECT_LE(s.length, 1024);
                // Each contour must start and end at zero amplitude.
                EXPECT_EQ(bank.ampPool[static_cast<std::size_t>(s.poolStart)], 0.0f);
                EXPECT_EQ(bank.ampPool[static_cast<std::size_t>(s.poolStart + s.length - 1)], 0.0f);
                if (j > 0)
                {
                    const auto& previous = bank.syllables[index - 1];
                    // The silence between syllables is the onset minus the previous end, e.g. 120
                    // − (80 + 25) = 15 ms, the shortest allowed.
                    const int gap = s.tMs - previous.tMs - previous.length;
                    EXPECT_GE(gap, 15);
                    EXPECT_LE(gap, 90);
                }
                if (bank.alarm[index])
                {
                    if (j + 1 == phrase.count)
                        ++endAlarms;
                    else
                        ++midPhraseAlarms;
                    // Counts alarms that directly follow another alarm; j > 0 keeps the lookup
                    // inside the current phrase.
                    backToBack += j > 0 && bank.alarm[index - 1];
                }
            }
        }
        EXPECT_GT(midPhraseAlarms, 0);
        EXPECT_GT(endAlarms, 0);
        EXPECT_GT(backToBack, 0);

        // Hops jump: their largest step is far above a plain syllable's.
        auto largestStep = [&](const fenwip::control::BankSyllable& s) {
            double step = 0.0;
            for (int k = 1; k < s.length; ++k)
            {
                const auto at = static_cast<std::size_t>(s.poolStart + k);
                step = std::max(step, std::fabs(bank.logFreqPool[at] - bank.logFreqPool[at - 1]));
            }
            // Turns a natural-log step into cents at 1200 / ln 2 per unit, so a step of ln 2 is
            // 1200 cents, one octave.
            return 1200.0 / std::log(2.0) * step;
        };
        std::vector<double> hopSteps, plainSteps;
        for (const auto& s : bank.syllables)
            (s.hop ? hopSteps : plainSteps).push_back(largestStep(s));
        // Hops must clear plain syllables by more than double in median largest step, and even the
        // smallest hop must jump 150 cents.
        EXPECT_GT(fenwip::control::medianOf(hopSteps), 2.0 * fenwip::control::medianOf(plainSteps));
        EXPECT_GE(*std::min_element(hopSteps.begin(), hopSteps.end()), 150.0);
    }
}
