/*
 * Builds a host parameter for every table row. Listed ids become choices, a few become integer or
 * switch parameters, and all others become floats. Each float uses a skewed range from
 * toNormalised and fromNormalised, and its text comes from floatText. Each parameter's version
 * hint comes from the first letter of its table group.
 */
#include "ParameterLayout.h"

#include "SwitchParameter.h"

#include <cmath>

namespace orvane::params
{
int versionHint(std::string_view group)
{
    // Only the group's first letter is read; an empty group and any unlisted letter give 1.
    switch (group.empty() ? ' ' : group.front())
    {
        case 'B': return 2;
        case 'C': return 3;
        case 'D': return 4;
        case 'E': return 5;
        case 'F': return 6;
        case 'G': return 7;
        case 'P': return 9;
        case 'R': return 8;
        default: return 1;
    }
}

float toNormalised(const fenwip::ParamDef& row, float value)
{
    const double v = juce::jlimit(row.min, row.max, (double) value);
    const double span = row.max - row.min;
    // A zero span maps every value to 0 rather than dividing by zero.
    const double linear = span == 0.0 ? 0.0 : juce::jlimit(0.0, 1.0, (v - row.min) / span);
    // With range 0 to 100 and skew 0.5, the value 25 has a linear position of 0.25, which gives
    // 0.5.
    return (float) std::pow(linear, row.skew);
}

float fromNormalised(const fenwip::ParamDef& row, float position)
{
    const double p = juce::jlimit(0.0, 1.0, (double) position);
    // Inverts the skew: position 0.5 with skew 0.5 becomes 0.5^2 = 0.25, which maps back to 25.
    const double exponent = row.skew == 0.0 ? 1.0 : 1.0 / row.skew;
    return (float) (std::pow(p, exponent) * (row.max - row.min) + row.min);
}

juce::String floatText(float value)
{
    const float magnitude = std::fabs(value);
    // 123.456 shows as 123.5, 5.678 as 5.68 and 0.1234 as 0.123.
    const int decimals = magnitude >= 100.0f ? 1 : magnitude >= 1.0f ? 2 : 3;
    return juce::String(value, decimals);
}
} // namespace orvane::params

namespace
{
using namespace orvane::params;

juce::String text(std::string_view s) { return juce::String::fromUTF8(s.data(), (int) s.size()); }

struct ChoiceRule
{
    std::string_view id;
    std::initializer_list<const char*> choices;
    int defaultIndex;
};

// Searched in order by id; a row named here becomes a choice with the listed default index, before
// any other rule is tried.
const ChoiceRule kChoiceRules[] = {
    { "perf.mode", { "perform", "physiology" }, 0 },
    { "voice.type", { "Whistle", "Anatomical (experimental)" }, 0 },
    { "perf.scale", { "chromatic", "major", "minor", "pentatonic_major", "pentatonic_minor", "whole_tone" }, 0 },
    { "perf.order", { "Random start", "Phrase start", "Shuffled" }, 0 },
    { "perf.mapping", { "Own height", "Follow the keyboard" }, 0 },
    { "test.waveform", { "sine", "saw", "noise" }, 0 },
    { "perf.note_rule", { "Loud part", "Steady parts", "Landing", "Average" }, 0 },
    { "perf.voice_bank", { "archetypes", "learned" }, 0 },
    { "perf.sync_division", { "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T" }, 2 },
    { "engine.oversampling", { "auto", "1", "2", "4", "8" }, 0 },
};

// engine.seed reaches 2147483647, which the framework's integer parameter
// cannot hold: its float store rounds the top to 2^31 and the int conversion
// overflows, so the value collapses to 0. This one keeps the plain value as an
// integer in double precision; hosts see the same integer range.
class SeedParameter : public juce::AudioParameterInt
{
public:
    SeedParameter(const juce::ParameterID& pid, const juce::String& parameterName, int minValue, int maxValue, int initialValue)
        : juce::AudioParameterInt(pid, parameterName, minValue, maxValue, initialValue),
          lowest(minValue), highest(maxValue), plain((double) initialValue),
          range((float) minValue, (float) maxValue,
                [](float start, float end, float v) { return juce::jlimit(start, end, v * (end - start) + start); },
                [](float start, float end, float v) { return juce::jlimit(0.0f, 1.0f, (v - start) / (end - start)); },
                [](float start, float end, float v) { return (float) std::nearbyint(juce::jlimit((double) start, (double) end, (double) v)); })
    {
        // A step of 1 keeps host-side snapping on whole numbers.
        range.interval = 1.0f;
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    // Normalised from the double store, so the top value reads as exactly 1 instead of a float
    // rounded past the range.
    float getValue() const override { return (float) normalise(plain.load()); }

    void setValue(float normalised) override
    {
        // Non-finite input is ignored, which keeps the last valid seed.
        if (std::isfinite(normalised))
            plain.store(denormalise(normalised));
    }

    juce::String getText(float normalised, int) const override
    {
        return juce::String((juce::int64) denormalise(normalised));
    }

    float getValueForText(const juce::String& text) const override
    {
        // Text is parsed as a 64-bit integer and clamped to the range before normalising, so
        // out-of-range entries land on the nearest end.
        return (float) normalise(juce::jlimit(lowest, highest, (double) text.trim().getLargeIntValue()));
    }

private:
    // A zero-width range normalises everything to 0.
    double normalise(double plainValue) const { return highest > lowest ? (plainValue - lowest) / (highest - lowest) : 0.0; }

    double denormalise(float normalised) const
    {
        const double n = std::isfinite(normalised) ? juce::jlimit(0.0, 1.0, (double) normalised) : 0.0;
        // Rounds to a whole seed after clamping; non-finite input maps to the lowest value.
        return std::nearbyint(lowest + n * (highest - lowest));
    }

    const double lowest, highest;
    std::atomic<double> plain;
    juce::NormalisableRange<float> range;
};

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const fenwip::ParamDef& row)
{
    const juce::ParameterID pid { text(row.id), versionHint(row.group) };
    const auto name = text(row.name);

    // Choice rules are checked first, so an id listed there never reaches the special cases below.
    for (const auto& rule : kChoiceRules)
        if (rule.id == row.id)
        {
            juce::StringArray choices;
            for (auto* c : rule.choices)
                choices.add(c);
            return std::make_unique<juce::AudioParameterChoice>(pid, name, choices, rule.defaultIndex);
        }

    if (row.id == "perf.seed")
        return std::make_unique<juce::AudioParameterInt>(pid, name, 0, 9999, 0);
    if (row.id == "engine.seed")
        return std::make_unique<SeedParameter>(pid, name, 0, 2147483647, 1);
    if (row.id == "perf.polyphony")
        return std::make_unique<juce::AudioParameterInt>(pid, name, 1, 16, (int) std::lround(row.defaultValue));
    if (row.id == "anat.on" || row.id == "out.room" || row.id == "voice.harmonics" || row.id == "perf.first_on_note")
        return std::make_unique<SwitchParameter>(pid, name, row.defaultValue >= 0.5);

    // The range lambdas keep the row's address, so the row must outlive the parameter.
    const fenwip::ParamDef* def = &row;
    juce::NormalisableRange<float> range(
        (float) row.min, (float) row.max,
        [def](float, float, float position) { return fromNormalised(*def, position); },
        [def](float, float, float value) { return toNormalised(*def, value); });

    // Host text for every float parameter goes through floatText's magnitude-based decimals.
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction([](float value, int) { return floatText(value); });
    if (!row.unit.empty())
        attributes = attributes.withLabel(text(row.unit));
    return std::make_unique<juce::AudioParameterFloat>(pid, name, range, (float) row.defaultValue, attributes);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Parameters are added in table order, one per row.
    for (const auto& row : fenwip::kParamTable)
        layout.add(makeParameter(row));
    return layout;
}
