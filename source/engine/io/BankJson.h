#pragma once

// Value readers shared by the parts of the bank reader. Internal to io.

#include "control/SyllableBank.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fenwip::io::detail {

using Json = nlohmann::json;

// Throws SyllableBankError with "syllable bank: " in front of the message.
[[noreturn]] void fail(const std::string& message);

// A JSON number (fraction truncated toward zero) or a boolean (0 or 1).
// Values beyond the 64-bit range saturate, so no huge value can wrap into a
// small valid one; callers compare against their field's own limits.
// Any other type raises the library's type error.
std::int64_t toInteger(const Json& value);

// A JSON number as double; anything else raises the library's type error.
double toNumber(const Json& value);

// A JSON number (or boolean) as float. A value beyond the float range becomes
// an infinity of its sign rather than an undefined conversion.
float toFloat(const Json& value);

// The integer under key, or nothing when the key is absent.
std::optional<std::int64_t> integerField(const Json& object, const char* key);

// True when value is a JSON number with a finite value.
bool isFiniteNumber(const Json& value);

// The four rule values (kRules order) of a rule-values object named name.
control::RuleValues readRuleValues(const Json& value, const std::string& name);

// Validates the "variation" block; returns the mode count of each type.
std::vector<int> readVariationBlock(const Json& variation);

} // namespace fenwip::io::detail
