#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace fenwip::control {

// The eleven curve archetypes a song element is built from. The row number
// is the archetype's number everywhere in the gesture engine.
enum ArchetypeNumber : std::int32_t
{
    kWhistleArchetype = 0,
    kUpsweepArchetype,
    kDownsweepArchetype,
    kArchArchetype,
    kTrillArchetype,
    kBuzzArchetype,
    kStackArchetype,
    kChipArchetype,
    kTwoVoiceArchetype,
    kSwitchSweepArchetype,
    kIntroArchetype,
};

inline constexpr std::int32_t kArchetypeCount = 11;
inline constexpr std::int32_t kMaxArchetypeParams = 8;
inline constexpr int kCurvePoints = 64;

// One parameter of an archetype.
struct ParamSpec
{
    const char* name;
    double defaultValue;
    double min;
    double max;
};

struct ArchetypeSpec
{
    const char* name;
    const ParamSpec* params;
    std::int32_t paramCount;
};

extern const ArchetypeSpec kArchetypes[kArchetypeCount];

// Up to eight named values handed to generateArchetype. Names are looked up
// by pointer first, then by text; the pointed-to text must outlive the bag.
struct FixedParamBag
{
    struct Entry
    {
        const char* name = nullptr;
        double value = 0.0;
    };

    std::array<Entry, kMaxArchetypeParams> entries{};
    std::int32_t count = 0;

    // False (and nothing stored) when the bag is full or name is null.
    bool add(const char* name, double value) noexcept;

    // The first entry with this name, or null.
    const Entry* find(const char* name) const noexcept;
};

// Four curves on the grid t_i = i / 63.
struct GestureCurves
{
    std::array<double, kCurvePoints> pitch{}; // deviation in cents
    std::array<double, kCurvePoints> amp{};   // dB
    std::array<double, kCurvePoints> tone{};  // 0..1
    std::array<double, kCurvePoints> side{};  // -1..1
};

// One song element.
struct GestureInstance
{
    static constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();

    double durationMs = 100.0;
    double basePitchCents = 0.0; // 0 from the generator; the engine fills it
    GestureCurves curves{};
    // 0: stack's throat-cavity ratio, 1: never set, 2: two-voice interval.
    std::array<double, 3> extra = {kUnset, kUnset, kUnset};
};

// Whether the named parameter sets an element's pitch excursion in cents
// ("arch", "depth", "element_depth", "wobble", "droop", "interval"); each
// archetype has exactly one.
bool isPitchExcursion(const char* name) noexcept;

// The archetype's row for an exact (case-sensitive) name, or -1.
std::int32_t findArchetype(std::string_view name) noexcept;

// One element's curves for the named archetype with the bag's values (the
// defaults for missing names, each clamped to its range). Only the buzz reads
// the seed. An unknown name gives a 100 ms element with flat zero curves and
// NaN extras. Non-finite bag values count as missing. Pure; audio thread safe.
GestureInstance generateArchetype(std::string_view name, const FixedParamBag& params, std::uint64_t seed) noexcept;

// Shifts the amplitude curve so its loudest point is 0 dB (left alone when
// that point is not finite or already 0).
void peakNormAmp(GestureCurves& curves) noexcept;

// Raised-cosine fade in dB at t: from -60 up to 0 over the first fraction
// rise, back down over the last fraction fall.
double fadeDb(double t, double rise, double fall) noexcept;

} // namespace fenwip::control
