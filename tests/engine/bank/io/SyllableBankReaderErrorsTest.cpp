// Every check of the bank reader, in the order the reader makes them: each row
// breaks a valid document in one way (or in two, to show which check wins)
// and names the one outcome it must give.

#include "engine/bank/BankFixture.h"

#include "io/SyllableBankReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using bankfixture::Json;
using fenwip::io::parseSyllableBank;
using fenwip::io::readSyllableBank;
using fenwip::io::SyllableBankError;

namespace {

// The ways a read can end; outcomeOf maps each caught exception to one of them and expectOutcome
// compares it with the row's kind.
enum class Outcome
{
    // Reads rows mark values that must be accepted: booleans where they count as 1, fractions
    // truncated toward zero (1.9 as version 1, 4.9 ms as 4), and -0.0 where a value must be ≥ 0.
    Reads,        // the document reads without error
    // Rows ending this way also show that values past 32 bits are rejected as they stand, not
    // wrapped: 2^32 + 1 as a version, or 2^32 as a phrase id or model, never counts as 1 or 0.
    BankError,    // SyllableBankError with exactly "syllable bank: " + expected
    // Used for parse failures, where the library's own detail follows the fixed prefix.
    BankPrefix,   // SyllableBankError whose message begins "syllable bank: " + expected
    // A wrong-typed scalar such as a string id, a boolean start_s or f_hz element, or a string
    // label reaches the library's conversion, whereas wrong-typed centres, anchors, flags or
    // mode_sd values get the reader's own message.
    TypeError,    // the library's type error, unwrapped, containing expected
    // Only a number too large for a double ends this way, raised while the text is parsed.
    OutOfRange,   // the library's out-of-range error, unwrapped, containing expected
};

// One row: a change applied to a fresh copy of the valid fixture, or raw text read in its place,
// plus the outcome and message it must give.
struct Case
{
    // Shown through SCOPED_TRACE, so a failure names its row.
    const char* what;
    // Rows that supply rawText pass noop, since the fixture is not used.
    std::function<void(Json&)> breakIt; // applied to the valid fixture
    Outcome outcome;
    // For BankError, the whole message after the prefix; for BankPrefix, its start; for library
    // errors, a substring; ignored for Reads.
    std::string expected;
    // Set by the JSON-syntax rows and the top-level array row.
    const char* rawText = nullptr;      // read this text instead of the fixture
    // Rows holding NaN or infinity clear this, since JSON text has no spelling for them.
    bool textToo = true;                // false where the value cannot be written as JSON text
};

// Placed straight into the in-memory document, these reach the reader's finiteness checks without
// passing through a parser.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Both signs appear: +inf in centres and −inf in an anchor, each rejected as not finite.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The reader puts these prefixes before per-phrase, per-syllable and per-type messages; a later
// phrase or type uses its own index, as the phrase 1 and types[1] rows show.
const std::string P0 = "phrase 0";
// In the fixture this syllable starts at t_ms 0, ends at 4 ms and uses model 0 with two scores: a
// rule span of [0, 4] fits, and syllable 1 may start at 4 but not at 3.
const std::string S00 = "phrase 0 syllable 0";
// Two rows bracket the int limit for this syllable: an onset of 2147483644 reads while 2147483646
// fails, so onset plus length must not pass 2147483647.
const std::string S01 = "phrase 0 syllable 1";
// Type 0 has two modes and two mode_sd values, so adding one mode breaks the match and adding
// three exceeds four; type 1 has none, so a syllable of model 1 takes empty scores.
const std::string T0 = "variation.types[0]";

// Non-const operator[] inserts missing keys and grows arrays, so these helpers suit only paths
// present in the fixture or ones a row means to create.
Json& syl(Json& d, int phrase, int index) { return d["phrases"][phrase]["syllables"][index]; }
Json& type0(Json& d) { return d["variation"]["types"][0]; }
// Change used by raw-text rows, which never touch the fixture.
void noop(Json&) {}

// Rows follow the reader's own order of checks; a row that breaks two things names the message of
// the check made first, e.g. a NaN rule centre beats a missing average and a bad model on syllable
// 0 beats a bad onset on syllable 1.
const Case kCases[] = {
    // JSON syntax
    {"empty text", noop, Outcome::BankPrefix, "not valid JSON: ", ""},
    {"truncated", noop, Outcome::BankPrefix, "not valid JSON: ", "{\"format\": "},
    {"text after the value", noop, Outcome::BankPrefix, "not valid JSON: ", "{} {}"},
    {"comment", noop, Outcome::BankPrefix, "not valid JSON: ", "// note\n{}"},
    {"number beyond double", noop, Outcome::OutOfRange, "number overflow parsing '", "{\"version\": 1e400}"},
    // format
    {"top-level array", noop, Outcome::BankError, "format must be \"fenwip.syllable_bank\"", "[1, 2]"},
    {"format absent", [](Json& d) { d.erase("format"); }, Outcome::BankError, "format must be \"fenwip.syllable_bank\""},
    {"format other", [](Json& d) { d["format"] = "fenwip.preset"; }, Outcome::BankError, "format must be \"fenwip.syllable_bank\""},
    {"format wrong type wins over version", [](Json& d) { d["format"] = 3; d["version"] = 9; }, Outcome::TypeError, "type must be string, but is number"},
    // version
    {"version absent", [](Json& d) { d.erase("version"); }, Outcome::BankError, "unsupported version (this build reads version 1)"},
    {"version 2 wins over rate", [](Json& d) { d["version"] = 2; d["contour_rate_hz"] = 5; }, Outcome::BankError, "unsupported version (this build reads version 1)"},
    {"version 2^32+1 does not wrap to 1", [](Json& d) { d["version"] = 4294967297LL; }, Outcome::BankError, "unsupported version (this build reads version 1)"},
    {"version huge unsigned", [](Json& d) { d["version"] = 18446744073709551615ULL; }, Outcome::BankError, "unsupported version (this build reads version 1)"},
    {"version 1e300", [](Json& d) { d["version"] = 1e300; }, Outcome::BankError, "unsupported version (this build reads version 1)"},
    {"version as string", [](Json& d) { d["version"] = "1"; }, Outcome::TypeError, "type must be number, but is string"},
    {"version true counts as 1", [](Json& d) { d["version"] = true; }, Outcome::Reads, ""},
    {"version 1.9 truncates", [](Json& d) { d["version"] = 1.9; }, Outcome::Reads, ""},
    // contour rate
    {"rate absent", [](Json& d) { d.erase("contour_rate_hz"); }, Outcome::BankError, "contour_rate_hz must be 1000"},
    {"rate 999", [](Json& d) { d["contour_rate_hz"] = 999; }, Outcome::BankError, "contour_rate_hz must be 1000"},
    {"rate 2^32+1000 does not wrap", [](Json& d) { d["contour_rate_hz"] = 4294968296LL; }, Outcome::BankError, "contour_rate_hz must be 1000"},
    {"rate 1000.7 truncates", [](Json& d) { d["contour_rate_hz"] = 1000.7; }, Outcome::Reads, ""},
    {"name as number", [](Json& d) { d["name"] = 5; }, Outcome::TypeError, "type must be string, but is number"},
    // centres
    {"centres absent wins over phrases", [](Json& d) { d.erase("centres_cents"); d["phrases"] = Json::array(); }, Outcome::BankError, "centres_cents missing"},
    {"centres array", [](Json& d) { d["centres_cents"] = {1, 2, 3, 4}; }, Outcome::BankError, "centres_cents must be an object"},
    {"centres only rule", [](Json& d) { d["centres_cents"] = {{"rule", 1.0}}; }, Outcome::BankError, "centres_cents.steady missing or not a number"},
    {"centres rule a string", [](Json& d) { d["centres_cents"]["rule"] = "x"; }, Outcome::BankError, "centres_cents.rule missing or not a number"},
    {"centres landing infinite", [](Json& d) { d["centres_cents"]["landing"] = kInf; }, Outcome::BankError, "centres_cents.landing is not finite", nullptr, false},
    {"centres rule NaN wins over missing average", [](Json& d) { d["centres_cents"]["rule"] = kNaN; d["centres_cents"].erase("average"); }, Outcome::BankError, "centres_cents.rule is not finite", nullptr, false},
    // phrases
    {"phrases absent", [](Json& d) { d.erase("phrases"); }, Outcome::BankError, "phrases must be a non-empty array"},
    {"phrases empty wins over variation", [](Json& d) { d["phrases"] = Json::array(); d["variation"] = 1; }, Outcome::BankError, "phrases must be a non-empty array"},
    {"phrases object", [](Json& d) { d["phrases"] = Json::object(); }, Outcome::BankError, "phrases must be a non-empty array"},
    // variation block
    {"variation not an object", [](Json& d) { d["variation"] = Json::array(); }, Outcome::BankError, "variation must be a fenwip.variation_model v1 object"},
    {"variation format", [](Json& d) { d["variation"]["format"] = "x"; }, Outcome::BankError, "variation must be a fenwip.variation_model v1 object"},
    {"variation version 2^32+1", [](Json& d) { d["variation"]["version"] = 4294967297LL; }, Outcome::BankError, "variation must be a fenwip.variation_model v1 object"},
    {"variation wins over phrase id", [](Json& d) { d["variation"].erase("version"); d["phrases"][0]["id"] = 7; }, Outcome::BankError, "variation must be a fenwip.variation_model v1 object"},
    {"points 1", [](Json& d) { d["variation"]["points"] = 1; }, Outcome::BankError, "variation.points must be 2..64"},
    {"points 65", [](Json& d) { d["variation"]["points"] = 65; }, Outcome::BankError, "variation.points must be 2..64"},
    {"points absent", [](Json& d) { d["variation"].erase("points"); }, Outcome::BankError, "variation.points must be 2..64"},
    {"points 2^32+3 does not wrap", [](Json& d) { d["variation"]["points"] = 4294967299LL; }, Outcome::BankError, "variation.points must be 2..64"},
    {"spread absent", [](Json& d) { d["variation"].erase("spread_median"); }, Outcome::BankError, "variation.spread_median missing"},
    {"spread array", [](Json& d) { d["variation"]["spread_median"] = {1, 2, 3}; }, Outcome::BankError, "variation.spread_median missing"},
    {"spread logdur absent", [](Json& d) { d["variation"]["spread_median"].erase("logdur"); }, Outcome::BankError, "variation.spread_median.logdur missing or not a finite number"},
    {"spread note string", [](Json& d) { d["variation"]["spread_median"]["note"] = "x"; }, Outcome::BankError, "variation.spread_median.note missing or not a finite number"},
    {"spread peak NaN", [](Json& d) { d["variation"]["spread_median"]["peak_db"] = kNaN; }, Outcome::BankError, "variation.spread_median.peak_db missing or not a finite number", nullptr, false},
    {"types absent", [](Json& d) { d["variation"].erase("types"); }, Outcome::BankError, "variation.types must be an array"},
    {"types object", [](Json& d) { d["variation"]["types"] = Json::object(); }, Outcome::BankError, "variation.types must be an array"},
    {"type not an object", [](Json& d) { type0(d) = 3; }, Outcome::BankError, T0 + ".note must be [mean, sd]"},
    {"logdur of three", [](Json& d) { type0(d)["logdur"] = {1, 2, 3}; }, Outcome::BankError, T0 + ".logdur must be [mean, sd]"},
    {"peak sd negative", [](Json& d) { type0(d)["peak_db"] = {1.0, -1.0}; }, Outcome::BankError, T0 + ".peak_db must be finite with sd ≥ 0"},
    {"note mean NaN", [](Json& d) { type0(d)["note"] = {kNaN, 1.0}; }, Outcome::BankError, T0 + ".note must be finite with sd ≥ 0", nullptr, false},
    {"note sd negative zero", [](Json& d) { type0(d)["note"] = {1.0, -0.0}; }, Outcome::Reads, ""},
    {"pair value a string", [](Json& d) { type0(d)["note"] = {"a", 1.0}; }, Outcome::TypeError, "type must be number, but is string"},
    {"five modes", [](Json& d) { for (int i = 0; i < 3; ++i) { type0(d)["modes"].push_back({1, 2, 3}); type0(d)["mode_sd"].push_back(1); } }, Outcome::BankError, T0 + ": mean, modes and mode_sd are required (at most 4 modes)"},
    {"three modes, two spreads", [](Json& d) { type0(d)["modes"].push_back({1, 2, 3}); }, Outcome::BankError, T0 + ": mean, modes and mode_sd are required (at most 4 modes)"},
    {"mean absent", [](Json& d) { type0(d).erase("mean"); }, Outcome::BankError, T0 + ": mean, modes and mode_sd are required (at most 4 modes)"},
    {"no modes reads", [](Json& d) { type0(d)["modes"] = Json::array(); type0(d)["mode_sd"] = Json::array(); d["phrases"][0]["syllables"][0]["scores"] = Json::array(); }, Outcome::Reads, ""},
    {"mean of two points", [](Json& d) { type0(d)["mean"] = {1, 2}; }, Outcome::BankError, T0 + ".mean must have variation.points values"},
    {"mode of four points", [](Json& d) { type0(d)["modes"][1] = {1, 2, 3, 4}; }, Outcome::BankError, T0 + ".modes must have variation.points values"},
    {"mean NaN", [](Json& d) { type0(d)["mean"][2] = kNaN; }, Outcome::BankError, T0 + ".mean has a non-finite value", nullptr, false},
    {"mode_sd -1", [](Json& d) { type0(d)["mode_sd"][1] = -1; }, Outcome::BankError, T0 + ".mode_sd must be finite and ≥ 0"},
    {"mode_sd string", [](Json& d) { type0(d)["mode_sd"][0] = "1"; }, Outcome::BankError, T0 + ".mode_sd must be finite and ≥ 0"},
    {"mode_sd negative zero", [](Json& d) { type0(d)["mode_sd"][0] = -0.0; }, Outcome::Reads, ""},
    {"second type named", [](Json& d) { d["variation"]["types"][1]["mean"] = Json::array(); }, Outcome::BankError, "variation.types[1].mean must have variation.points values"},
    // phrases
    {"phrase not an object", [](Json& d) { d["phrases"][0] = 5; }, Outcome::TypeError, "cannot use value() with number"},
    {"first id 1", [](Json& d) { d["phrases"][0]["id"] = 1; }, Outcome::BankError, P0 + ": ids must be 0..n-1 in order"},
    {"id absent", [](Json& d) { d["phrases"][0].erase("id"); }, Outcome::BankError, P0 + ": ids must be 0..n-1 in order"},
    {"id 2^32 does not wrap to 0", [](Json& d) { d["phrases"][0]["id"] = 4294967296LL; }, Outcome::BankError, P0 + ": ids must be 0..n-1 in order"},
    {"second id 0", [](Json& d) { d["phrases"][1]["id"] = 0; }, Outcome::BankError, "phrase 1: ids must be 0..n-1 in order"},
    {"id as string", [](Json& d) { d["phrases"][0]["id"] = "0"; }, Outcome::TypeError, "type must be number, but is string"},
    {"syllables absent", [](Json& d) { d["phrases"][0].erase("syllables"); }, Outcome::BankError, P0 + ": syllables must be a non-empty array"},
    {"syllables empty", [](Json& d) { d["phrases"][1]["syllables"] = Json::array(); }, Outcome::BankError, "phrase 1: syllables must be a non-empty array"},
    {"start_s a string", [](Json& d) { d["phrases"][0]["start_s"] = "0"; }, Outcome::TypeError, "type must be number, but is string"},
    {"start_s a boolean", [](Json& d) { d["phrases"][0]["start_s"] = true; }, Outcome::TypeError, "type must be number, but is boolean"},
    // syllables: contours
    {"syllable not an object", [](Json& d) { syl(d, 0, 0) = 1; }, Outcome::BankError, S00 + ": f_hz and a arrays are required"},
    {"f_hz absent", [](Json& d) { syl(d, 0, 0).erase("f_hz"); }, Outcome::BankError, S00 + ": f_hz and a arrays are required"},
    {"a an object", [](Json& d) { syl(d, 0, 0)["a"] = Json::object(); }, Outcome::BankError, S00 + ": f_hz and a arrays are required"},
    {"f_hz element string", [](Json& d) { syl(d, 0, 0)["f_hz"][1] = "4000"; }, Outcome::TypeError, "type must be number, but is string"},
    {"f_hz element boolean", [](Json& d) { syl(d, 0, 0)["f_hz"][1] = true; }, Outcome::TypeError, "type must be number, but is boolean"},
    {"a element null", [](Json& d) { syl(d, 0, 0)["a"][1] = nullptr; }, Outcome::TypeError, "type must be number, but is null"},
    {"one point", [](Json& d) { syl(d, 0, 0)["f_hz"] = {4000}; syl(d, 0, 0)["a"] = {0}; }, Outcome::BankError, S00 + ": f_hz and a need the same length (≥ 2)"},
    {"a one short", [](Json& d) { syl(d, 0, 0)["a"].erase(0); }, Outcome::BankError, S00 + ": f_hz and a need the same length (≥ 2)"},
    {"length wins over values", [](Json& d) { syl(d, 0, 0)["a"][0] = 1e39; syl(d, 0, 0)["a"].erase(1); }, Outcome::BankError, S00 + ": f_hz and a need the same length (≥ 2)"},
    {"frequency 0", [](Json& d) { syl(d, 0, 0)["f_hz"][2] = 0; }, Outcome::BankError, S00 + ": contour values must be finite, f_hz > 0 and a ≥ 0"},
    {"frequency negative", [](Json& d) { syl(d, 0, 0)["f_hz"][0] = -5; }, Outcome::BankError, S00 + ": contour values must be finite, f_hz > 0 and a ≥ 0"},
    {"frequency NaN", [](Json& d) { syl(d, 0, 0)["f_hz"][0] = kNaN; }, Outcome::BankError, S00 + ": contour values must be finite, f_hz > 0 and a ≥ 0", nullptr, false},
    {"amplitude negative", [](Json& d) { syl(d, 0, 0)["a"][3] = -0.1; }, Outcome::BankError, S00 + ": contour values must be finite, f_hz > 0 and a ≥ 0"},
    {"amplitude beyond float", [](Json& d) { syl(d, 0, 0)["a"][1] = 1e39; }, Outcome::BankError, S00 + ": contour values must be finite, f_hz > 0 and a ≥ 0"},
    {"amplitude far beyond float", [](Json& d) { syl(d, 0, 0)["a"][1] = -1e300; }, Outcome::BankError, S00 + ": contour values must be finite, f_hz > 0 and a ≥ 0"},
    {"amplitude negative zero", [](Json& d) { syl(d, 0, 0)["a"][0] = -0.0; }, Outcome::Reads, ""},
    {"amplitude boolean counts", [](Json& d) { syl(d, 0, 0)["a"][0] = true; }, Outcome::Reads, ""},
    // onsets
    {"first onset 5", [](Json& d) { syl(d, 0, 0)["t_ms"] = 5; }, Outcome::BankError, S00 + ": t_ms must be ≥ 0 (and 0 for a phrase's first syllable)"},
    {"onset absent", [](Json& d) { syl(d, 0, 1).erase("t_ms"); }, Outcome::BankError, S01 + ": t_ms must be ≥ 0 (and 0 for a phrase's first syllable)"},
    {"onset negative", [](Json& d) { syl(d, 0, 1)["t_ms"] = -3; }, Outcome::BankError, S01 + ": t_ms must be ≥ 0 (and 0 for a phrase's first syllable)"},
    {"first onset 2^32 does not wrap to 0", [](Json& d) { syl(d, 0, 0)["t_ms"] = 4294967296LL; }, Outcome::BankError, S00 + ": t_ms must be ≥ 0 (and 0 for a phrase's first syllable)"},
    {"onset plus length past 32 bits", [](Json& d) { syl(d, 0, 1)["t_ms"] = 2147483646; }, Outcome::BankError, S01 + ": t_ms must be ≥ 0 (and 0 for a phrase's first syllable)"},
    {"onset that ends at the 32-bit limit", [](Json& d) { syl(d, 0, 1)["t_ms"] = 2147483647 - 3; }, Outcome::Reads, ""},
    {"onset 1 ms early", [](Json& d) { syl(d, 0, 1)["t_ms"] = 3; }, Outcome::BankError, S01 + ": starts before the previous syllable ends"},
    {"onset at the previous end", [](Json& d) { syl(d, 0, 1)["t_ms"] = 4; }, Outcome::Reads, ""},
    {"onset 4.9 truncates to 4", [](Json& d) { syl(d, 0, 1)["t_ms"] = 4.9; }, Outcome::Reads, ""},
    {"onset 3.9 truncates to 3", [](Json& d) { syl(d, 0, 1)["t_ms"] = 3.9; }, Outcome::BankError, S01 + ": starts before the previous syllable ends"},
    {"onset wins over anchors", [](Json& d) { syl(d, 0, 0)["t_ms"] = 1; syl(d, 0, 0).erase("anchors"); }, Outcome::BankError, S00 + ": t_ms must be ≥ 0 (and 0 for a phrase's first syllable)"},
    // anchors and spans
    {"anchors absent", [](Json& d) { syl(d, 0, 0).erase("anchors"); }, Outcome::BankError, S00 + ": anchors missing"},
    {"anchors array", [](Json& d) { syl(d, 0, 0)["anchors"] = Json::array(); }, Outcome::BankError, S00 + ".anchors must be an object"},
    {"anchors average string", [](Json& d) { syl(d, 0, 0)["anchors"]["average"] = "1"; }, Outcome::BankError, S00 + ".anchors.average missing or not a number"},
    {"anchors steady infinite", [](Json& d) { syl(d, 0, 0)["anchors"]["steady"] = -kInf; }, Outcome::BankError, S00 + ".anchors.steady is not finite", nullptr, false},
    {"span [0, n]", [](Json& d) { syl(d, 0, 0)["anchors"]["rule_span_ms"] = {0, 4}; }, Outcome::Reads, ""},
    {"span [n, n]", [](Json& d) { syl(d, 0, 0)["anchors"]["rule_span_ms"] = {4, 4}; }, Outcome::BankError, S00 + ": rule_span_ms outside the contour"},
    {"span [0, n+1]", [](Json& d) { syl(d, 0, 0)["anchors"]["rule_span_ms"] = {0, 5}; }, Outcome::BankError, S00 + ": rule_span_ms outside the contour"},
    {"span [-1, 3]", [](Json& d) { syl(d, 0, 0)["anchors"]["rule_span_ms"] = {-1, 3}; }, Outcome::BankError, S00 + ": rule_span_ms outside the contour"},
    {"span single value", [](Json& d) { syl(d, 0, 0)["anchors"]["rule_span_ms"] = {2}; }, Outcome::BankError, S00 + ": rule_span_ms outside the contour"},
    {"span end 2^32+2 does not wrap", [](Json& d) { syl(d, 0, 0)["anchors"]["rule_span_ms"] = {0, 4294967298LL}; }, Outcome::BankError, S00 + ": rule_span_ms outside the contour"},
    {"span a number", [](Json& d) { syl(d, 0, 0)["anchors"]["rule_span_ms"] = 3; }, Outcome::TypeError, "type must be array, but is number"},
    {"span element string", [](Json& d) { syl(d, 0, 0)["anchors"]["rule_span_ms"] = {"0", 2}; }, Outcome::TypeError, "type must be number, but is string"},
    // flags, label, model
    {"flags a string", [](Json& d) { syl(d, 0, 0)["flags"] = "hop"; }, Outcome::BankError, S00 + ": flags must be an array of strings"},
    {"flags with a number", [](Json& d) { syl(d, 0, 0)["flags"] = {"hop", 1}; }, Outcome::BankError, S00 + ": flags must be an array of strings"},
    {"label a number", [](Json& d) { syl(d, 0, 0)["label"] = 3; }, Outcome::TypeError, "type must be string, but is number"},
    {"type a string", [](Json& d) { syl(d, 0, 0)["type"] = "0"; }, Outcome::TypeError, "type must be number, but is string"},
    {"model without a variation block", [](Json& d) { d.erase("variation"); }, Outcome::BankError, S00 + ": model 0 does not exist"},
    {"model past the types", [](Json& d) { syl(d, 0, 0)["model"] = 2; }, Outcome::BankError, S00 + ": model 2 does not exist"},
    {"model 2^32 does not wrap to 0", [](Json& d) { syl(d, 0, 0)["model"] = 4294967296LL; }, Outcome::BankError, S00 + ": model 4294967296 does not exist"},
    {"model -1 with any scores", [](Json& d) { syl(d, 0, 0)["model"] = -1; syl(d, 0, 0)["scores"] = {1, 2, 3, 4, 5}; }, Outcome::Reads, ""},
    {"model of a type with no modes, no scores", [](Json& d) { syl(d, 0, 1)["model"] = 1; syl(d, 0, 1)["scores"] = Json::array(); }, Outcome::Reads, ""},
    {"scores absent", [](Json& d) { syl(d, 0, 0).erase("scores"); }, Outcome::BankError, S00 + ": scores must have one value per mode of its model"},
    {"scores one short", [](Json& d) { syl(d, 0, 0)["scores"] = {1.0}; }, Outcome::BankError, S00 + ": scores must have one value per mode of its model"},
    {"scores an object", [](Json& d) { syl(d, 0, 0)["scores"] = Json::object(); }, Outcome::BankError, S00 + ": scores must have one value per mode of its model"},
    {"score a string", [](Json& d) { syl(d, 0, 0)["scores"][1] = "x"; }, Outcome::TypeError, "type must be number, but is string"},
    {"model of syllable 0 wins over onset of syllable 1", [](Json& d) { syl(d, 0, 0)["model"] = 9; syl(d, 0, 1)["t_ms"] = 0; }, Outcome::BankError, S00 + ": model 9 does not exist"},
    {"later phrase reports its own name", [](Json& d) { syl(d, 1, 0)["flags"] = Json::object(); }, Outcome::BankError, "phrase 1 syllable 0: flags must be an array of strings"},
};

// Runs the reader and tells in words what happened, or "reads".
std::string outcomeOf(const std::function<void()>& read, Outcome& kind)
{
    // Only the reader's own error and the library's type and out-of-range errors are caught; any
    // other exception escapes to the test framework and fails the case. kind is set in every
    // branch, so the caller learns which one ran.
    try
    {
        read();
        kind = Outcome::Reads;
        return "reads";
    }
    catch (const SyllableBankError& e)
    {
        kind = Outcome::BankError;
        // The message carries the full "syllable bank: " prefix that expectOutcome compares.
        return e.what();
    }
    catch (const nlohmann::json::type_error& e)
    {
        kind = Outcome::TypeError;
        return e.what();
    }
    catch (const nlohmann::json::out_of_range& e)
    {
        kind = Outcome::OutOfRange;
        return e.what();
    }
}

// Judges one run against a row: exact text for BankError, a prefix for BankPrefix, and for library
// errors a substring plus the absence of "syllable bank", which shows the reader let them through
// unwrapped.
void expectOutcome(const Case& c, const std::function<void()>& read)
{
    // Overwritten by outcomeOf in every branch that returns.
    Outcome kind = Outcome::Reads;
    const std::string message = outcomeOf(read, kind);
    switch (c.outcome)
    {
    case Outcome::Reads:
        EXPECT_EQ(kind, Outcome::Reads) << message;
        break;
    case Outcome::BankError:
        EXPECT_EQ(kind, Outcome::BankError) << message;
        EXPECT_EQ(message, "syllable bank: " + c.expected);
        break;
    case Outcome::BankPrefix:
        EXPECT_EQ(kind, Outcome::BankError) << message;
        // rfind from position 0 returns 0 only when the message starts with the expected text.
        EXPECT_EQ(message.rfind("syllable bank: " + c.expected, 0), 0u) << message;
        break;
    case Outcome::TypeError:
    case Outcome::OutOfRange:
        EXPECT_EQ(kind, c.outcome) << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_EQ(message.find("syllable bank"), std::string::npos) << message;
        break;
    }
}

} // namespace

TEST(SyllableBankReader, TheFixtureReads)
{
    // Every row starts from this fixture, so if it did not read, each row would fail for the wrong
    // reason.
    EXPECT_NO_THROW(parseSyllableBank(bankfixture::validDocument().dump()));
}

TEST(SyllableBankReader, EveryCheckInOrder)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        // Raw-text rows are parsed as given and skip the document path.
        if (c.rawText != nullptr)
        {
            expectOutcome(c, [&] { parseSyllableBank(c.rawText); });
            continue;
        }
        // A fresh copy per row keeps one row's change from leaking into the next.
        Json document = bankfixture::validDocument();
        c.breakIt(document);
        // The in-memory document is read first; then, where JSON text can hold its values, it is
        // written out and parsed again, so both entry points must give the same outcome.
        expectOutcome(c, [&] { readSyllableBank(document); });
        if (c.textToo)
        {
            const std::string text = document.dump();
            expectOutcome(c, [&] { parseSyllableBank(text); });
        }
    }
}
