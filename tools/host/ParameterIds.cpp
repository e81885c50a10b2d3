/*
 * Maps the key a user types for a parameter to a hosted parameter and sets that parameter from
 * text. findParameter tries the hashed string id, the numeric VST3 id and then the name, comparing
 * ids through vst3IdOf. setParameterFromText turns the value into a normalised position in one of
 * three ways: directly after '@', by matching choice labels, or by asking the plug-in to parse the
 * text. It refuses text the plug-in would misread without complaint. applyAssignment joins the two
 * steps for one "key=value".
 */
#include "ParameterIds.h"

#include <cmath>

namespace orvane::host
{

juce::uint32 vst3IdForParameterId (const juce::String& parameterId)
{
    // The mask keeps only the low 31 bits, so even a negative hashCode gives a result of at most
    // 0x7fffffff.
    return static_cast<juce::uint32> (parameterId.hashCode()) & 0x7fffffffu;
}

juce::uint32 vst3IdOf (const juce::AudioProcessorParameter& parameter)
{
    // The hosted parameter's string id is read as a decimal number. An empty id, an id with other
    // characters, or a parameter that is not hosted all yield 0xffffffff.
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
    {
        const auto id = hosted->getParameterID();

        if (id.containsOnly ("0123456789") && id.isNotEmpty())
            return static_cast<juce::uint32> (id.getLargeIntValue());
    }

    return 0xffffffffu;
}

// Linear search in parameter order; the first match wins.
static juce::AudioProcessorParameter* findByVst3Id (juce::AudioProcessor& instance, juce::uint32 id)
{
    for (auto* parameter : instance.getParameters())
        if (vst3IdOf (*parameter) == id)
            return parameter;

    return nullptr;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& instance, const juce::String& key)
{
    const auto trimmed = key.trim();

    if (trimmed.isEmpty())
        return nullptr;

    // A key of digits only is never hashed. Any other key is hashed first and falls through to the
    // name search when no id matches.
    const bool numeric = trimmed.containsOnly ("0123456789");

    if (! numeric)
        if (auto* parameter = findByVst3Id (instance, vst3IdForParameterId (trimmed)))
            return parameter;

    // More than ten digits cannot be a 32-bit id, so such keys go only to the name search.
    if (numeric && trimmed.length() <= 10)
        if (auto* parameter = findByVst3Id (instance, static_cast<juce::uint32> (trimmed.getLargeIntValue())))
            return parameter;

    // Names are compared exactly, case included, against the trimmed key.
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (1024) == trimmed)
            return parameter;

    return nullptr;
}

namespace
{
// Choice parameters with more steps than this skip label matching and go to the plug-in's own
// parser.
constexpr int kMostChoicesListed = 64;

// True for text such as "0.25" or "-3"; "e" or "-" alone fail because no digit is present.
bool looksNumeric (const juce::String& text)
{
    return text.containsOnly ("0123456789.eE+-") && text.containsAnyOf ("0123456789");
}
} // namespace

bool setParameterFromText (juce::AudioProcessorParameter& parameter, const juce::String& value,
                           juce::String& error)
{
    const auto text = value.trim();

    if (text.startsWithChar ('@'))
    {
        const auto digits = text.substring (1).trim();
        const auto normalised = digits.getDoubleValue();

        // "@0.25" sets 0.25, while "@", "@x" and "@1.5" are refused. looksNumeric is needed
        // because getDoubleValue reads "x" as 0.
        if (! looksNumeric (digits) || ! std::isfinite (normalised) || normalised < 0.0 || normalised > 1.0)
        {
            error = "a normalised value must be a number from 0 to 1: " + text;
            return false;
        }

        parameter.setValueNotifyingHost (static_cast<float> (normalised));
        return true;
    }

    if (text.isEmpty())
    {
        error = "empty value for " + parameter.getName (1024);
        return false;
    }

    // A choice or switch parses any unknown text as its first entry: match
    // the entries here (ignoring case) and name them when none fits.
    if (! looksNumeric (text) && parameter.isDiscrete() && parameter.getNumSteps() <= kMostChoicesListed)
    {
        const int steps = parameter.getNumSteps();
        juce::StringArray entries;

        for (int k = 0; k < steps; ++k)
        {
            // Step k sits at k / (steps - 1), so 3 steps give positions 0, 0.5 and 1. jmax keeps a
            // one-step parameter at position 0 instead of dividing by zero.
            const auto position = static_cast<float> (k) / static_cast<float> (juce::jmax (1, steps - 1));
            const auto entry = parameter.getText (position, 1024);

            if (entry.equalsIgnoreCase (text))
            {
                parameter.setValueNotifyingHost (position);
                return true;
            }

            // A label shown at several positions is listed only once in the error.
            entries.addIfNotAlreadyThere (entry);
        }

        error = "\"" + text + "\" is not one of " + entries.joinIntoString (", ") + " for " + parameter.getName (1024);
        return false;
    }

    // A continuous parameter reads any text that is not a number as 0 ("On"
    // would quietly mean off): refuse it.
    if (! parameter.isDiscrete() && ! text.substring (0, 1).containsAnyOf ("0123456789+-."))
    {
        error = "\"" + text + "\" is not a number for " + parameter.getName (1024);
        return false;
    }

    // Numeric text for any parameter, and non-numeric text for choices too large to list, reach
    // the plug-in's parser.
    const auto normalised = parameter.getValueForText (text);

    if (! std::isfinite (normalised))
    {
        error = "the plug-in did not accept \"" + text + "\" for " + parameter.getName (1024);
        return false;
    }

    // A finite result outside 0..1 is clamped rather than refused.
    parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    return true;
}

bool applyAssignment (juce::AudioProcessor& instance, const juce::String& assignment,
                      juce::String& error)
{
    const int equals = assignment.indexOfChar ('=');

    // Rejects text with no '=' (index -1) and text with an empty key such as "=5" (index 0).
    if (equals <= 0)
    {
        error = "expected id=value, got \"" + assignment + "\"";
        return false;
    }

    // The split is at the first '=', so the value may itself contain '='. The key is trimmed here
    // and the value inside setParameterFromText.
    const auto key = assignment.substring (0, equals).trim();
    auto* parameter = findParameter (instance, key);

    if (parameter == nullptr)
    {
        error = "no parameter \"" + key + "\"";
        return false;
    }

    return setParameterFromText (*parameter, assignment.substring (equals + 1), error);
}

} // namespace orvane::host
