#pragma once

#include "control/SyllableBank.h"

#include <nlohmann/json_fwd.hpp>

#include <stdexcept>
#include <string_view>

namespace fenwip::io {

// Every failure the bank reader checks for, a JSON syntax error included.
// The message always begins "syllable bank: ".
class SyllableBankError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads and strictly validates one "fenwip.syllable_bank" version 1 document
// and builds its bank. Throws SyllableBankError at the first failed check;
// other errors of the JSON library (type errors of conversions, numbers
// beyond the double range) pass through unwrapped. Never returns a partial
// bank. Message thread only: it allocates freely.
control::SyllableBank parseSyllableBank(std::string_view text);

// The same checks on a document that is already parsed (tools and tests build
// documents in memory, including values no JSON text can carry).
control::SyllableBank readSyllableBank(const nlohmann::json& document);

} // namespace fenwip::io
