/*
 * Pins down readPresetDocument against a five-parameter description. It checks every refusal with
 * its exact message, the order in which the checks run, how JSON parse failures and numbers beyond
 * the double range are reported, and how accepted values are converted by parameter kind.
 * Documents are built by swapping one part of a valid template, so each case differs from an
 * accepted document in one place. Values are compared as exact floats, so any change to rounding
 * or conversion shows up here.
 */
#include "PresetReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A few parameters of each kind the reader tells apart.
const std::vector<PresetParameterInfo>& testParameters()
{
    // Two choice parameters, whose names map to their list index, and three plain ones that take
    // numbers and booleans. The list is not in byte order, so the ordering test shows that the
    // output order comes from neither the document nor this list.
    static const std::vector<PresetParameterInfo> parameters {
        { "perf.snap", false, {} },
        { "perf.order", true, { "Random start", "Phrase start", "Shuffled" } },
        { "perf.mapping", true, { "Own height", "Follow the keyboard" } },
        { "out.room", false, {} },
        { "perf.polyphony", false, {} },
    };
    return parameters;
}

// A valid document whose parts can be swapped one at a time.
std::string document(const std::string& parameters = "{}",
                     const std::string& head = R"("format": "fenwip.preset", "version": 1, "name": "Test")",
                     const std::string& extra = "")
{
    // head must hold format, version and name, and extra, when given, must start with a comma;
    // parameters always come last.
    return "{" + head + extra + R"(, "parameters": )" + parameters + "}";
}

PresetReadResult read(const std::string& text)
{
    return readPresetDocument(text, testParameters());
}

// Seventeen significant digits write any double so that it parses back to the same value, which
// the overflow edge cases need.
std::string exact(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

struct ErrorCase
{
    const char* what;
    std::string text;
    std::string message;
};

const std::string kFormat = R"("format": "fenwip.preset")";
const std::string kFormatVersion = kFormat + R"(, "version": 1)";
const std::string kHead = kFormatVersion + R"(, "name": "Test")";

// Largest float plus half its ulp: the first double that rounds to infinity.
const double kFloatOverflow = double(std::numeric_limits<float>::max()) + std::ldexp(1.0, 103);

// Each case breaks one rule of the template. format must be the exact string. version must be the
// integer 1, so 1.0, text, true and the largest 64-bit unsigned integer are all refused. name must
// be a non-empty string and parameters must be an object. The four optional texts must be strings
// when present. A value that overflows a float is refused even though the double itself is finite.
std::vector<ErrorCase> errorCases()
{
    return {
        { "top level array", R"([{"format": "fenwip.preset"}])", "not a fenwip.preset file" },
        { "top level string", R"("fenwip.preset")", "not a fenwip.preset file" },
        { "format missing", document("{}", R"("version": 1, "name": "Test")"), "not a fenwip.preset file" },
        { "format other text", document("{}", R"("format": "fenwip.syllable_bank", "version": 1, "name": "T")"), "not a fenwip.preset file" },
        { "format other case", document("{}", R"("format": "Fenwip.Preset", "version": 1, "name": "T")"), "not a fenwip.preset file" },
        { "format a number", document("{}", R"("format": 1, "version": 1, "name": "T")"), "not a fenwip.preset file" },
        { "format null", document("{}", R"("format": null, "version": 1, "name": "T")"), "not a fenwip.preset file" },
        { "version missing", document("{}", kFormat + R"(, "name": "T")"), "unsupported preset version" },
        { "version 1.0", document("{}", kFormat + R"(, "version": 1.0, "name": "T")"), "unsupported preset version" },
        { "version 2", document("{}", kFormat + R"(, "version": 2, "name": "T")"), "unsupported preset version" },
        { "version -1", document("{}", kFormat + R"(, "version": -1, "name": "T")"), "unsupported preset version" },
        { "version text", document("{}", kFormat + R"(, "version": "1", "name": "T")"), "unsupported preset version" },
        { "version true", document("{}", kFormat + R"(, "version": true, "name": "T")"), "unsupported preset version" },
        { "version huge", document("{}", kFormat + R"(, "version": 18446744073709551615, "name": "T")"), "unsupported preset version" },
        { "name missing", document("{}", kFormatVersion), "the preset has no name" },
        { "name empty", document("{}", kFormatVersion + R"(, "name": "")"), "the preset has no name" },
        { "name a number", document("{}", kFormatVersion + R"(, "name": 5)"), "the preset has no name" },
        { "parameters array", "{" + kHead + R"(, "parameters": []})", "the preset has no parameters object" },
        { "parameters null", "{" + kHead + R"(, "parameters": null})", "the preset has no parameters object" },
        { "parameters missing", "{" + kHead + "}", "the preset has no parameters object" },
        { "category a number", document("{}", kHead, R"(, "category": 3)"), R"("category": the value must be a string)" },
        { "author null", document("{}", kHead, R"(, "author": null)"), R"("author": the value must be a string)" },
        { "description an array", document("{}", kHead, R"(, "description": ["a"])"), R"("description": the value must be a string)" },
        { "voice_bank an object", document("{}", kHead, R"(, "voice_bank": {})"), R"("voice_bank": the value must be a string)" },
        { "choice text unknown", document(R"({"perf.order": "Sideways"})"), R"("perf.order": unknown value "Sideways")" },
        { "choice text with spaces", document(R"({"perf.order": " shuffled"})"), R"("perf.order": unknown value " shuffled")" },
        { "text for a float", document(R"({"perf.snap": "1.0"})"), R"("perf.snap": unknown value "1.0")" },
        { "text for a boolean", document(R"({"out.room": "on"})"), R"("out.room": unknown value "on")" },
        { "null value", document(R"({"perf.snap": null})"), R"("perf.snap": the value must be a number, true/false or a choice name)" },
        { "array value", document(R"({"perf.snap": [1]})"), R"("perf.snap": the value must be a number, true/false or a choice name)" },
        { "object value", document(R"({"perf.order": {"index": 2}})"), R"("perf.order": the value must be a number, true/false or a choice name)" },
        { "1e40", document(R"({"perf.snap": 1e40})"), R"("perf.snap": the value is not finite)" },
        { "-1e40", document(R"({"perf.snap": -1e40})"), R"("perf.snap": the value is not finite)" },
        { "rounds to infinity", document(R"({"perf.snap": )" + exact(kFloatOverflow) + "}"), R"("perf.snap": the value is not finite)" },
        // Checks run in a fixed order and stop at the first failure.
        { "version before name", document("{}", kFormat + R"(, "version": 2)"), "unsupported preset version" },
        { "name before parameters", "{" + kFormatVersion + R"(, "parameters": 7})", "the preset has no name" },
        { "parameters before optional texts", "{" + kHead + R"(, "author": 1})", "the preset has no parameters object" },
        { "optional texts before values", document(R"({"perf.snap": null})", kHead, R"(, "author": 1)"), R"("author": the value must be a string)" },
        { "first bad key by byte order", document(R"({"perf.snap": null, "perf.order": "x"})"), R"("perf.order": unknown value "x")" },
    };
}

TEST(PresetReader, EveryDocumentErrorGivesItsMessage)
{
    for (const auto& c : errorCases())
    {
        SCOPED_TRACE(c.what);
        const auto result = read(c.text);
        EXPECT_FALSE(result.ok());
        // Compares whole messages, so rewording any reader message breaks the case that names it.
        EXPECT_EQ(result.error, c.message);
    }
}

TEST(PresetReader, ParseErrorsCarryTheLibraryMessage)
{
    // Empty, truncated, trailing-comma, misspelled-literal and trailing-garbage texts, plus one
    // string holding a raw byte. Each must come back with the prefix followed by the library's own
    // parse error text.
    for (const std::string text : { "", "{", "{\"format\": \"fenwip.preset\",}", "nul", "{} trailing", "\"\xff\"" })
    {
        SCOPED_TRACE(text);
        const auto result = read(text);
        ASSERT_FALSE(result.ok());
        const std::string prefix = "not valid JSON: ";
        ASSERT_GT(result.error.size(), prefix.size());
        EXPECT_EQ(result.error.substr(0, prefix.size()), prefix);
        EXPECT_NE(result.error.find("parse error"), std::string::npos) << result.error;
    }
}

// The library reports a number beyond the double range while parsing, but not
// as a syntax error: the reader must refuse it all the same, never throw.
TEST(PresetReader, NumbersBeyondTheDoubleRangeAreRefusedNotThrown)
{
    // The cases overflow the double in a known value, in a negative value, in the version and in
    // an unknown id. The last one shows the refusal happens while parsing, before any id is looked
    // up.
    for (const std::string text : { document(R"({"perf.snap": 1e400})"), document(R"({"perf.snap": -2e308})"),
                                    document("{}", kFormat + R"(, "version": 1e999, "name": "T")"),
                                    document(R"({"not.a.parameter": 1e400})") })
    {
        SCOPED_TRACE(text);
        PresetReadResult result;
        ASSERT_NO_THROW(result = read(text));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error.rfind("not valid JSON: ", 0), 0u) << result.error;
        EXPECT_NE(result.error.find("number overflow"), std::string::npos) << result.error;
    }
}

// When the id is missing, this returns NaN after recording a failure, so the caller's equality
// check fails too.
float valueOf(const PresetDocument& preset, const std::string& id)
{
    for (const auto& v : preset.values)
        if (v.id == id)
            return v.value;
    ADD_FAILURE() << "no value for " << id;
    return std::nanf("");
}

TEST(PresetReader, ValuesFollowTheirParameterKind)
{
    struct Case
    {
        const char* json;
        const char* id;
        float value;
    };
    // Choice names match regardless of case. true and false give 1 and 0 for any kind, even a
    // float. Numbers pass through unclamped and unrounded, so 1.5 stays 1.5 on a choice. The
    // largest 64-bit unsigned integer is accepted here and rounds to the nearest float, while the
    // same number as the version is refused.
    const Case cases[] = {
        { R"("shuffled")", "perf.order", 2.0f },
        { R"("SHUFFLED")", "perf.order", 2.0f },
        { R"("Random Start")", "perf.order", 0.0f },
        { R"("follow the KEYBOARD")", "perf.mapping", 1.0f },
        { "true", "out.room", 1.0f },
        { "false", "out.room", 0.0f },
        { "true", "perf.snap", 1.0f },
        { "40", "perf.polyphony", 40.0f },    // not clamped
        { "-3", "perf.polyphony", -3.0f },
        { "1.5", "perf.order", 1.5f },        // numbers pass as they are, even for a choice
        { "0.25", "perf.snap", 0.25f },
        { "18446744073709551615", "perf.snap", 18446744073709551615.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " = " + c.json);
        const auto result = read(document(std::string("{\"") + c.id + "\": " + c.json + "}"));
        ASSERT_TRUE(result.ok()) << result.error;
        ASSERT_EQ(result.preset->values.size(), 1u);
        EXPECT_EQ(result.preset->values[0].id, c.id);
        EXPECT_EQ(result.preset->values[0].value, c.value);
    }
}

// The largest float is 2^128 - 2^104, so its ulp is 2^104 and half of that is the 2^103 added in
// kFloatOverflow. Exactly halfway, ties go to the even neighbour, which is infinity, while the
// next double below still rounds down to the largest float.
TEST(PresetReader, LargestFiniteFloatsAreAccepted)
{
    const double max = std::numeric_limits<float>::max();
    // Just under the overflow threshold still rounds down to the largest float.
    const double belowOverflow = std::nextafter(kFloatOverflow, 0.0);
    for (const double v : { max, -max, belowOverflow, -belowOverflow })
    {
        SCOPED_TRACE(exact(v));
        const auto result = read(document("{\"perf.snap\": " + exact(v) + "}"));
        ASSERT_TRUE(result.ok()) << result.error;
        // Both bounds, and the values just inside the overflow point, come out as exactly the
        // largest float in magnitude.
        EXPECT_EQ(std::fabs(result.preset->values[0].value), std::numeric_limits<float>::max());
    }
}

TEST(PresetReader, UnknownIdsAreSkippedWhateverTheirValue)
{
    // Ids must match exactly, so a different case or a trailing space makes an unknown id. Unknown
    // ids are skipped before their value is checked, even when it is null, text, an array or 1e40.
    const auto result = read(document(
        R"({"no.such": null, "Perf.snap": "x", "perf.snap ": 1e40, "x": [], "perf.snap": 0.5})"));
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.preset->values.size(), 1u);
    EXPECT_EQ(result.preset->values[0].id, "perf.snap");
    EXPECT_EQ(result.preset->values[0].value, 0.5f);
}

TEST(PresetReader, ValuesComeInByteOrderOfTheirIds)
{
    // The document lists the ids in neither byte order nor description order, yet the result comes
    // out sorted by bytes.
    const auto result = read(document(
        R"({"perf.snap": 1, "perf.polyphony": 2, "out.room": true, "perf.order": 0, "perf.mapping": 1})"));
    ASSERT_TRUE(result.ok()) << result.error;
    std::vector<std::string> ids;
    for (const auto& v : result.preset->values)
        ids.push_back(v.id);
    EXPECT_EQ(ids, (std::vector<std::string> { "out.room", "perf.mapping", "perf.order", "perf.polyphony", "perf.snap" }));
    EXPECT_EQ(valueOf(*result.preset, "perf.polyphony"), 2.0f);
}

TEST(PresetReader, TextsAreKeptAndOptionalOnesDefaultToEmpty)
{
    // Unicode escapes come back as UTF-8 bytes in the name.
    const auto bare = read(document("{}", kFormatVersion + R"(, "name": "Fink \u00e9\u4e00")"));
    ASSERT_TRUE(bare.ok()) << bare.error;
    EXPECT_EQ(bare.preset->name, "Fink \xc3\xa9\xe4\xb8\x80");
    EXPECT_EQ(bare.preset->category, "");
    EXPECT_EQ(bare.preset->author, "");
    EXPECT_EQ(bare.preset->description, "");
    EXPECT_EQ(bare.preset->voiceBank, "");
    EXPECT_TRUE(bare.preset->values.empty());

    // Unknown top-level keys such as comment and extra are ignored whatever their value.
    const auto full = read(document("{}", kHead,
        R"(, "category": "C", "author": "A", "description": "D", "voice_bank": "B", "comment": 7, "extra": null)"));
    ASSERT_TRUE(full.ok()) << full.error;
    EXPECT_EQ(full.preset->category, "C");
    EXPECT_EQ(full.preset->author, "A");
    EXPECT_EQ(full.preset->description, "D");
    EXPECT_EQ(full.preset->voiceBank, "B");
}

TEST(PresetReader, KeyOrderInTheDocumentDoesNotMatter)
{
    // The document starts with parameters and ends with format and still reads, so only the key
    // names matter, not their order.
    const auto result = read(R"({"parameters": {"perf.order": "Phrase start"}, "name": "N", "version": 1,
                                 "format": "fenwip.preset"})");
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(valueOf(*result.preset, "perf.order"), 1.0f);
}

TEST(PresetReader, WithoutParametersDescribedEveryValueIsSkipped)
{
    // With an empty description list no id is known, so even a null value, which the error cases
    // refuse, is skipped.
    const auto result = readPresetDocument(document(R"({"perf.snap": null})"), {});
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_TRUE(result.preset->values.empty());
}
} // namespace
