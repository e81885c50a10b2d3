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
// The framework's number reader keeps a decimal exponent in an int without a
// bound: ten or more exponent digits overflow it (undefined behaviour; in
// practice a wrapped exponent, so "7.5e4294967297" reads as 75). Only a
// damaged state holds such a text. Scans as that reader does, and a little
// further (past a second point), so no such text slips through.
bool hasOverlongExponent(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '+' || *p == '-')
        ++p;
    while (p.isDigit() || *p == '.')
        ++p;
    if (*p != 'e' && *p != 'E')
        return false;
    ++p;
    if (*p == '+' || *p == '-')
        ++p;
    while (*p == '0')
        ++p;
    int digits = 0;
    for (; p.isDigit(); ++p)
        ++digits;
    return digits > 9;
}

bool readsAsFiniteNumber(const juce::String& text)
{
    return !hasOverlongExponent(text) && std::isfinite(text.getFloatValue());
}

// A restored "nan" or "inf" (or a number beyond the float range, or one the
// framework cannot read safely) would land a choice or integer parameter on
// its minimum and stick in the engines' smoothers: drop such values before
// the framework reads them, so those parameters take their defaults as a
// missing value does.
juce::StringArray dropNonFiniteValues(juce::ValueTree& state)
{
    static const juce::Identifier id("id"), value("value");
    juce::StringArray dropped;
    for (auto child : state)
        if (child.hasProperty(value) && !readsAsFiniteNumber(child.getProperty(value).toString()))
        {
            child.removeProperty(value, nullptr);
            dropped.add(child.getProperty(id).toString());
        }
    return dropped;
}

// The tree skips a parameter whose plain value already equals its default,
// leaving e.g. a switch at 0.9 rather than exactly 1: set those explicitly.
void setToDefaults(juce::AudioProcessorValueTreeState& tree, const juce::StringArray& ids)
{
    for (const auto& id : ids)
        if (auto* p = tree.getParameter(id))
            p->setValueNotifyingHost(p->getDefaultValue());
}
} // namespace

void restoreStateXml(const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& tree, PresetManager* presets)
{
    auto restored = juce::ValueTree::fromXml(xml);
    if (restored.isValid())
    {
        const auto dropped = dropNonFiniteValues(restored);
        tree.replaceState(restored);
        setToDefaults(tree, dropped);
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
