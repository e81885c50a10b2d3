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

namespace
{
// The envelope's text, as far as the framework would read it, is UTF-8. Its
// XML reader steps over a sequence by the lead byte alone, so a lead byte
// without its continuation bytes would carry it past the end of its buffer.
bool envelopeTextIsUtf8(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return true; // the framework finds no XML in it
    const auto* bytes = static_cast<const char*>(data);
    const auto stringLength = (int) juce::ByteOrder::littleEndianInt(bytes + 4);
    const int textBytes = juce::jmin(sizeInBytes - 8, stringLength);
    return textBytes <= 0 || juce::CharPointer_UTF8::isValidString(bytes + 8, textBytes);
}

// XML allows an attribute once per element; the framework's reader keeps
// both, then reads the first and writes the last, so such a state would not
// save as it was adopted.
bool repeatsAnAttribute(const juce::XmlElement& element)
{
    const int count = element.getNumAttributes();
    for (int i = 1; i < count; ++i)
        for (int j = 0; j < i; ++j)
            if (element.getAttributeName(i) == element.getAttributeName(j))
                return true;
    for (const auto* child : element.getChildIterator())
        if (repeatsAnAttribute(*child))
            return true;
    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> readStateXml(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0 || !envelopeTextIsUtf8(data, sizeInBytes))
        return nullptr;
    auto xml = juce::AudioProcessor::getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr || repeatsAnAttribute(*xml))
        return nullptr;
    return xml;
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
