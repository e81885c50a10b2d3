#include "SavedState.h"

#include "Presets.h"

#include <cmath>
#include <mutex>

namespace orvane::state
{
bool parsePresetUserFlag(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (!p.isEmpty() && juce::CharacterFunctions::isWhitespace(*p))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    // Any non-zero digit among the leading digits makes the value non-zero;
    // no conversion, so huge numbers cannot overflow.
    for (; !p.isEmpty() && juce::CharacterFunctions::isDigit(*p); ++p)
        if (*p != '0')
            return true;
    return false;
}

std::unique_ptr<juce::XmlElement> makeStateXml(juce::AudioProcessorValueTreeState& tree, PresetManager* presets)
{
    const auto state = tree.copyState();
    if (!state.isValid())
        return nullptr;
    auto xml = state.createXml();
    if (xml == nullptr)
        return nullptr;
    xml->setAttribute("stateVersion", 1);
    if (presets != nullptr)
    {
        const std::lock_guard<std::recursive_mutex> guard(presets->getLock());
        xml->setAttribute("presetName", presets->getCurrentName());
        xml->setAttribute("presetUser", presets->isUserPreset() ? 1 : 0);
    }
    return xml;
}

namespace
{
// A restored "nan" or "inf" must not reach the engines' smoothers.
void resetNonFiniteParameters(juce::AudioProcessorValueTreeState& tree)
{
    for (auto* p : tree.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            if (!std::isfinite(ranged->getValue()))
                ranged->setValueNotifyingHost(ranged->getDefaultValue());
}
} // namespace

void restoreStateXml(const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& tree, PresetManager* presets)
{
    const auto restored = juce::ValueTree::fromXml(xml);
    if (restored.isValid())
    {
        tree.replaceState(restored);
        resetNonFiniteParameters(tree);
    }

    if (presets == nullptr)
        return;
    const std::lock_guard<std::recursive_mutex> guard(presets->getLock());
    if (xml.hasAttribute("presetName"))
        presets->setCurrent(xml.getStringAttribute("presetName"),
                            xml.hasAttribute("presetUser") && parsePresetUserFlag(xml.getStringAttribute("presetUser")));
    else
        presets->setCurrent("Untitled", false);
}
} // namespace orvane::state
