// Random damage to a valid document, with a fixed seed: every case must either
// read or throw a standard exception, never crash or hang. Run under the
// address and undefined-behaviour sanitizers this also catches wrapped
// integers and out-of-range float conversions.

#include "engine/bank/BankFixture.h"

#include "dsp/Rng.h"
#include "io/SyllableBankReader.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

using bankfixture::Json;
using fenwip::dsp::Rng;

namespace {

// Values that sit on the edges of what the reader converts.
Json edgeValue(Rng& rng)
{
    switch (rng.below(16))
    {
    case 0: return nullptr;
    case 1: return true;
    case 2: return "x";
    case 3: return Json::array();
    case 4: return Json::object();
    case 5: return 4294967297LL;
    case 6: return -2147483649LL;
    case 7: return 18446744073709551615ULL;
    case 8: return 1e39;
    case 9: return -1e308;
    case 10: return -0.0;
    case 11: return 2147483647;
    case 12: return 1.5;
    case 13: return -1;
    case 14: return 0;
    default: return rng.uniform() * 20000.0 - 1000.0;
    }
}

// Collects pointers to every value in the tree (the root included).
void collect(Json& value, std::vector<Json*>& out)
{
    out.push_back(&value);
    if (value.is_structured())
        for (auto& child : value)
            collect(child, out);
}

void mutateTree(Json& document, Rng& rng)
{
    const int edits = 1 + rng.below(4);
    for (int e = 0; e < edits; ++e)
    {
        std::vector<Json*> nodes;
        collect(document, nodes);
        Json& target = *nodes[static_cast<std::size_t>(rng.below(static_cast<int>(nodes.size())))];
        switch (rng.below(5))
        {
        case 0:
            target = edgeValue(rng);
            break;
        case 1: // drop a member or element
            if (target.is_object() && !target.empty())
                target.erase(std::next(target.begin(), rng.below(static_cast<int>(target.size()))).key());
            else if (target.is_array() && !target.empty())
                target.erase(static_cast<std::size_t>(rng.below(static_cast<int>(target.size()))));
            break;
        case 2: // duplicate an element
            if (target.is_array() && !target.empty())
                target.push_back(target[static_cast<std::size_t>(rng.below(static_cast<int>(target.size())))]);
            break;
        case 3: // wrap in an array
            target = Json::array({target});
            break;
        default:
            if (target.is_number())
                target = target.get<double>() * (rng.uniform() * 4.0 - 2.0);
            else
                target = edgeValue(rng);
            break;
        }
    }
}

void mutateText(std::string& text, Rng& rng)
{
    const int edits = 1 + rng.below(6);
    const char alphabet[] = "{}[]\",:0123456789.-eE tnfalsru\\\x00\xff";
    for (int e = 0; e < edits && !text.empty(); ++e)
    {
        const auto at = static_cast<std::size_t>(rng.below(static_cast<int>(text.size())));
        switch (rng.below(4))
        {
        case 0: text[at] = alphabet[rng.below(sizeof(alphabet) - 1)]; break;
        case 1: text.erase(at, 1 + static_cast<std::size_t>(rng.below(8))); break;
        case 2: text.insert(at, 1, alphabet[rng.below(sizeof(alphabet) - 1)]); break;
        default: text.resize(at); break;
        }
    }
}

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
    Rng rng(0x5eed0001u);
    const Json valid = bankfixture::validDocument();
    Tally tally;
    for (int i = 0; i < 4000; ++i)
    {
        Json document = valid;
        mutateTree(document, rng);
        readOne(document.dump(), tally);
        if (HasFatalFailure())
            FAIL() << "case " << i << ": " << document.dump();
    }
    // The damage must reach every outcome, or the test proves little.
    EXPECT_GT(tally.reads, 100);
    EXPECT_GT(tally.bankErrors, 1000);
    EXPECT_GT(tally.otherErrors, 100);
}

TEST(SyllableBankReaderFuzz, DamagedTextReadsOrThrows)
{
    Rng rng(0x5eed0002u);
    const std::string valid = bankfixture::validDocument().dump(1);
    Tally tally;
    for (int i = 0; i < 4000; ++i)
    {
        std::string text = valid;
        mutateText(text, rng);
        readOne(text, tally);
        if (HasFatalFailure())
            FAIL() << "case " << i << ": " << text;
    }
    EXPECT_GT(tally.bankErrors, 1000);
}
