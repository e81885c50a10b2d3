/*
 * Builds small bank documents as nlohmann JSON in memory, so tests can break one field at a time.
 * validDocument joins syllable, ruleValues and variationType into a two-phrase syllable bank with
 * a variation model block.
 */
#include "engine/bank/BankFixture.h"

namespace bankfixture {

// The four anchor fields take base, base + 10, base + 20 and base + 30.
Json ruleValues(double base)
{
    return Json{{"rule", base}, {"steady", base + 10.0}, {"landing", base + 20.0}, {"average", base + 30.0}};
}

// Contour points rise by 100 Hz each from baseHz; every syllable's anchors are the rule values
// starting at 9000.
Json syllable(int tMs, int n, const std::string& label, double baseHz)
{
    Json f = Json::array();
    Json a = Json::array();
    for (int k = 0; k < n; ++k)
    {
        f.push_back(baseHz + 100.0 * k);
        // Amplitude is 0 at the first and last points and 0.5 between them. With n = 1 the single
        // point is 0.
        a.push_back(k == 0 || k == n - 1 ? 0.0 : 0.5);
    }
    return Json{{"t_ms", tMs}, {"f_hz", f}, {"a", a}, {"anchors", ruleValues(9000.0)}, {"label", label}};
}

// Every mode is the same three-value vector with a spread of 0.5, so only the mode count differs
// between types.
Json variationType(int modes)
{
    Json type = {{"note", {8000.0, 50.0}}, {"logdur", {-2.0, 0.3}}, {"peak_db", {-10.0, 3.0}},
                 {"mean", {0.0, 1.0, 0.0}}, {"modes", Json::array()}, {"mode_sd", Json::array()}};
    for (int m = 0; m < modes; ++m)
    {
        type["modes"].push_back({1.0, 0.0, -1.0});
        type["mode_sd"].push_back(0.5);
    }
    return type;
}

Json validDocument()
{
    // Four points from onset 0, so the swipe's contour ends at 4 ms.
    Json swipe = syllable(0, 4, "swipe", 5000.0);
    swipe["type"] = 0;
    swipe["model"] = 0;
    swipe["scores"] = {0.1, -0.2};
    // An onset of 14 puts the alarm 10 ms after the swipe's four points end.
    Json alarm = syllable(14, 3, "alarm", 3000.0);
    alarm["type"] = 1;
    Json peep = syllable(0, 5, "peep", 6000.0);
    peep["flags"] = {"no_tap", "hop", "ear"};

    // The first type has two modes and the second none; both have three-value means, matching the
    // declared 3 points.
    Json variation = {{"format", "fenwip.variation_model"},
                      {"version", 1},
                      {"points", 3},
                      {"spread_median", {{"note", 40.0}, {"logdur", 0.1}, {"peak_db", 2.0}}},
                      {"types", {variationType(2), variationType(0)}}};

    return Json{{"format", "fenwip.syllable_bank"},
                {"version", 1},
                {"contour_rate_hz", 1000},
                {"name", "fixture"},
                {"species", "house finch"},
                {"centres_cents", ruleValues(10500.0)},
                {"variation", variation},
                {"phrases",
                 {{{"id", 0}, {"start_s", 0.5}, {"syllables", {swipe, alarm}}},
                  {{"id", 1}, {"syllables", {peep}}}}}};
}

} // namespace bankfixture
