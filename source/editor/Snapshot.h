#pragma once

// Still pictures of the plate, rendered off screen: for tests, for the
// README's demo and for looking at a change without a host.

#include "PlateCurves.h"
#include "PlatePage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace orvane::ui
{

// The page alone at a display scale, drawn in full.
juce::Image renderPage(PlatePage& page, float scale);
// The page drawn with the clip reduced to a rectangle in page units.
juce::Image renderPagePart(PlatePage& page, float scale, juce::Rectangle<int> clip);
// A whole component (the editor) at its own size times scale.
juce::Image renderComponent(juce::Component& component, float scale);

// The feed entry a still picture of the song is posed from: the loudest
// voiced entry of the last half second (a phrase's quiet tail would show
// hardly any song), else the newest voiced one; none when no entry is voiced.
inline constexpr double kPoseWindowSeconds = 0.5;
std::optional<FeedReading> songToPose(const PlateFeed& feed);

// Poses the page as a tick would while songToPose's entry sings: the throat
// rings and is tuned to its note, the envelope is open, the beak, the vocal
// organ and the head follow the note and its loudness. False when the feed
// holds no voiced entry.
bool poseSingingFromFeed(PlatePage& page);
// The same pose for a note of the given pitch and feed amplitude.
void poseSinging(PlatePage& page, double hz, double amp);

bool writePng(const juce::Image& image, const juce::File& file);

} // namespace orvane::ui
