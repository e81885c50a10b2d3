#include "PresetReader.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace
{
using Json = nlohmann::json;

// Thrown inside the reader only; turned into the result's message.
struct PresetError
{
    std::string message;
};

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Letter case is folded for ASCII only: every choice text is ASCII.
bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); };
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Whether a double rounds to a finite float. Checked before the cast, since
// casting an out-of-range double to float is undefined behaviour in C++.
bool fitsFloat(double value)
{
    if (! std::isfinite(value))
        return false;
    // Round to nearest reaches infinity from max + half an ulp (2^103) on,
    // ties included, as max's mantissa is odd.
    const double limit = static_cast<double>(std::numeric_limits<float>::max()) + std::ldexp(1.0, 103);
    return std::fabs(value) < limit;
}

const PresetParameterInfo* findParameter(const std::vector<PresetParameterInfo>& parameters,
                                         const std::string& id)
{
    for (const auto& parameter : parameters)
        if (parameter.id == id)
            return &parameter;
    return nullptr;
}

void checkFormat(const Json& document)
{
    const auto format = document.is_object() ? document.find("format") : document.end();
    if (! document.is_object() || format == document.end() || ! format->is_string()
        || format->get_ref<const std::string&>() != "fenwip.preset")
        throw PresetError { "not a fenwip.preset file" };
}

void checkVersion(const Json& document)
{
    const auto version = document.find("version");
    // Signed or unsigned integers only: 1.0 is refused.
    if (version == document.end() || ! version->is_number_integer() || version->get<std::int64_t>() != 1)
        throw PresetError { "unsupported preset version" };
}

std::string requiredName(const Json& document)
{
    const auto name = document.find("name");
    if (name == document.end() || ! name->is_string() || name->get_ref<const std::string&>().empty())
        throw PresetError { "the preset has no name" };
    return name->get<std::string>();
}

// An optional text field: empty when absent, refused when of another type.
std::string optionalText(const Json& document, const char* key)
{
    const auto field = document.find(key);
    if (field == document.end())
        return {};
    if (! field->is_string())
        throw PresetError { quoted(key) + ": the value must be a string" };
    return field->get<std::string>();
}

float choiceIndex(const PresetParameterInfo& parameter, const std::string& key, const std::string& text)
{
    if (parameter.isChoice)
        for (std::size_t i = 0; i < parameter.choices.size(); ++i)
            if (equalsIgnoringCase(parameter.choices[i], text))
                return static_cast<float>(i);
    throw PresetError { quoted(key) + ": unknown value " + quoted(text) };
}

float parameterValue(const PresetParameterInfo& parameter, const std::string& key, const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1.0f : 0.0f;
    if (value.is_string())
        return choiceIndex(parameter, key, value.get_ref<const std::string&>());
    if (! value.is_number())
        throw PresetError { quoted(key) + ": the value must be a number, true/false or a choice name" };

    const double number = value.get<double>();
    if (! fitsFloat(number))
        throw PresetError { quoted(key) + ": the value is not finite" };
    return static_cast<float>(number);
}

PresetDocument readChecked(std::string_view jsonText, const std::vector<PresetParameterInfo>& parameters)
{
    Json document;
    try
    {
        document = Json::parse(jsonText.begin(), jsonText.end());
    }
    catch (const Json::exception& e)
    {
        // A syntax error, or a number literal beyond the double range, which
        // the library reports while parsing as an out-of-range error.
        throw PresetError { std::string("not valid JSON: ") + e.what() };
    }

    checkFormat(document);
    checkVersion(document);
    PresetDocument preset;
    preset.name = requiredName(document);

    const auto values = document.find("parameters");
    if (values == document.end() || ! values->is_object())
        throw PresetError { "the preset has no parameters object" };

    preset.category = optionalText(document, "category");
    preset.author = optionalText(document, "author");
    preset.description = optionalText(document, "description");
    preset.voiceBank = optionalText(document, "voice_bank");

    // The library's object keeps its keys in ascending byte order.
    for (const auto& entry : values->items())
    {
        const auto* parameter = findParameter(parameters, entry.key());
        if (parameter == nullptr)
            continue;
        preset.values.push_back({ entry.key(), parameterValue(*parameter, entry.key(), entry.value()) });
    }
    return preset;
}
} // namespace

PresetReadResult readPresetDocument(std::string_view jsonText,
                                    const std::vector<PresetParameterInfo>& parameters)
{
    PresetReadResult result;
    try
    {
        result.preset = readChecked(jsonText, parameters);
    }
    catch (const PresetError& e)
    {
        result.error = e.message;
    }
    return result;
}
