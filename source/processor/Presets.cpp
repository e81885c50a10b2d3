/*
 * Loads the factory presets embedded as resources. Each file ending in .preset.json is checked by
 * the framework-free reader against a description of the processor's parameters, then converted to
 * framework strings. The loaded presets are kept in file-name order; documents that fail are
 * logged and skipped. The current preset's name and user flag sit behind a recursive mutex that
 * the state code also takes.
 */
#include "Presets.h"

#include "BinaryData.h"
#include "PresetReader.h"

#include <algorithm>
#include <string>
#include <utility>

namespace
{
// The reader's texts are UTF-8 already validated by the JSON parser, except a
// parse error's message, which may quote the broken bytes: those become '?'
// rather than trip the framework's UTF-8 assertion.
juce::String fromUtf8(const std::string& text)
{
    // Invalid bytes would trip the framework's UTF-8 assertion, so only valid text is converted as
    // it stands.
    if (juce::CharPointer_UTF8::isValidString(text.data(), static_cast<int>(text.size())))
        return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));

    // Each byte of 0x80 or above becomes '?', so a broken two-byte sequence turns into two
    // question marks.
    std::string ascii(text);
    for (auto& c : ascii)
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '?';
    return juce::String(ascii.c_str());
}

std::vector<PresetParameterInfo> describe(const std::vector<juce::RangedAudioParameter*>& parameters)
{
    std::vector<PresetParameterInfo> infos;
    infos.reserve(parameters.size());
    for (const auto* parameter : parameters)
    {
        PresetParameterInfo info;
        info.id = parameter->getParameterID().toStdString();
        // Only choice parameters list their texts, so the reader refuses a text value for every
        // other parameter.
        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(parameter))
        {
            info.isChoice = true;
            for (const auto& text : choice->choices)
                info.choices.push_back(text.toStdString());
        }
        infos.push_back(std::move(info));
    }
    return infos;
}

Preset toPreset(const PresetDocument& document)
{
    Preset preset;
    preset.name = fromUtf8(document.name);
    preset.category = fromUtf8(document.category);
    preset.author = fromUtf8(document.author);
    preset.description = fromUtf8(document.description);
    preset.voiceBank = fromUtf8(document.voiceBank);
    for (const auto& value : document.values)
        preset.values.push_back({ fromUtf8(value.id), value.value });
    return preset;
}
} // namespace

PresetResources PresetResources::embedded()
{
    PresetResources resources;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        resources.list.push_back({ BinaryData::namedResourceList[i], BinaryData::originalFilenames[i] });
    // An unknown name yields null from the resource lookup, and loadFactory skips it.
    resources.fetch = [](const char* name, int& size) { return BinaryData::getNamedResource(name, size); };
    return resources;
}

PresetManager::PresetManager(juce::AudioProcessorValueTreeState& tree)
    : PresetManager(tree, PresetResources::embedded())
{
}

PresetManager::PresetManager(juce::AudioProcessorValueTreeState& tree, const PresetResources& resources)
    : parameterTree(tree)
{
    // Only ranged parameters are kept, in the processor's order. They must be collected before
    // loadFactory describes them.
    for (auto* parameter : parameterTree.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            parameters.push_back(ranged);
    loadFactory(resources);
}

juce::String PresetManager::getCurrentName() const
{
    // Locked so the name is not read while setCurrent or the state functions change it.
    const std::lock_guard<std::recursive_mutex> guard(lock);
    return currentName;
}

bool PresetManager::isUserPreset() const
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    return userFlag;
}

void PresetManager::setCurrent(const juce::String& name, bool user)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    currentName = name;
    userFlag = user;
}

void PresetManager::loadFactory(const PresetResources& resources)
{
    const auto infos = describe(parameters);
    std::vector<std::pair<std::string, Preset>> loaded;

    for (const auto& entry : resources.list)
    {
        if (! entry.fileName.endsWith(".preset.json"))
            continue;
        int size = 0;
        // A resources table without a fetch function loads no presets.
        const char* bytes = resources.fetch ? resources.fetch(entry.resourceName.toRawUTF8(), size) : nullptr;
        if (bytes == nullptr || size < 0)
            continue;

        const auto result = readPresetDocument(std::string_view(bytes, static_cast<std::size_t>(size)), infos);
        if (result.ok())
            loaded.emplace_back(entry.fileName.toStdString(), toPreset(*result.preset));
        else
            juce::Logger::writeToLog("Orvane: factory preset " + entry.fileName + " did not load: "
                                     + fromUtf8(result.error));
    }

    // Byte order of UTF-8 is character-code order; equal names keep resource order.
    std::stable_sort(loaded.begin(), loaded.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The list is replaced as a whole, so only the documents read in this call remain.
    factoryPresets.clear();
    for (auto& item : loaded)
        factoryPresets.push_back(std::move(item.second));
}
