#pragma once

// Pieces of Fig. 1's body drawing kept in their own unit, drawn in bird units.

#include "PlateState.h"

namespace orvane::ui
{

// The way of the air from the lungs to the mouth: an ink border, then the air inside it.
void paintAirWay(juce::Graphics& g, const PlatePage::Impl& page, const Geom& geom, double loud, double flutter);

// The pouch ringing, the vocal organ humming, the standing wave in the
// windpipe, the air streams and the lips; all fade out with the loudness.
void paintSongSigns(juce::Graphics& g, const PlatePage::Impl& page, const Geom& geom, double loud, double flutter);

} // namespace orvane::ui
