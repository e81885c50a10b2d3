/*
 * Builds the two synthetic syllable bank documents from their recipes, checks them by parsing them
 * back, and writes a JSON manifest of their statistics. For each recipe, seeded draws are laid
 * out, rendered and fitted to the exact centres, taking the other recipe's centres and the merged
 * centres into account. The first draw that fits is written. Both parsed banks must match every
 * figure of their recipe, and their merge must give the merged centres and an alarm gap median of
 * 60. The manifest joins figures from the parsed banks with counts read straight from the document
 * JSON.
 */
#include "bankgen/BankGenerator.h"

#include "bankgen/CentreFit.h"
#include "bankgen/Contour.h"
#include "bankgen/DocumentWriter.h"
#include "bankgen/SongLayout.h"
#include "bankgen/VariationModel.h"

#include "io/SyllableBankReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace bankgen {

namespace {

using Json = nlohmann::ordered_json;

// The number of draws tried before generation fails.
constexpr int kMaxDraws = 32;

// Draws songs until one can be fitted to the exact centres; the sequence of
// draws depends on the seed alone, so the result does too.
std::string generateDocument(const BankRecipe& recipe, const BankRecipe& other, std::uint64_t seed)
{
    // The parity check comes before any draw, so an odd count fails at once.
    if (recipe.syllables % 2 != 0)
        throw std::runtime_error(recipe.name + ": the centre fit needs an even syllable count");
    const double centreCents = recipe.centres[control::kRuleAverage];
    std::string lastFailure;
    for (int draw = 0; draw < kMaxDraws; ++draw)
    {
        // Each draw's generator is seeded from the recipe's seed plus the draw index, so draw 3
        // always gets the same stream.
        fenwip::dsp::Rng rng(fenwip::dsp::mix64(recipe.seed + static_cast<std::uint64_t>(draw)));
        SongDraft song = layOutSong(recipe, rng);
        renderSong(recipe, centreCents, song);
        try
        {
            // A CentreFitError moves on to the next draw and keeps its message. Any other
            // exception leaves generateDocument.
            fitCentres(recipe, other.centres, mergedCentres(), centreCents, song);
        }
        catch (const CentreFitError& e)
        {
            lastFailure = e.what();
            continue;
        }
        const VariationFit variation = fitVariation(recipe, song);
        // The draw index is passed to the writer along with the seed.
        return writeBankDocument(recipe, seed, draw, song, variation);
    }
    // Only the last draw's failure is reported.
    throw std::runtime_error("no draw fits: " + lastFailure);
}

struct Figures
{
    int phrases = 0;
    int syllables = 0;
    int points = 0;
    int shortest = 0;
    int longest = 0;
    int alarms = 0;
    int noteable = 0;
    int hops = 0;
    int swipes = 0;
    int gaps = 0;
    double gapMedian = 0.0;
    control::RuleValues centres{};
    double shortestPhraseS = 0.0;
    double longestPhraseS = 0.0;
};

Figures figuresOf(const control::SyllableBank& bank)
{
    Figures f;
    f.phrases = static_cast<int>(bank.phrases.size());
    f.syllables = static_cast<int>(bank.syllables.size());
    f.points = static_cast<int>(bank.logFreqPool.size());
    // An empty bank reports 0 for both shortest and longest.
    f.shortest = bank.syllables.empty() ? 0 : bank.syllables.front().length;
    f.longest = f.shortest;
    for (const auto& s : bank.syllables)
    {
        f.shortest = std::min(f.shortest, s.length);
        f.longest = std::max(f.longest, s.length);
        f.hops += s.hop ? 1 : 0;
        f.swipes += s.isSwipe ? 1 : 0;
    }
    f.alarms = static_cast<int>(bank.alarmIndices.size());
    f.noteable = static_cast<int>(bank.noteableIndices.size());
    f.gaps = static_cast<int>(bank.alarmGaps.size());
    f.gapMedian = bank.alarmGapMedian;
    f.centres = bank.centres;
    // Starts high so the first phrase lowers it; a bank with no phrases keeps 1e9.
    f.shortestPhraseS = 1e9;
    for (const auto& p : bank.phrases)
    {
        // A phrase's length in seconds is its last syllable's tMs plus its length, divided by
        // 1000.
        const auto& last = bank.syllables[static_cast<std::size_t>(p.first + p.count - 1)];
        const double seconds = (last.tMs + last.length) / 1000.0;
        f.shortestPhraseS = std::min(f.shortestPhraseS, seconds);
        f.longestPhraseS = std::max(f.longestPhraseS, seconds);
    }
    return f;
}

// For each rule, the median of that anchor over every syllable of the bank.
control::RuleValues ownMedians(const control::SyllableBank& bank)
{
    control::RuleValues out{};
    for (int r = 0; r < control::kRuleCount; ++r)
    {
        std::vector<double> values;
        for (const auto& s : bank.syllables)
            values.push_back(s.anchors[static_cast<std::size_t>(r)]);
        out[static_cast<std::size_t>(r)] = control::medianOf(values);
    }
    return out;
}

void expect(bool holds, const std::string& what)
{
    if (!holds)
        throw std::runtime_error("generated bank does not match: " + what);
}

// Each figure must equal the recipe exactly, including the double-valued gap median and centres.
void checkBank(const BankRecipe& r, const control::SyllableBank& bank)
{
    const Figures f = figuresOf(bank);
    const std::string n = r.name + " ";
    expect(f.phrases == r.phrases, n + "phrases");
    expect(f.syllables == r.syllables, n + "syllables");
    expect(f.points == r.contourPoints, n + "contour points");
    expect(f.shortest == r.shortestContour && f.longest == r.longestContour, n + "contour lengths");
    // The bank must hold one alarm gap per alarm.
    expect(f.alarms == r.alarms && f.gaps == r.alarms, n + "alarms and their gaps");
    // Every syllable that is not an alarm must be noteable.
    expect(f.noteable == r.syllables - r.alarms, n + "noteable");
    expect(f.hops == r.hops, n + "hops");
    expect(f.swipes == r.swipes, n + "swipes");
    expect(f.gapMedian == r.alarmGapMedian, n + "alarm gap median");
    expect(f.centres == r.centres, n + "centres as written");
    // The centres the document states must also be the medians of the anchors, so the two cannot
    // drift apart.
    expect(ownMedians(bank) == r.centres, n + "centres as the medians of the anchors");
}

Json figuresJson(const Figures& f)
{
    Json out;
    out["phrases"] = f.phrases;
    out["syllables"] = f.syllables;
    out["contour_points"] = f.points;
    out["shortest_contour"] = f.shortest;
    out["longest_contour"] = f.longest;
    out["alarms"] = f.alarms;
    out["noteable"] = f.noteable;
    out["hops"] = f.hops;
    out["swipes"] = f.swipes;
    out["alarm_gaps"] = f.gaps;
    out["alarm_gap_median"] = f.gapMedian;
    Json centres;
    for (int r = 0; r < control::kRuleCount; ++r)
        centres[control::kRules[static_cast<std::size_t>(r)]] = f.centres[static_cast<std::size_t>(r)];
    out["centres_cents"] = centres;
    out["phrase_seconds"] = {f.shortestPhraseS, f.longestPhraseS};
    return out;
}

// What the reader does not keep: the variation block and the flags.
Json documentExtras(const std::string& text)
{
    // at() throws on a missing key, so a document without these blocks stops generation.
    const auto document = nlohmann::json::parse(text);
    Json out;
    const auto& variation = document.at("variation");
    out["variation_types"] = variation.at("types").size();
    // The mode count is read from the first variation type only.
    out["modes_per_type"] = variation.at("types").at(0).at("modes").size();
    out["variation_points"] = variation.at("points");
    int withModel = 0;
    int withType = 0;
    std::map<std::string, int> flags;
    for (const auto& phrase : document.at("phrases"))
        for (const auto& s : phrase.at("syllables"))
        {
            withType += s.contains("type") ? 1 : 0;
            // A syllable counts as having a model only when its model is non-negative; a missing
            // model defaults to -1.
            withModel += s.value("model", -1) >= 0 ? 1 : 0;
            for (const auto& flag : s.value("flags", nlohmann::json::array()))
                ++flags[flag.get<std::string>()];
        }
    out["syllables_with_type"] = withType;
    out["syllables_with_model"] = withModel;
    out["flags"] = flags;
    // The document's size in bytes.
    out["bytes"] = text.size();
    return out;
}

} // namespace

GeneratedSet generateBanks(std::uint64_t seed)
{
    const BankRecipe first = recipeHf22938(seed);
    const BankRecipe second = recipeHf22937(seed);
    GeneratedSet set;
    // Each bank is generated with the other's recipe as its partner in the centre fit.
    set.banks.push_back({first, generateDocument(first, second, seed)});
    set.banks.push_back({second, generateDocument(second, first, seed)});

    const control::SyllableBank a = fenwip::io::parseSyllableBank(set.banks[0].text);
    const control::SyllableBank b = fenwip::io::parseSyllableBank(set.banks[1].text);
    checkBank(first, a);
    checkBank(second, b);
    const control::SyllableBank merged = control::mergeSyllableBanks(a, b);
    expect(merged.centres == mergedCentres(), "merged centres");
    expect(merged.alarmGapMedian == 60.0, "merged alarm gap median");

    Json manifest;
    manifest["description"] = "Statistics of the synthetic syllable banks, written by the bankgen tool "
                              "together with the banks; not recordings.";
    // Keys stay in insertion order, because the manifest is an ordered JSON object.
    manifest["generator"] = {{"tool", "bankgen"}, {"seed", seed}};
    Json banks = Json::array();
    for (std::size_t i = 0; i < set.banks.size(); ++i)
    {
        Json entry;
        entry["name"] = set.banks[i].recipe.name;
        entry["file"] = set.banks[i].recipe.fileName;
        // The figures come from the parsed bank, a for index 0 and b for index 1, not from the
        // recipe.
        entry.update(figuresJson(figuresOf(i == 0 ? a : b)));
        entry.update(documentExtras(set.banks[i].text));
        banks.push_back(entry);
    }
    manifest["banks"] = banks;
    Json mergedEntry;
    mergedEntry["name"] = first.name + "+" + second.name;
    mergedEntry.update(figuresJson(figuresOf(merged)));
    manifest["merged"] = mergedEntry;
    // The manifest is written with two-space indentation and ends with a newline.
    set.manifest = manifest.dump(2) + "\n";
    return set;
}

} // namespace bankgen
