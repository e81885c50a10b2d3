/*
 * Holds a catalogue of eleven gesture archetypes, each a name plus parameters that have a default
 * and a clamp range. It turns a name and a bag of supplied values into a GestureInstance.
 * generateArchetype finds the archetype by name, resolveAll merges the bag over the defaults into
 * ArchetypeValues, and fillArchetypeCurves draws the curves. peakNormAmp then shifts the amplitude
 * so its loudest point is 0 dB. Parameter names are compared as C strings throughout.
 */
#include "control/Archetypes.h"

#include "control/ArchetypeCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace fenwip::control {

namespace {

// Each entry is a name, a default, and the minimum and maximum a supplied value is clamped into.
const ParamSpec kWhistleParams[3] = {
    {"dur", 250.0, 80.0, 800.0}, {"arch", 60.0, -300.0, 300.0}, {"tone", 0.9, 0.0, 1.0}};
const ParamSpec kUpsweepParams[4] = {{"dur", 120.0, 30.0, 400.0},
                                     {"depth", 900.0, 100.0, 2400.0},
                                     {"curvature", 2.0, -6.0, 6.0},
                                     {"anchor_at", 1.0, 0.0, 1.0}};
const ParamSpec kDownsweepParams[4] = {{"dur", 120.0, 30.0, 400.0},
                                       {"depth", 900.0, 100.0, 2400.0},
                                       {"curvature", 2.0, -6.0, 6.0},
                                       {"anchor_at", 0.0, 0.0, 1.0}};
const ParamSpec kArchParams[4] = {{"dur", 180.0, 80.0, 800.0},
                                  {"depth", 500.0, -1200.0, 1200.0},
                                  {"sharpness", 1.5, 0.5, 4.0},
                                  {"tone", 0.8, 0.0, 1.0}};
// element_depth is the trill's pitch excursion, and rate counts repeats per second.
const ParamSpec kTrillParams[5] = {{"dur", 400.0, 100.0, 2000.0},
                                   {"rate", 22.0, 6.0, 40.0},
                                   {"element_depth", 400.0, 50.0, 1500.0},
                                   {"duty", 0.7, 0.2, 1.0},
                                   {"tone", 0.7, 0.0, 1.0}};
const ParamSpec kBuzzParams[3] = {
    {"dur", 200.0, 50.0, 800.0}, {"wobble", 30.0, 0.0, 200.0}, {"tone", 0.12, 0.0, 0.3}};
// droop is the stack's excursion, and oec_ratio goes to the element's first extra.
const ParamSpec kStackParams[4] = {{"dur", 150.0, 60.0, 400.0},
                                   {"droop", -30.0, -200.0, 50.0},
                                   {"tone", 0.28, 0.0, 0.5},
                                   {"oec_ratio", 5.0, 2.0, 10.0}};
const ParamSpec kChipParams[4] = {{"dur", 20.0, 8.0, 40.0},
                                  {"depth", 700.0, 100.0, 2000.0},
                                  {"sharpness", 2.0, 0.5, 6.0},
                                  {"tone", 0.6, 0.0, 1.0}};
const ParamSpec kTwoVoiceParams[3] = {{"dur", 200.0, 80.0, 800.0},
                                      {"interval", 380.0, -1200.0, 1200.0},
                                      {"tone", 0.5, 0.0, 1.0}};
const ParamSpec kSwitchSweepParams[4] = {{"dur", 150.0, 60.0, 400.0},
                                         {"depth", 2000.0, 400.0, 2400.0},
                                         {"crossover", 0.5, 0.1, 0.9},
                                         {"tone", 0.8, 0.0, 1.0}};
const ParamSpec kIntroParams[3] = {
    {"dur", 60.0, 30.0, 120.0}, {"depth", 300.0, 50.0, 800.0}, {"tone", 0.35, 0.0, 1.0}};

} // namespace

// The array index is the archetype number that fillArchetypeCurves switches on, and each count
// must equal the size of its parameter array.
const ArchetypeSpec kArchetypes[kArchetypeCount] = {
    {"whistle", kWhistleParams, 3},     {"upsweep", kUpsweepParams, 4},
    {"downsweep", kDownsweepParams, 4}, {"arch", kArchParams, 4},
    {"trill", kTrillParams, 5},         {"buzz", kBuzzParams, 3},
    {"stack", kStackParams, 4},         {"chip", kChipParams, 4},
    {"two_voice", kTwoVoiceParams, 3},  {"switch_sweep", kSwitchSweepParams, 4},
    {"intro", kIntroParams, 3},
};

namespace {

// The sweeps read a tone they do not list.
constexpr ParamSpec kSweepTone = {"tone", 0.8, 0.0, 1.0};

// Equal pointers, including two nulls, match without a string compare; a single null never
// matches.
bool sameName(const char* a, const char* b) noexcept
{
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

// Linear scan in which the first parameter with the name wins.
const ParamSpec* findSpec(const ArchetypeSpec& archetype, const char* name) noexcept
{
    for (std::int32_t i = 0; i < archetype.paramCount; ++i)
        if (sameName(archetype.params[i].name, name))
            return &archetype.params[i];
    return nullptr;
}

// The bag's value for the parameter (non-finite counts as missing), else its
// default; clamped to the parameter's range.
double resolve(const ArchetypeSpec& archetype, const FixedParamBag& bag, const char* name) noexcept
{
    // A name the archetype does not list falls back to kSweepTone, so the sweeps' "tone" resolves
    // to 0.8 within 0..1 unless supplied.
    const ParamSpec* def = findSpec(archetype, name);
    if (def == nullptr)
        def = &kSweepTone;
    const FixedParamBag::Entry* entry = bag.find(name);
    // A missing or non-finite value takes the default, and any value is then clamped: a whistle
    // dur of 1000 becomes 800.
    const double value = entry != nullptr && std::isfinite(entry->value) ? entry->value : def->defaultValue;
    return std::clamp(value, def->min, def->max);
}

// dur and tone are always resolved. take skips fields the archetype does not list, so those keep
// the ArchetypeValues defaults. If several listed names were excursions the last would win, but
// each archetype here lists exactly one.
ArchetypeValues resolveAll(const ArchetypeSpec& archetype, const FixedParamBag& bag) noexcept
{
    ArchetypeValues v;
    const auto take = [&](const char* name, double& field) {
        if (findSpec(archetype, name) != nullptr)
            field = resolve(archetype, bag, name);
    };
    v.dur = resolve(archetype, bag, "dur");
    v.tone = resolve(archetype, bag, "tone");
    for (std::int32_t i = 0; i < archetype.paramCount; ++i)
        if (isPitchExcursion(archetype.params[i].name))
            v.excursion = resolve(archetype, bag, archetype.params[i].name);
    take("curvature", v.curvature);
    take("sharpness", v.sharpness);
    take("rate", v.rate);
    take("duty", v.duty);
    take("crossover", v.crossover);
    take("oec_ratio", v.oecRatio);
    return v;
}

} // namespace

// Entries are appended without a duplicate check. find returns the first match, so a repeated
// name's later value is never read. Returns false when the name is null or the bag is full.
bool FixedParamBag::add(const char* name, double value) noexcept
{
    if (name == nullptr || count >= kMaxArchetypeParams)
        return false;
    entries[static_cast<std::size_t>(count++)] = {name, value};
    return true;
}

const FixedParamBag::Entry* FixedParamBag::find(const char* name) const noexcept
{
    // Clamping count keeps the scan inside the array even if count was set out of range.
    const std::int32_t n = std::clamp(count, 0, kMaxArchetypeParams);
    for (std::int32_t i = 0; i < n; ++i)
        if (sameName(entries[static_cast<std::size_t>(i)].name, name))
            return &entries[static_cast<std::size_t>(i)];
    return nullptr;
}

// The six names read as a pitch excursion in cents.
bool isPitchExcursion(const char* name) noexcept
{
    for (const char* excursion : {"arch", "depth", "element_depth", "wobble", "droop", "interval"})
        if (sameName(name, excursion))
            return true;
    return false;
}

// Exact, case-sensitive match against the catalogue, or -1 if none matches.
std::int32_t findArchetype(std::string_view name) noexcept
{
    for (std::int32_t i = 0; i < kArchetypeCount; ++i)
        if (name == kArchetypes[i].name)
            return i;
    return -1;
}

// A raised-cosine fade in dB: -60 at the edge, -30 halfway through the ramp and 0 in the middle.
// With rise 0.1, t = 0.05 gives -30. When rise and fall overlap, the rise branch is tested first.
double fadeDb(double t, double rise, double fall) noexcept
{
    constexpr double kPi = 3.141592653589793;
    const double c = std::clamp(t, 0.0, 1.0);
    if (c < rise)
        return -60.0 + 30.0 * (1.0 - std::cos(kPi * std::clamp(c / rise, 0.0, 1.0)));
    if (c > 1.0 - fall)
        return -60.0 + 30.0 * (1.0 - std::cos(kPi * std::clamp((1.0 - c) / fall, 0.0, 1.0)));
    return 0.0;
}

// Subtracting the maximum puts the peak at 0 dB and keeps every other point's distance from it. A
// curve already peaking at 0, or with a non-finite peak, is left alone.
void peakNormAmp(GestureCurves& curves) noexcept
{
    double peak = std::max(curves.amp[0], -1.0e9);
    for (double a : curves.amp)
        peak = std::max(peak, a);
    if (!std::isfinite(peak) || std::fabs(-peak) < 1.0e-15)
        return;
    for (double& a : curves.amp)
        a -= peak;
}

// An unknown name returns the element unchanged from its defaults. Only the buzz uses the seed, so
// every other archetype comes out the same for any seed.
GestureInstance generateArchetype(std::string_view name, const FixedParamBag& params, std::uint64_t seed) noexcept
{
    GestureInstance element;
    const std::int32_t number = findArchetype(name);
    if (number < 0)
        return element;
    const ArchetypeValues values = resolveAll(kArchetypes[number], params);
    element.durationMs = values.dur;
    fillArchetypeCurves(number, values, seed, element);
    peakNormAmp(element.curves);
    return element;
}

} // namespace fenwip::control
