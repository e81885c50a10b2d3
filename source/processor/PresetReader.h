#pragma once

// Reads one preset document. Kept free of the framework so its checks can be
// tested alone; PresetManager adapts the result to the parameter tree.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the reader needs to know about one parameter of the processor.
struct PresetParameterInfo
{
    std::string id;
    bool isChoice = false;
    std::vector<std::string> choices; // choice texts by index; empty unless isChoice
};

struct PresetValue
{
    std::string id;
    float value = 0.0f;
};

// A valid document; texts are the document's UTF-8.
struct PresetDocument
{
    std::string name;
    std::string category;
    std::string author;
    std::string description;
    std::string voiceBank;
    std::vector<PresetValue> values; // ascending byte order of the ids
};

// Exactly one of the two is set: the preset, or why the document was refused.
struct PresetReadResult
{
    std::optional<PresetDocument> preset;
    std::string error;

    bool ok() const noexcept { return preset.has_value(); }
};

// Never throws for any input text; every failure becomes a message.
PresetReadResult readPresetDocument(std::string_view jsonText,
                                    const std::vector<PresetParameterInfo>& parameters);
