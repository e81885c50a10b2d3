/*
 * Wraps the two construction steps that can throw, bank parsing and preset creation, and turns any
 * standard exception into a log line and an empty result.
 */
#include "ConstructionSteps.h"

#include "Presets.h"

#include "io/SyllableBankReader.h"

#include <juce_core/juce_core.h>

namespace orvane::construction
{
fenwip::control::SyllableBank loadMergedBank(std::string_view first, std::string_view second)
{
    try
    {
        const auto a = fenwip::io::parseSyllableBank(first);
        const auto b = fenwip::io::parseSyllableBank(second);
        return fenwip::control::mergeSyllableBanks(a, b);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog("Orvane: the syllable banks did not load: " + juce::String::fromUTF8(e.what()));
    }
    // Both parses and the merge happen inside the try, so a failure in any of them returns an
    // empty bank rather than a partial one.
    return {};
}

std::unique_ptr<PresetManager> createPresetManagerLogged(const std::function<std::unique_ptr<PresetManager>()>& make)
{
    try
    {
        return make();
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog("Orvane: the factory presets did not load: " + juce::String::fromUTF8(e.what()));
    }
    return nullptr;
}
} // namespace orvane::construction
