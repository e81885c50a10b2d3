/*
 * Parses and validates a syllable bank document and feeds it into a SyllableBankBuilder.
 * readSyllableBank checks the header, reads centres_cents, validates the optional variation block
 * to get mode counts, then walks every phrase and syllable in order. Each syllable is read as
 * contour, onset, anchors, flags and label, added to the builder, and then has its model and
 * scores checked. A SyllableContext carries per-phrase state, notably the previous syllable's end,
 * so overlaps can be refused. Every failed check throws, so builder.finish is reached only when
 * all phrases passed.
 */
#include "io/SyllableBankReader.h"

#include "io/BankJson.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace fenwip::io {

using detail::fail;
using detail::integerField;
using detail::Json;

namespace {

constexpr std::int64_t kContourRateHz = 1000;
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// What a phrase needs to know while its syllables are read.
struct SyllableContext
{
    std::string name;             // "phrase i syllable j"
    std::size_t indexInPhrase = 0;
    // -1 places no limit on the first syllable, whose onset is separately required to be 0.
    std::int64_t previousEnd = -1; // end (ms) of the previous syllable of the phrase
    // Points at readSyllableBank's local vector, which outlives the phrase loop. It is empty when
    // there is no variation block.
    const std::vector<int>* modeCounts = nullptr;
};

Json parseText(std::string_view text)
{
    try
    {
        // Only parse errors are rewrapped. Other library exceptions pass through unchanged.
        return Json::parse(text.begin(), text.end());
    }
    catch (const Json::parse_error& error)
    {
        // fail never returns, so no return statement follows.
        fail(std::string("not valid JSON: ") + error.what());
    }
}

void readHeader(const Json& document)
{
    // The is_object test short-circuits, so value is never called on a non-object. An absent
    // format reads as empty and fails.
    if (!document.is_object() || document.value("format", std::string()) != "fenwip.syllable_bank")
        fail("format must be \"fenwip.syllable_bank\"");
    // A missing version reads as 0 and fails.
    if (integerField(document, "version").value_or(0) != 1)
        fail("unsupported version (this build reads version 1)");
    if (integerField(document, "contour_rate_hz").value_or(0) != kContourRateHz)
        fail("contour_rate_hz must be 1000");
    // Read for their type only; the bank does not keep them.
    for (const char* key : {"name", "species", "hash"})
        (void)document.value(key, std::string());
}

struct Contour
{
    std::vector<double> fHz;
    std::vector<float> a;
};

Contour readContour(const Json& syllable, const std::string& name)
{
    // For a non-object syllable both iterators are end(), so the check below fails with the bank's
    // own message instead of a library error.
    const auto fHz = syllable.is_object() ? syllable.find("f_hz") : syllable.end();
    const auto a = syllable.is_object() ? syllable.find("a") : syllable.end();
    if (fHz == syllable.end() || a == syllable.end() || !fHz->is_array() || !a->is_array())
        fail(name + ": f_hz and a arrays are required");

    Contour contour;
    contour.fHz.reserve(fHz->size());
    for (const Json& value : *fHz)
        contour.fHz.push_back(detail::toNumber(value));
    contour.a.reserve(a->size());
    for (const Json& value : *a)
        contour.a.push_back(detail::toFloat(value));

    const std::size_t n = contour.fHz.size();
    if (n < 2 || contour.a.size() != n)
        fail(name + ": f_hz and a need the same length (≥ 2)");
    for (std::size_t k = 0; k < n; ++k)
    {
        const double f = contour.fHz[k];
        const float amp = contour.a[k];
        // amp < 0 still lets -0.0 through. NaN and infinities fail isfinite first.
        if (!std::isfinite(f) || !(f > 0.0) || !std::isfinite(amp) || amp < 0.0f)
            fail(name + ": contour values must be finite, f_hz > 0 and a ≥ 0");
    }
    return contour;
}

// Onsets are kept as int32, so an onset or end past that range is refused
// rather than wrapped; all arithmetic here is 64-bit.
std::int32_t readOnset(const Json& syllable, SyllableContext& context, std::size_t n)
{
    // A missing t_ms reads as -1 and fails the range test.
    const std::int64_t tMs = integerField(syllable, "t_ms").value_or(-1);
    const auto length = static_cast<std::int64_t>(n);
    // Contour points are one per millisecond, so end = tMs + n. Capping tMs at INT32_MAX - n keeps
    // that end inside int32. For example, with n = 10 the largest accepted onset is 2147483637.
    const bool inRange = tMs >= 0 && tMs <= kInt32Max - length;
    if (!inRange || (context.indexInPhrase == 0 && tMs != 0))
        fail(context.name + ": t_ms must be ≥ 0 (and 0 for a phrase's first syllable)");
    const std::int64_t end = tMs + length;
    // Touching syllables are allowed. If the previous one has t 0 and n 50, its end is 50, so t_ms
    // 50 passes and 49 fails.
    if (tMs < context.previousEnd)
        fail(context.name + ": starts before the previous syllable ends");
    context.previousEnd = end;
    return static_cast<std::int32_t>(tMs);
}

control::RuleValues readAnchors(const Json& syllable, const std::string& name, std::size_t n)
{
    const auto anchors = syllable.find("anchors");
    if (anchors == syllable.end())
        fail(name + ": anchors missing");
    // readRuleValues refuses a non-object anchors value, so the find below always runs on an
    // object.
    const control::RuleValues values = detail::readRuleValues(*anchors, name + ".anchors");

    const auto span = anchors->find("rule_span_ms");
    if (span != anchors->end())
    {
        // A non-array span has get throw the library's type error.
        if (!span->is_array())
            (void)span->get<std::vector<int>>(); // the library's own "type must be array" error
        std::vector<std::int64_t> bounds;
        for (const Json& value : *span)
            bounds.push_back(detail::toInteger(value));
        const auto length = static_cast<std::int64_t>(n);
        // The span must be strictly increasing within [0, n]. With n = 40, [0, 40] passes while
        // [10, 10] and [5, 41] fail. The span is checked but not stored.
        if (bounds.size() != 2 || bounds[0] < 0 || bounds[0] >= bounds[1] || bounds[1] > length)
            fail(name + ": rule_span_ms outside the contour");
    }
    return values;
}

struct Flags
{
    bool noteable = true;
    bool hop = false;
};

// Without flags a syllable is noteable and not a hop. Unknown strings are ignored, and repeated
// ones change nothing.
Flags readFlags(const Json& syllable, const std::string& name)
{
    Flags flags;
    const auto list = syllable.find("flags");
    if (list == syllable.end())
        return flags;
    if (!list->is_array())
        fail(name + ": flags must be an array of strings");
    for (const Json& flag : *list)
    {
        if (!flag.is_string())
            fail(name + ": flags must be an array of strings");
        const auto& text = flag.get_ref<const std::string&>();
        if (text == "no_tap" || text == "no_note")
            flags.noteable = false;
        else if (text == "hop")
            flags.hop = true;
    }
    return flags;
}

void readModel(const Json& syllable, const SyllableContext& context)
{
    if (!syllable.contains("type") && !syllable.contains("model"))
        return;
    (void)integerField(syllable, "type");
    // An absent or negative model skips the score check.
    const std::int64_t model = integerField(syllable, "model").value_or(-1);
    if (model < 0)
        return;
    const std::vector<int>& modeCounts = *context.modeCounts;
    // Without a variation block modeCounts is empty, so any model of 0 or above fails.
    if (model >= static_cast<std::int64_t>(modeCounts.size()))
        fail(context.name + ": model " + std::to_string(model) + " does not exist");
    const auto scores = syllable.find("scores");
    // For example, if the model has 3 modes, scores must hold exactly 3 values.
    if (scores == syllable.end() || !scores->is_array()
        || scores->size() != static_cast<std::size_t>(modeCounts[static_cast<std::size_t>(model)]))
        fail(context.name + ": scores must have one value per mode of its model");
    for (const Json& score : *scores)
        (void)detail::toNumber(score);
}

void readSyllable(const Json& syllable, SyllableContext& context, control::SyllableBankBuilder& builder)
{
    Contour contour = readContour(syllable, context.name);
    const std::size_t n = contour.fHz.size();
    const std::int32_t tMs = readOnset(syllable, context, n);
    const control::RuleValues anchors = readAnchors(syllable, context.name, n);
    const Flags flags = readFlags(syllable, context.name);
    std::string label = syllable.value("label", std::string());

    // The syllable reaches the builder before readModel runs. If readModel then fails, the throw
    // leaves readSyllableBank before finish, so no bank is returned.
    builder.addSyllable(tMs, contour.fHz, contour.a, anchors, std::move(label), flags.noteable, flags.hop);
    readModel(syllable, context);
}

void readPhrase(const Json& phrase, std::size_t index, const std::vector<int>& modeCounts,
                control::SyllableBankBuilder& builder)
{
    const std::string name = "phrase " + std::to_string(index);
    if (!phrase.is_object())
        (void)phrase.value("id", 0); // the library's own "cannot use value() with" error

    const auto id = integerField(phrase, "id");
    // Each id must equal the phrase's position: phrase 2 needs id 2.
    if (!id || *id != static_cast<std::int64_t>(index))
        fail(name + ": ids must be 0..n-1 in order");

    const auto syllables = phrase.find("syllables");
    if (syllables == phrase.end() || !syllables->is_array() || syllables->empty())
        fail(name + ": syllables must be a non-empty array");

    const auto startS = phrase.find("start_s");
    // Only start_s's type is checked; the value is dropped.
    if (startS != phrase.end())
        (void)detail::toNumber(*startS);

    builder.beginPhrase();
    // A fresh context per phrase resets previousEnd, so onsets restart at 0 in every phrase.
    SyllableContext context;
    context.modeCounts = &modeCounts;
    for (std::size_t j = 0; j < syllables->size(); ++j)
    {
        context.name = name + " syllable " + std::to_string(j);
        context.indexInPhrase = j;
        readSyllable((*syllables)[j], context, builder);
    }
}

} // namespace

control::SyllableBank parseSyllableBank(std::string_view text)
{
    return readSyllableBank(parseText(text));
}

control::SyllableBank readSyllableBank(const Json& document)
{
    readHeader(document);

    control::SyllableBankBuilder builder;

    const auto centres = document.find("centres_cents");
    if (centres == document.end())
        fail("centres_cents missing");
    builder.setCentres(detail::readRuleValues(*centres, "centres_cents"));

    const auto phrases = document.find("phrases");
    if (phrases == document.end() || !phrases->is_array() || phrases->empty())
        fail("phrases must be a non-empty array");

    std::vector<int> modeCounts;
    const auto variation = document.find("variation");
    // The variation block is read before the phrases because readModel needs the mode counts.
    if (variation != document.end())
        modeCounts = detail::readVariationBlock(*variation);

    for (std::size_t i = 0; i < phrases->size(); ++i)
        readPhrase((*phrases)[i], i, modeCounts, builder);

    // Reached only after every check has passed.
    return builder.finish();
}

} // namespace fenwip::io
