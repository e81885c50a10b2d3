#pragma once

// Pieces of Fig. 1 kept in units of their own; the drawing ones draw in bird units.

#include "PlateState.h"

namespace orvane::ui
{

// The pose of the bird on show: the beak, pouch and breast as animated.
Pose fig1Pose(const PlatePage::Impl& page);

// One muscle of the vocal organ (side -1 or 1) in bird units; the wobble
// tightens one side as it slackens the other.
juce::Path fig1Muscle(V tb, double side, double tension, double wobble, double tremor, double loudFlutter);

// The way of the air from the lungs to the mouth: an ink border, then the air inside it.
void paintAirWay(juce::Graphics& g, const PlatePage::Impl& page, const Geom& geom, double loud, double flutter);

// The pouch ringing, the vocal organ humming, the standing wave in the
// windpipe, the air streams and the lips; all fade out with the loudness.
void paintSongSigns(juce::Graphics& g, const PlatePage::Impl& page, const Geom& geom, double loud, double flutter);

} // namespace orvane::ui
