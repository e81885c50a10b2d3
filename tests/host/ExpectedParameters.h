/*
 * Holds a hand-written list of the 79 parameters that the plug-in's own part of a host's parameter
 * list should show, in that list's order, so tests can walk it index by index against a loaded
 * instance. Each entry gives what a host reports for one parameter and the text it shows at the
 * default. The kind decides which numbers count. Real entries use range, default and skew. Integer
 * entries use range and default. Boolean and choice entries use only the default (an item index
 * for choices) together with the choice list.
 */
#pragma once

#include <string>
#include <vector>

namespace orvane::hosttest
{

// Decides how a test turns an entry's default into a normalised value and which texts it checks:
// real is a continuous range with skew, integer a whole-number range, boolean reads as Off/On, and
// choice picks an item from the list.
enum class Kind { real, choice, integer, boolean };

// What a host should see for one of the plug-in's own parameters, written out
// from the parameter table by hand (not taken from the plug-in's sources).
struct ExpectedParameter
{
    // Dotted string id; tests map it to a VST3 parameter id and compare that with the hosted
    // parameter's id, so any spelling difference breaks the match.
    const char* id;
    // Compared exactly with the host's name at a 1024-character limit, so it must match in full,
    // including case and spaces; two entries (body.size and anat.size) share the name "Body size".
    const char* name;
    // Compared exactly with the hosted label; anat.size and anat.pouch use "x" as their unit.
    const char* label;        // the unit; empty for none and for non-float kinds
    // Selects which default formula and which text checks run, so it must agree with the kind the
    // plug-in exposes.
    Kind kind;
    // For choice entries min and max stay 0 and def is the item index: perf.sync_division has def
    // 2 of six items, a normalised default of 2 / 5 = 0.4, shown as "1/16". For booleans def 1
    // means On. Real defaults normalise as ((def - min) / (max - min)) ^ skew.
    double min, max, def;     // float: the range; integer: the range; choice: unused
    // Exponent on the normalised position. A value of 1 is linear, and 0.5 (oec.freq_hz,
    // perf.speed, body.size, test.freq_hz) gives a square-root curve: oec.freq_hz's default 3000
    // in 300..10000 gives (2700 / 9700) ^ 0.5 ≈ 0.528, and halfway along the control lands a
    // quarter into the range.
    double skew;              // float only
    // Floats use 1 decimal at magnitude 100 and up, 2 from 1, else 3: 24000 shows "24000.0", 8
    // shows "8.00", 0.3 shows "0.300", -6 shows "-6.00". Integers show whole numbers, booleans
    // On/Off, and choices the item name.
    const char* defaultText;  // the text hosts show at the default
    // Item names in index order; their count must equal the host's step count, and item k sits at
    // normalised k / (count - 1). Empty for other kinds.
    std::vector<std::string> choices;
};

// Returns the same table on every call. Tests index it in parallel with the instance's parameter
// list, so reordering entries here but not in the plug-in fails the order checks.
inline const std::vector<ExpectedParameter>& expectedParameters()
{
    using K = Kind;
    // Built once on first use as a function-local static, which C++ initialises only once even
    // across threads. engine.seed's top of 2147483647 is kept as a double, where it is exact; as a
    // float it would round up past the int range.
    static const std::vector<ExpectedParameter> table {
        { "resp.pressure",            "Pressure",           "",      K::real, 0, 1, 0, 1, "0.000", {} },
        { "resp.attack_ms",           "Breath attack",      "ms",    K::real, 1, 100, 8, 1, "8.00", {} },
        { "resp.release_ms",          "Breath release",     "ms",    K::real, 1, 200, 15, 1, "15.00", {} },
        { "src.gamma",                "Time scale",         "s^-1",  K::real, 20000, 26000, 24000, 1, "24000.0", {} },
        { "src.L.beta",               "Tension L",          "",      K::real, -0.3, 1.2, 0.3, 1, "0.300", {} },
        { "src.L.alpha_offset",       "Offset L",           "",      K::real, -0.3, 0.3, 0, 1, "0.000", {} },
        { "src.R.beta",               "Tension R",          "",      K::real, -0.3, 1.2, 0.3, 1, "0.300", {} },
        { "src.R.alpha_offset",       "Offset R",           "",      K::real, -0.3, 0.3, 0, 1, "0.000", {} },
        { "src.L.gate",               "Gate L",             "",      K::real, 0, 1, 1, 1, "1.00", {} },
        { "src.R.gate",               "Gate R",             "",      K::real, 0, 1, 0, 1, "0.000", {} },
        { "src.coupling",             "Source coupling",    "",      K::real, 0, 0.2, 0, 1, "0.000", {} },
        { "noise.beta_sigma",         "Tension noise",      "",      K::real, 0, 0.05, 0.005, 1, "0.005", {} },
        { "noise.beta_bandwidth_hz",  "Tension noise BW",   "Hz",    K::real, 50, 2000, 300, 1, "300.0", {} },
        { "noise.aspiration",         "Aspiration",         "",      K::real, 0, 1, 0.02, 1, "0.020", {} },
        { "trachea.length_mm",        "Trachea length",     "mm",    K::real, 10, 120, 33, 1, "33.00", {} },
        { "trachea.reflection",       "Trachea reflection", "",      K::real, -0.95, 0.95, 0.5, 1, "0.500", {} },
        { "trachea.loss",             "Trachea loss",       "",      K::real, 0, 1, 0.3, 1, "0.300", {} },
        { "trachea.input_gain",       "Trachea input",      "",      K::real, 0, 4, 1, 1, "1.00", {} },
        { "oec.freq_hz",              "OEC frequency",      "Hz",    K::real, 300, 10000, 3000, 0.5, "3000.0", {} },
        { "oec.damping",              "OEC damping",        "",      K::real, 0.01, 1, 0.1, 1, "0.100", {} },
        { "beak.gape",                "Beak gape",          "",      K::real, 0, 1, 0.5, 1, "0.500", {} },
        { "beak.damping",             "Beak damping",       "",      K::real, 0.01, 1, 0.3, 1, "0.300", {} },
        { "out.radiation",            "Radiation",          "",      K::real, 0, 1, 1, 1, "1.00", {} },
        { "out.gain_db",              "Output gain",        "dB",    K::real, -48, 12, 0, 1, "0.000", {} },
        { "out.master_db",            "Master",             "dB",    K::real, -48, 6, -6, 1, "-6.00", {} },
        { "perf.range_fold",          "Range fold",         "",      K::real, 0, 1, 1, 1, "1.00", {} },
        { "perf.mode",                "Mode",               "",      K::choice, 0, 0, 0, 1, "perform", { "perform", "physiology" } },
        { "perf.breath",              "Breath",             "",      K::real, 0, 1, 0.7, 1, "0.700", {} },
        { "perf.tone",                "Tone",               "",      K::real, 0, 1, 0.6, 1, "0.600", {} },
        { "perf.physics",             "Physics",            "",      K::real, 0, 1, 0.5, 1, "0.500", {} },
        { "perf.motion",              "Motion",             "",      K::real, 0, 1, 0.3, 1, "0.300", {} },
        { "perf.range",               "Range",              "",      K::real, 0, 2, 1, 1, "1.00", {} },
        { "perf.speed",               "Speed",              "",      K::real, 0.25, 4, 1, 0.5, "1.00", {} },
        { "perf.snap",                "Snap",               "",      K::real, 0, 1, 0, 1, "0.000", {} },
        { "perf.glide_ms",            "Glide",              "ms",    K::real, 0, 500, 30, 1, "30.00", {} },
        { "perf.bend_range_st",       "Bend range",         "st",    K::real, 0, 24, 2, 1, "2.00", {} },
        { "perf.scale",               "Scale",              "",      K::choice, 0, 0, 0, 1, "chromatic",
          { "chromatic", "major", "minor", "pentatonic_major", "pentatonic_minor", "whole_tone" } },
        { "perf.root",                "Root",               "",      K::real, 0, 11, 0, 1, "0.000", {} },
        { "perf.oec_tracking",        "OEC tracking",       "",      K::real, 0, 1, 0.7, 1, "0.700", {} },
        { "perf.gape_tracking",       "Gape tracking",      "",      K::real, 0, 0.5, 0.15, 1, "0.150", {} },
        { "perf.side_switch_cents",   "Side switch",        "cents", K::real, 100, 2400, 700, 1, "700.0", {} },
        { "perf.leash",               "Leash",              "",      K::real, 0, 1, 0, 1, "0.000", {} },
        { "perf.variation",           "Variation",          "",      K::real, 0, 2, 1, 1, "1.00", {} },
        { "perf.density",             "Density",            "",      K::real, 0, 1, 0.65, 1, "0.650", {} },
        { "perf.tempo_sync",          "Tempo sync",         "",      K::real, 0, 1, 0, 1, "0.000", {} },
        { "perf.sync_division",       "Sync division",      "",      K::choice, 0, 0, 2, 1, "1/16",
          { "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T" } },
        { "perf.voice_bank",          "Voice bank",         "",      K::choice, 0, 0, 0, 1, "archetypes", { "archetypes", "learned" } },
        { "perf.polyphony",           "Polyphony",          "",      K::integer, 1, 16, 4, 1, "4", {} },
        { "perf.seed",                "Phrase seed",        "",      K::integer, 0, 9999, 0, 1, "0", {} },
        { "perf.freeze",              "Freeze",             "",      K::real, 0, 1, 0, 1, "0.000", {} },
        { "out.stereo_spread",        "Stereo spread",      "",      K::real, 0, 1, 0.3, 1, "0.300", {} },
        { "body.size",                "Body size",          "",      K::real, 0.25, 4, 1, 0.5, "1.00", {} },
        { "engine.oversampling",      "Oversampling",       "",      K::choice, 0, 0, 0, 1, "auto", { "auto", "1", "2", "4", "8" } },
        { "engine.seed",              "Seed",               "",      K::integer, 0, 2147483647, 1, 1, "1", {} },
        { "test.freq_hz",             "Test frequency",     "Hz",    K::real, 20, 20000, 440, 0.5, "440.0", {} },
        { "test.gain_db",             "Test gain",          "dB",    K::real, -96, 0, -12, 1, "-12.00", {} },
        { "test.waveform",            "Test waveform",      "",      K::choice, 0, 0, 0, 1, "sine", { "sine", "saw", "noise" } },
        { "voice.type",               "Voice",              "",      K::choice, 0, 0, 0, 1, "Whistle",
          { "Whistle", "Anatomical (experimental)" } },
        { "voice.harmonics",          "Bird harmonics",     "",      K::boolean, 0, 1, 1, 1, "On", {} },
        { "perf.note_rule",           "Note rule",          "",      K::choice, 0, 0, 0, 1, "Loud part",
          { "Loud part", "Steady parts", "Landing", "Average" } },
        { "perf.mapping",             "Mapping",            "",      K::choice, 0, 0, 0, 1, "Own height",
          { "Own height", "Follow the keyboard" } },
        { "perf.first_on_note",       "First on note",      "",      K::boolean, 0, 1, 1, 1, "On", {} },
        { "perf.order",               "Order",              "",      K::choice, 0, 0, 0, 1, "Random start",
          { "Random start", "Phrase start", "Shuffled" } },
        { "perf.pause_s",             "Phrase pause",       "s",     K::real, 0.1, 2, 0.5, 1, "0.500", {} },
        { "perf.size_st",             "Size",               "st",    K::real, -12, 12, 0, 1, "0.000", {} },
        { "out.room",                 "Room",               "",      K::boolean, 0, 1, 1, 1, "On", {} },
        { "perf.natural_variation",   "Natural variation",  "",      K::real, 0, 1, 1, 1, "1.00", {} },
        { "anat.on",                  "Anatomy on",         "",      K::boolean, 0, 1, 1, 1, "On", {} },
        { "anat.size",                "Body size",          "x",     K::real, 0.5, 2, 1, 1, "1.00", {} },
        { "anat.trachea_mm",          "Windpipe",           "mm",    K::real, 14, 80, 33, 1, "33.00", {} },
        { "anat.pouch",               "Throat pouch",       "x",     K::real, 0.3, 3.2, 1, 1, "1.00", {} },
        { "anat.beak_mm",             "Beak length",        "mm",    K::real, 3.5, 18, 8, 1, "8.00", {} },
        { "anat.gape",                "Beak opening",       "",      K::real, 0.05, 0.95, 0.5, 1, "0.500", {} },
        { "anat.lips",                "Orvane lips",        "",      K::real, -1, 1, 0, 1, "0.000", {} },
        { "anat.tuning",              "Throat follows note", "",     K::real, 0, 1, 1, 1, "1.00", {} },
        { "anat.twin_st",             "Second voice",       "st",    K::real, -12, 12, 0, 1, "0.000", {} },
        { "anat.buzz",                "Rattle",             "",      K::real, 0, 1, 0, 1, "0.000", {} },
        { "anat.tremor",              "Tremor",             "",      K::real, 0, 1, 0, 1, "0.000", {} },
        { "anat.breath",              "Breath leak",        "",      K::real, 0, 1, 0, 1, "0.000", {} },
    };
    return table;
}

} // namespace orvane::hosttest
