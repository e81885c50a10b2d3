// Random damage to a valid document, with a fixed seed: every case must either
// read or throw a standard exception, never crash or hang. Run under the
// address and undefined-behaviour sanitizers this also catches wrapped
// integers and out-of-range float conversions. scripts/fuzz.sh runs it long.

#include "engine/bank/BankFixture.h"

#include "dsp/Rng.h"
#include "io/SyllableBankReader.h"
#include "support/DocumentMutator.h"
#include "support/FuzzBudget.h"
#include "support/FuzzEvidence.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

using bankfixture::Json;
using fenwip::dsp::Rng;
using namespace fenwip::testing;

namespace {

struct Tally
{
    int reads = 0;
    int bankErrors = 0;
    int otherErrors = 0;
};

void readOne(const std::string& text, Tally& tally)
{
    try
    {
        const auto bank = fenwip::io::parseSyllableBank(text);
        // A bank that reads must hold its own invariants.
        std::size_t points = 0;
        for (const auto& s : bank.syllables)
            points += static_cast<std::size_t>(s.length);
        ASSERT_EQ(points, bank.logFreqPool.size());
        ASSERT_EQ(bank.ampPool.size(), bank.logFreqPool.size());
        ASSERT_EQ(bank.alarmIndices.size() + bank.nonAlarmIndices.size(), bank.syllables.size());
        ++tally.reads;
    }
    catch (const fenwip::io::SyllableBankError& e)
    {
        ASSERT_EQ(std::string(e.what()).rfind("syllable bank: ", 0), 0u);
        ++tally.bankErrors;
    }
    catch (const std::exception&)
    {
        ++tally.otherErrors;
    }
}

} // namespace

TEST(SyllableBankReaderFuzz, DamagedTreesReadOrThrow)
{
    Rng rng(fuzzSeed(0x5eed0001u));
    const Json valid = bankfixture::validDocument();
    const int cases = fuzzCases(4000, 2);
    Tally tally;
    readFuzzCases(
        cases,
        [&] {
            Json document = valid;
            mutateJsonTree(document, rng);
            return document.dump();
        },
        [&](int, const std::string& text) { readOne(text, tally); });
    if (HasFatalFailure())
        return;
    // The damage must reach every outcome, or the test proves little.
    EXPECT_GT(tally.reads, cases / 40);
    EXPECT_GT(tally.bankErrors, cases / 4);
    EXPECT_GT(tally.otherErrors, cases / 40);
}

TEST(SyllableBankReaderFuzz, DamagedTextReadsOrThrows)
{
    Rng rng(fuzzSeed(0x5eed0002u));
    const std::string valid = bankfixture::validDocument().dump(1);
    const int cases = fuzzCases(4000, 2);
    Tally tally;
    readFuzzCases(
        cases,
        [&] {
            std::string text = valid;
            mutateText(text, rng);
            return text;
        },
        [&](int, const std::string& text) { readOne(text, tally); });
    if (HasFatalFailure())
        return;
    EXPECT_GT(tally.bankErrors, cases / 4);
}
