#pragma once

// Small valid bank documents built in memory, for tests to break one field at
// a time.

#include <nlohmann/json.hpp>

#include <string>

namespace bankfixture {

using Json = nlohmann::json;

// A rule-values object whose four values start at base and step by 10 cents.
Json ruleValues(double base);

// A syllable at onset tMs with n contour points around baseHz, labelled label.
Json syllable(int tMs, int n, const std::string& label, double baseHz = 4000.0);

// One variation type of the given number of modes over 3 points.
Json variationType(int modes);

// Two phrases: phrase 0 holds a "swipe" (model 0, two scores) and an "alarm"
// 10 ms after it; phrase 1 holds a "peep" flagged "no_tap" and "hop". The
// variation block has 3 points and two types (2 and 0 modes).
Json validDocument();

} // namespace bankfixture
