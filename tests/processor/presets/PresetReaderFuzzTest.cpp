// Random damage to preset documents, with fixed seeds: every case either reads
// into a preset that holds the reader's promises, or is refused with one of
// the reader's own messages. The reader never throws. scripts/fuzz.sh runs
// these long under the sanitizers.
#include "PresetReader.h"

#include "dsp/Rng.h"
#include "support/DocumentMutator.h"
#include "support/FuzzBudget.h"
#include "support/FuzzEvidence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using fenwip::dsp::Rng;
using Json = nlohmann::json;
using namespace fenwip::testing;

namespace
{
// Every id and choice the factory presets use, and one choice switch more.
const std::vector<PresetParameterInfo>& fuzzParameters()
{
    // The parameter descriptions given to the reader: ids sorted by bytes, with choice lists only
    // on the three choice parameters. No id outside this list may appear in a read preset.
    static const std::vector<PresetParameterInfo> parameters {
        { "out.room", false, {} },
        { "out.stereo_spread", false, {} },
        { "perf.first_on_note", false, {} },
        { "perf.mapping", true, { "Own height", "Follow the keyboard" } },
        { "perf.order", true, { "Random start", "Phrase start", "Shuffled" } },
        { "perf.pause_s", false, {} },
        { "perf.polyphony", false, {} },
        { "perf.size_st", false, {} },
        { "perf.snap", false, {} },
        { "voice.type", true, { "Whistle", "Anatomical (experimental)" } },
    };
    return parameters;
}

// One document with every kind of field and value, then the factory presets.
std::vector<std::string> baseDocuments()
{
    // The hand-written base carries mixed-case choice text, an integer, a boolean, a negative
    // number, the largest finite float and an unknown id holding an array, so mutations start from
    // every kind of value.
    std::vector<std::string> documents { R"({
        "format": "fenwip.preset", "version": 1, "name": "Every kind",
        "category": "Test", "author": "Fenwip", "description": "Gr\u00fcnfink \u00b7 all kinds",
        "voice_bank": "hf_22938+hf_22937",
        "parameters": { "perf.snap": 0.25, "perf.order": "phrase START", "out.room": true,
                        "perf.polyphony": 12, "voice.type": "Whistle", "perf.size_st": -7.0,
                        "perf.pause_s": 3.4028234663852886e38, "not.a.parameter": [1, 2] } })" };
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(ORVANE_PRESETS_DIR))
    {
        const std::string name = entry.path().filename().string();
        const std::string suffix = ".preset.json";
        // Keeps only names that end in the suffix and are longer than it, so a file named by the
        // suffix alone is left out.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            files.push_back(entry.path());
    }
    // Directory iteration order is unspecified. Sorting keeps the base list, and with it each
    // seeded run, the same on every machine.
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        documents.push_back(text.str());
    }
    return documents;
}

bool validUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        // The sequence length comes from the lead byte's high bits: below 0x80 one byte, 110 two
        // bytes, 1110 three, 11110 four, and anything else is invalid. For example, a lead byte of
        // 0xE4 has high nibble 0xE and starts a three-byte sequence, so its next two bytes must
        // each have 10 as their top bits.
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// The reader's refusals: fixed texts, or a message about one quoted key.
bool isReaderMessage(const std::string& error)
{
    static const char* const fixed[] = { "not a fenwip.preset file", "unsupported preset version",
                                         "the preset has no name", "the preset has no parameters object" };
    for (const char* text : fixed)
        if (error == text)
            return true;
    // Any other refusal must be either a JSON parse failure with its prefix or a message that
    // starts with a quoted key.
    return error.rfind("not valid JSON: ", 0) == 0 || (error.size() > 3 && error[0] == '"');
}

const PresetParameterInfo* find(const std::string& id)
{
    for (const auto& parameter : fuzzParameters())
        if (parameter.id == id)
            return &parameter;
    return nullptr;
}

struct Tally
{
    int reads = 0;
    int refusals = 0;
};

// Reads one damaged document and checks the outcome; fails the test fatally
// on the first broken promise.
void readOne(const std::string& text, Tally& tally)
{
    // Assertions here return only from this helper, so each test checks HasFatalFailure afterwards
    // before it reads the tally.
    PresetReadResult result;
    try
    {
        result = readPresetDocument(text, fuzzParameters());
    }
    catch (const std::exception& e)
    {
        // Catches any standard exception, so a throw becomes a test failure with its message
        // instead of ending the run.
        FAIL() << "the reader threw: " << e.what();
    }
    if (!result.ok())
    {
        ASSERT_TRUE(isReaderMessage(result.error)) << result.error;
        ++tally.refusals;
        return;
    }
    // What a successful read must hold: no error text, a non-empty name, texts that are all valid
    // UTF-8, and values with known ids and finite floats in strictly ascending byte order of id.
    ASSERT_TRUE(result.error.empty());
    const PresetDocument& preset = *result.preset;
    ASSERT_FALSE(preset.name.empty());
    for (const auto* field : { &preset.name, &preset.category, &preset.author, &preset.description, &preset.voiceBank })
        ASSERT_TRUE(validUtf8(*field)) << *field;
    for (std::size_t k = 0; k < preset.values.size(); ++k)
    {
        const auto& value = preset.values[k];
        ASSERT_NE(find(value.id), nullptr) << value.id;
        ASSERT_TRUE(std::isfinite(value.value)) << value.id;
        if (k > 0)
            ASSERT_LT(preset.values[k - 1].id, value.id) << "ids ascend, once each";
    }
    ++tally.reads;
}

TEST(PresetReaderFuzz, DamagedTreesReadOrAreRefused)
{
    Rng rng(fuzzSeed(0x5eed0101u));
    std::vector<Json> bases;
    for (const auto& text : baseDocuments())
        bases.push_back(Json::parse(text));
    ASSERT_GT(bases.size(), 1u) << "the factory presets were not found";
    const int cases = fuzzCases(4000, 2);
    Tally tally;
    readFuzzCases(
        cases,
        [&] {
            // Each case copies a parsed base and damages the tree, so the reader always gets text
            // written by the JSON library.
            Json document = bases[static_cast<std::size_t>(rng.below(static_cast<int>(bases.size())))];
            mutateJsonTree(document, rng);
            return document.dump();
        },
        [&](int, const std::string& text) { readOne(text, tally); });
    if (HasFatalFailure())
        return;
    // The damage must reach both outcomes, or the test proves little.
    EXPECT_GT(tally.reads, cases / 10);
    EXPECT_GT(tally.refusals, cases / 2);
}

TEST(PresetReaderFuzz, DamagedTextReadsOrIsRefused)
{
    Rng rng(fuzzSeed(0x5eed0102u));
    const auto bases = baseDocuments();
    const int cases = fuzzCases(4000, 2);
    Tally tally;
    readFuzzCases(
        cases,
        [&] {
            // Raw byte damage can break the JSON syntax itself, so refusals here include parse
            // errors, and the floor for successful reads is half the one in the tree test.
            std::string text = bases[static_cast<std::size_t>(rng.below(static_cast<int>(bases.size())))];
            mutateText(text, rng);
            return text;
        },
        [&](int, const std::string& text) { readOne(text, tally); });
    if (HasFatalFailure())
        return;
    EXPECT_GT(tally.reads, cases / 20);
    EXPECT_GT(tally.refusals, cases / 2);
}
} // namespace
