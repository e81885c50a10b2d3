#pragma once

// Paths worked out from other paths (stroke outlines, dash pieces), kept and
// handed out again while the same path is drawn with the same settings: most
// of a figure does not change from one paint to the next, and building the
// outline of a stroke costs more than filling it. Message thread only.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>

namespace orvane::ui
{

// What a derived path was made with besides its source: a kind and up to
// four numbers, compared exactly.
struct OutlineRecipe
{
    int kind = 0;
    std::array<float, 4> values {};
};

// The path make(source) gave for the same source (equal data) and recipe,
// made now when none is kept. The reference holds until the next call.
const juce::Path& memoisedOutline(const juce::Path& source, const OutlineRecipe& recipe,
                                  const std::function<juce::Path()>& make);

// How many derived paths are kept now. Once there are more than
// kOutlineMemoLimit, the half least recently used go: a page paints about a
// hundred and fifty, and a kept outline can take tens of kilobytes.
size_t memoisedOutlineCount();
inline constexpr size_t kOutlineMemoLimit = 400;

} // namespace orvane::ui
