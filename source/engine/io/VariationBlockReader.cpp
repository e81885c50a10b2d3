/*
 * Validates the optional variation block: its header, point count, spread medians, and for each
 * type the mean/sd pairs, the mean curve, the mode curves and the mode spreads. readVariationBlock
 * hands back only one mode count per type. The syllable reader uses that count to require exactly
 * that many scores from each syllable that names the type as its model. Each helper either throws
 * through fail, or lets the library's type error pass for a non-numeric value.
 */
#include "io/BankJson.h"

#include <cmath>
#include <string>

// The variation block is validated only: the bank keeps none of it, but a
// malformed block makes the whole document fail.

namespace fenwip::io::detail {

namespace {

constexpr std::int64_t kMaxPoints = 64;
constexpr std::size_t kMaxModes = 4;
const char* const kTypeStats[] = {"note", "logdur", "peak_db"};

bool isNonNegative(double v)
{
    // NaN and both infinities fail isfinite.
    return std::isfinite(v) && v >= 0.0; // -0.0 >= 0.0 holds
}

void readCurve(const Json& curve, std::size_t points, const std::string& name)
{
    // With points = 8, the curve must be an array of exactly 8 numbers.
    if (!curve.is_array() || curve.size() != points)
        fail(name + " must have variation.points values");
    for (const Json& value : curve)
        if (!std::isfinite(toNumber(value)))
            fail(name + " has a non-finite value");
}

void readSpreadMedian(const Json& variation)
{
    const auto spread = variation.find("spread_median");
    if (spread == variation.end() || !spread->is_object())
        fail("variation.spread_median missing");
    // Each of note, logdur and peak_db is required.
    for (const char* key : kTypeStats)
    {
        const auto found = spread->find(key);
        if (found == spread->end() || !isFiniteNumber(*found))
            fail(std::string("variation.spread_median.") + key + " missing or not a finite number");
    }
}

void readMeanSdPairs(const Json& type, const std::string& name)
{
    for (const char* key : kTypeStats)
    {
        const std::string pairName = name + "." + key;
        const Json* pair = nullptr;
        // A non-object type leaves pair null, so it fails with the bank's message instead of a
        // library error.
        if (type.is_object())
        {
            const auto found = type.find(key);
            if (found != type.end())
                pair = &*found;
        }
        if (pair == nullptr || !pair->is_array() || pair->size() != 2)
            fail(pairName + " must be [mean, sd]");
        const double mean = toNumber((*pair)[0]);
        const double sd = toNumber((*pair)[1]);
        // The mean may be any finite value, while sd must also be 0 or more.
        if (!std::isfinite(mean) || !isNonNegative(sd))
            fail(pairName + " must be finite with sd ≥ 0");
    }
}

int readType(const Json& type, std::size_t points, const std::string& name)
{
    readMeanSdPairs(type, name);

    // readMeanSdPairs has already refused a non-object type, so these finds run on an object.
    const auto mean = type.find("mean");
    const auto modes = type.find("modes");
    const auto modeSd = type.find("mode_sd");
    // modes and mode_sd must pair one to one, with 0 to 4 entries; zero modes is accepted.
    if (mean == type.end() || modes == type.end() || modeSd == type.end() || !modes->is_array()
        || !modeSd->is_array() || modes->size() != modeSd->size() || modes->size() > kMaxModes)
        fail(name + ": mean, modes and mode_sd are required (at most " + std::to_string(kMaxModes)
             + " modes)");

    readCurve(*mean, points, name + ".mean");
    for (std::size_t m = 0; m < modes->size(); ++m)
    {
        // Every mode curve must have the same points count as the mean curve.
        readCurve((*modes)[m], points, name + ".modes");
        const Json& sd = (*modeSd)[m];
        // The is_number test comes first, so get never throws here.
        if (!sd.is_number() || !isNonNegative(sd.get<double>()))
            fail(name + ".mode_sd must be finite and ≥ 0");
    }
    // Cannot exceed kMaxModes, so the int conversion is exact.
    return static_cast<int>(modes->size());
}

} // namespace

std::vector<int> readVariationBlock(const Json& variation)
{
    if (!variation.is_object() || variation.value("format", std::string()) != "fenwip.variation_model"
        || integerField(variation, "version").value_or(0) != 1)
        fail("variation must be a fenwip.variation_model v1 object");

    const auto points = integerField(variation, "points");
    // An absent or non-integer-valued points fails. A fractional value such as 8.7 truncates to 8
    // first.
    if (!points || *points < 2 || *points > kMaxPoints)
        fail("variation.points must be 2.." + std::to_string(kMaxPoints));

    readSpreadMedian(variation);

    const auto types = variation.find("types");
    // An empty types array is accepted and leaves no valid model numbers.
    if (types == variation.end() || !types->is_array())
        fail("variation.types must be an array");

    std::vector<int> modeCounts;
    modeCounts.reserve(types->size());
    for (std::size_t t = 0; t < types->size(); ++t)
    {
        const std::string name = "variation.types[" + std::to_string(t) + "]";
        // Position t becomes the model number that syllables refer to.
        modeCounts.push_back(readType((*types)[t], static_cast<std::size_t>(*points), name));
    }
    return modeCounts;
}

} // namespace fenwip::io::detail
