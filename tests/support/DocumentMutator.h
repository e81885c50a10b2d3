#pragma once

// Random damage to documents, shared by the readers' fuzz tests: a parsed
// JSON tree edited in place, or any text or byte string edited directly.
// The same generator state gives the same damage.

#include "dsp/Rng.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace fenwip::testing {

// Characters that matter to a JSON parser, a NUL and a byte that is never UTF-8.
extern const std::string_view kJsonAlphabet;
// The same for XML: markup, entities, quotes, digits and sign, NUL, 0xff.
extern const std::string_view kXmlAlphabet;

// A value on an edge of what readers convert: null, a boolean, a text, empty
// containers, integers just past 32 and 64 bits, floats past the float range,
// negative zero, and small or ordinary numbers.
nlohmann::json edgeJsonValue(dsp::Rng& rng);

// One to four edits anywhere in the tree, the root included: replace a value,
// drop a member or element, duplicate an element, wrap a value in an array,
// or scale a number.
void mutateJsonTree(nlohmann::json& document, dsp::Rng& rng);

// One to six edits: overwrite, delete a run, insert, or truncate, with
// characters drawn from the alphabet.
void mutateText(std::string& text, dsp::Rng& rng, std::string_view alphabet = kJsonAlphabet);

} // namespace fenwip::testing
