#include "AtlasSource.h"

#include "generated/Atlas.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace atlasgen {

namespace {

constexpr const char* kNaNToken = "N";
constexpr int kValuesPerLine = 8;

struct TableField
{
    const char* name;
    const char* size;
    std::vector<float> AtlasTables::*values;
    std::size_t count;
};

const TableField kFields[] = {
    {"kAtlasAlphaLo", "kAtlasColumns", &AtlasTables::alphaLo, fenwip::generated::kAtlasColumns},
    {"kAtlasAlphaHi", "kAtlasColumns", &AtlasTables::alphaHi, fenwip::generated::kAtlasColumns},
    {"kAtlasBetaOfAlphaNu", "kAtlasRows * kAtlasColumns", &AtlasTables::beta,
     std::size_t(fenwip::generated::kAtlasRows) * fenwip::generated::kAtlasColumns},
    {"kAtlasTailRise", "kAtlasTailRows * kAtlasColumns", &AtlasTables::tailRise,
     std::size_t(fenwip::generated::kAtlasTailRows) * fenwip::generated::kAtlasColumns},
};

void writeTable(std::ostringstream& out, const TableField& field, const std::vector<float>& values)
{
    out << "\nconst float " << field.name << "[" << field.size << "] = {\n";
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        char number[32];
        if (std::isnan(values[i]))
            std::snprintf(number, sizeof number, "%s", kNaNToken);
        else
        {
            // A whole number needs its point to take the float suffix.
            std::snprintf(number, sizeof number, "%.9g", static_cast<double>(values[i]));
            const bool whole = std::strpbrk(number, ".e") == nullptr;
            std::snprintf(number + std::strlen(number), sizeof number - std::strlen(number), "%s", whole ? ".0f" : "f");
        }
        const bool lineEnd = (i + 1) % kValuesPerLine == 0 || i + 1 == values.size();
        out << (i % kValuesPerLine == 0 ? "    " : " ") << number << "," << (lineEnd ? "\n" : "");
    }
    out << "};\n";
}

bool readTable(const std::string& text, const TableField& field, std::vector<float>& values, std::string& error)
{
    const std::size_t at = text.find(std::string("float ") + field.name + "[");
    const std::size_t open = at == std::string::npos ? at : text.find('{', at);
    const std::size_t close = open == std::string::npos ? open : text.find('}', open);
    if (close == std::string::npos)
    {
        error = std::string("no table ") + field.name;
        return false;
    }
    values.clear();
    std::istringstream body(text.substr(open + 1, close - open - 1));
    std::string token;
    while (std::getline(body, token, ','))
    {
        const std::size_t first = token.find_first_not_of(" \n\t");
        if (first == std::string::npos)
            continue;
        token = token.substr(first, token.find_last_not_of(" \n\t") - first + 1);
        if (token == kNaNToken)
        {
            values.push_back(std::nanf(""));
            continue;
        }
        char* end = nullptr;
        const float value = std::strtof(token.c_str(), &end);
        if (end == token.c_str() || std::string(end) != "f")
        {
            error = std::string(field.name) + ": not a number: " + token;
            return false;
        }
        values.push_back(value);
    }
    if (values.size() != field.count)
    {
        error = std::string(field.name) + ": " + std::to_string(values.size()) + " values, not " +
                std::to_string(field.count);
        return false;
    }
    return true;
}

} // namespace

std::string atlasSource(const AtlasTables& tables)
{
    std::ostringstream out;
    out << "// Written by tools/atlasgen from the labial oscillator; regenerate, do not edit.\n"
           "#include \"generated/Atlas.h\"\n\n#include <limits>\n\n"
           "namespace fenwip::generated {\n\nnamespace {\nconstexpr float "
        << kNaNToken << " = std::numeric_limits<float>::quiet_NaN();\n} // namespace\n";
    for (const TableField& field : kFields)
        writeTable(out, field, tables.*field.values);
    out << "\n} // namespace fenwip::generated\n";
    return out.str();
}

bool readAtlasSource(const std::string& text, AtlasTables& tables, std::string& error)
{
    for (const TableField& field : kFields)
        if (!readTable(text, field, tables.*field.values, error))
            return false;
    return true;
}

std::string compareAtlases(const AtlasTables& fresh, const AtlasTables& committed, double tolerance)
{
    for (const TableField& field : kFields)
    {
        const std::vector<float>& a = fresh.*field.values;
        const std::vector<float>& b = committed.*field.values;
        if (a.size() != b.size())
            return std::string(field.name) + ": sizes differ";
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            const bool same = std::isnan(a[i]) ? std::isnan(b[i])
                                               : !std::isnan(b[i]) && std::fabs(double(a[i]) - b[i]) <= tolerance;
            if (same)
                continue;
            std::ostringstream message;
            message.precision(9);
            message << field.name << "[" << i << "]: regenerated " << a[i] << ", committed " << b[i];
            return message.str();
        }
    }
    return {};
}

} // namespace atlasgen
