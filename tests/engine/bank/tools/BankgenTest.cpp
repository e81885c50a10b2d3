// The bank generator: its anchor rules, and that the committed documents'
// anchors are those rules applied to their own contours.

#include "bankgen/BankGenerator.h"
#include "bankgen/RuleAnchors.h"

#include "engine/bank/BankFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

using bankgen::centsToHz;
using bankgen::computeAnchors;
using fenwip::control::RuleValues;

namespace {


std::vector<double> contourHz(const std::vector<double>& cents)
{
    std::vector<double> hz;
    for (double c : cents)
        hz.push_back(centsToHz(c));
    return hz;
}

} // namespace

TEST(BankgenAnchors, FourRulesOnKnownContours)
{
    // Flat: every rule gives the note.
    {
        const std::vector<double> cents(100, 10000.0);
        const RuleValues v = computeAnchors(contourHz(cents), std::vector<double>(100, 0.5), 0, 100);
        for (double x : v)
            EXPECT_NEAR(x, 10000.0, 0.01);
    }
    // Two held notes, 10000 then 10400 cents, the first three times as loud:
    // the average is the midpoint, the landing the last quarter (second note),
    // the loud rule leans to the first note; both halves are steady except at
    // the jump, so the steady rule stays near the midpoint.
    {
        std::vector<double> cents(100), amp(100);
        for (int k = 0; k < 100; ++k)
        {
            cents[static_cast<std::size_t>(k)] = k < 50 ? 10000.0 : 10400.0;
            amp[static_cast<std::size_t>(k)] = k < 50 ? 0.75 : 0.25;
        }
        const RuleValues v = computeAnchors(contourHz(cents), amp, 0, 100);
        EXPECT_NEAR(v[3], 10200.0, 0.01);
        EXPECT_NEAR(v[2], 10400.0, 0.01);
        EXPECT_NEAR(v[0], 10100.0, 0.01);
        EXPECT_NEAR(v[1], 10200.0, 1.0);

        // A rule span over the second note only.
        EXPECT_NEAR(computeAnchors(contourHz(cents), amp, 50, 100)[0], 10400.0, 0.01);
    }
    // A sweep with a flat start: the steady rule leans to the flat part.
    {
        std::vector<double> cents(120);
        for (int k = 0; k < 120; ++k)
            cents[static_cast<std::size_t>(k)] = k < 40 ? 11000.0 : 11000.0 - 20.0 * (k - 40);
        const RuleValues v = computeAnchors(contourHz(cents), std::vector<double>(120, 0.5), 0, 120);
        EXPECT_GT(v[1], v[3] + 200.0);
        EXPECT_LT(v[2], v[3] - 400.0);
    }
}

TEST(BankgenAnchors, CommittedAnchorsAreComputedFromTheirContours)
{
    for (const char* file : {"hf_22938_bank.json", "hf_22937_bank.json"})
    {
        SCOPED_TRACE(file);
        const auto document = nlohmann::json::parse(bankfixture::readCommittedBank(file));
        int checked = 0;
        for (const auto& phrase : document.at("phrases"))
            for (const auto& s : phrase.at("syllables"))
            {
                const auto f = s.at("f_hz").get<std::vector<double>>();
                const auto a = s.at("a").get<std::vector<double>>();
                const auto& anchors = s.at("anchors");
                int lo = 0;
                int hi = static_cast<int>(f.size());
                if (anchors.contains("rule_span_ms"))
                {
                    lo = anchors.at("rule_span_ms").at(0);
                    hi = anchors.at("rule_span_ms").at(1);
                }
                const RuleValues v = computeAnchors(f, a, lo, hi);
                for (std::size_t r = 0; r < v.size(); ++r)
                    ASSERT_EQ(anchors.at(fenwip::control::kRules[r]).get<double>(), v[r]) << "syllable " << checked;
                ++checked;
            }
        EXPECT_GT(checked, 300);
    }
}

TEST(Bankgen, AnotherSeedGivesOtherBanksWithTheSameFigures)
{
    // generateBanks checks every figure itself and throws when one fails.
    bankgen::GeneratedSet set;
    ASSERT_NO_THROW(set = bankgen::generateBanks(2));
    ASSERT_EQ(set.banks.size(), 2u);
    EXPECT_NE(set.banks[0].text, bankfixture::readCommittedBank("hf_22938_bank.json"));
    EXPECT_NE(set.banks[1].text, bankfixture::readCommittedBank("hf_22937_bank.json"));
}
