#pragma once

// Fig. 1's lettering worked out apart from the drawing: the live notes of
// the nine labels, where the labels go, and the scale of millimetres.

#include "BirdGeometry.h"

#include "model/anatomy/Params.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace orvane::ui
{

// One label of the figure. The anchor is in bird units when made, in the
// figure's frame once mapped; y is the title's baseline after placement.
struct Fig1Label
{
    const char* key;
    int side; // +1 lettered right of the bird, -1 left
    const char* title;
    V anchor;
    double y = 0.0;
};

// The nine labels in drawing order, anchored on the bird in bird units.
std::vector<Fig1Label> fig1Labels(const Geom& geom);

// Baselines of one side's titles, sorted ascending on entry: no higher than
// kLabelTop, at least kLabelGap apart, the last no lower than kLabelBottom.
inline constexpr double kLabelTop = 70.0;
inline constexpr double kLabelGap = 38.0;
inline constexpr double kLabelBottom = 662.0;
void spreadLabels(std::vector<double>& ys);

// Places both sides (anchors already in the frame): left first, then right,
// where the beak's label goes above the beak tip and the others below it.
void placeLabels(std::vector<Fig1Label>& labels, double upperTipY);

// A point in bird units mapped into the figure's frame.
V mapped(const juce::AffineTransform& birdToFrame, V p);

// The nine labels anchored through the steady transform and placed.
std::vector<Fig1Label> fig1PlacedLabels(const Geom& geom, const juce::AffineTransform& steady);

// What the notes read, besides the anatomy on show.
struct Fig1Readings
{
    fenwip::model::anatomy::Params shown; // sanitised
    double ringHz = 3685.0;
    double tension = 0.0;
    double highSide = 0.5;
    double singEnv = 0.0;
    double gasp = 0.0;
    double airFill = 1.0;
    double minVolume = kPouchMinVolume;
    double maxVolume = kPouchMaxVolume;
    double restVolume = 3.573470400942573e-7;
};

juce::String fig1Note(const char* key, const Fig1Readings& r);

// Hz as kHz with one decimal below 9950 Hz, else whole (never "10.0").
juce::String kiloHertz(double hz);

// The pouch's resonance with the volume shown at the ring frequency.
double shownPouchResonanceHz(const Fig1Readings& r);

// The scale of millimetres: its length in mm for a given number of frame
// units per millimetre, and its caption.
int scaleMillimetres(double unitsPerMm);
juce::String scaleCaption(double size);

} // namespace orvane::ui
