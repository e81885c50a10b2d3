#pragma once

#include "control/SyllableBank.h"

#include <functional>
#include <memory>
#include <string_view>

class PresetManager;

// The guarded steps of the processor's construction, apart from the
// processor so each failure path can be shown on its own. Message thread.
namespace orvane::construction
{
// Reads two bank documents and merges them, the first first. Any standard
// exception is logged once ("Orvane: the syllable banks did not load: ...")
// and gives an empty bank, never a partly merged one.
fenwip::control::SyllableBank loadMergedBank(std::string_view first, std::string_view second);

// Runs make; an exception from it is logged once and gives null, so it never
// escapes into the host.
std::unique_ptr<PresetManager> createPresetManagerLogged(const std::function<std::unique_ptr<PresetManager>()>& make);
} // namespace orvane::construction
