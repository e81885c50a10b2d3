#pragma once

#include "AtlasBuilder.h"

#include <string>

namespace atlasgen {

// The C++ source that defines the atlas tables of fenwip::generated.
std::string atlasSource(const AtlasTables& tables);

// Reads the tables back from such a source; false with a message in error
// when a table is missing, short or holds a token that is not a number.
bool readAtlasSource(const std::string& text, AtlasTables& tables, std::string& error);

// Empty when both hold the same tables (every value within tolerance, NaN in
// the same places); otherwise the first difference, described.
std::string compareAtlases(const AtlasTables& fresh, const AtlasTables& committed, double tolerance);

} // namespace atlasgen
