/*
 * Converts nlohmann JSON values into the integer, double and float forms the bank reader checks.
 * Out-of-range values saturate, or widen to an infinity, instead of hitting an undefined narrowing
 * conversion. Failures are raised as SyllableBankError. readRuleValues fills a RuleValues in
 * kRules order and refuses the object at the first entry that is missing, not a number or not
 * finite.
 */
#include "io/BankJson.h"

#include "io/SyllableBankReader.h"

#include <cmath>
#include <limits>

namespace fenwip::io::detail {

void fail(const std::string& message)
{
    throw SyllableBankError("syllable bank: " + message);
}

namespace {

std::int64_t saturatingTruncate(double value)
{
    // 2^63 is exact in double; anything at or past it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // NaN maps to 0 instead of an undefined cast.
    if (std::isnan(value))
        return 0;
    // For example, 1e19 becomes INT64_MAX.
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    // The comparison is strict because -2^63 itself fits in int64 and casts exactly.
    if (value < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

} // namespace

std::int64_t toInteger(const Json& value)
{
    switch (value.type())
    {
    case Json::value_t::number_integer:
        // Signed values are returned as stored, with no conversion.
        return value.get_ref<const Json::number_integer_t&>();
    case Json::value_t::number_unsigned:
    {
        const auto u = value.get_ref<const Json::number_unsigned_t&>();
        constexpr auto top = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        // Values above INT64_MAX, up to 2^64 - 1, saturate instead of wrapping negative.
        return u > top ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float:
        return saturatingTruncate(value.get_ref<const Json::number_float_t&>());
    case Json::value_t::boolean:
        return value.get_ref<const Json::boolean_t&>() ? 1 : 0;
    default:
        // Not convertible: let the library raise its own type error.
        return value.get<int>();
    }
}

double toNumber(const Json& value)
{
    return value.get<double>();
}

float toFloat(const Json& value)
{
    // Booleans map to exactly 1 or 0.
    if (value.is_boolean())
        return value.get_ref<const Json::boolean_t&>() ? 1.0f : 0.0f;
    const double wide = value.get<double>();
    constexpr double largest = static_cast<double>(std::numeric_limits<float>::max());
    // A finite double past FLT_MAX, such as 1e40, becomes +inf. Values that are already infinite,
    // and NaN, go through the cast unchanged.
    if (std::isfinite(wide) && std::fabs(wide) > largest)
    {
        constexpr float inf = std::numeric_limits<float>::infinity();
        return wide > 0.0 ? inf : -inf;
    }
    return static_cast<float>(wide);
}

std::optional<std::int64_t> integerField(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    return toInteger(*found);
}

bool isFiniteNumber(const Json& value)
{
    // get runs only after is_number has passed, so a non-number yields false instead of throwing.
    return value.is_number() && std::isfinite(value.get<double>());
}

control::RuleValues readRuleValues(const Json& value, const std::string& name)
{
    if (!value.is_object())
        fail(name + " must be an object");
    control::RuleValues result{};
    for (int r = 0; r < control::kRuleCount; ++r)
    {
        const std::string key = control::kRules[static_cast<std::size_t>(r)];
        const auto found = value.find(key);
        // A key that is absent or holds a non-number fails. Keys outside kRules are ignored.
        if (found == value.end() || !found->is_number())
            fail(name + "." + key + " missing or not a number");
        const double v = found->get<double>();
        if (!std::isfinite(v))
            fail(name + "." + key + " is not finite");
        // The index follows kRules order, so the array lines up with the rule list whatever the
        // key order in the JSON object.
        result[static_cast<std::size_t>(r)] = v;
    }
    return result;
}

} // namespace fenwip::io::detail
