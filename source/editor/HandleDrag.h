#pragma once

// What dragging a handle or the tuning slider writes, apart from the pointer
// events that carry it: each handle's rule, from its value at the grab and
// how far the pointer has moved, and the slider's position to tuning.

#include "Ink.h"

#include <juce_graphics/juce_graphics.h>

namespace orvane::ui
{

// A pointer this close to a ring's centre (page units) is on it.
inline constexpr double kHandleHitRadius = 19.0;

// The tuning slider: its hit area, and the stretch of it from 0 to 1.
inline const juce::Rectangle<float> kSliderArea { 1042.0f, 818.0f, 502.0f, 26.0f };
inline constexpr double kSliderLeft = 1046.0, kSliderWidth = 494.0;

inline const juce::String kSliderHelp =
    "A singing bird swells and shrinks its throat so that it always rings with the note. Slide left to hold the "
    "throat still: the note then passes over a fixed hill, as in a human vowel.";

// The pointer's travel since the grab, in the held handle's figure units.
struct DragMotion
{
    V startPoint;       // at the grab
    V point;            // now
    V anchor;           // where Fig. 1 draws the bird's origin (the size handle pulls against it)
    double scale = 1.0; // Fig. 1's drawing scale at the grab, 1 on Fig. 2
};

// The new value of the parameter (a Params field index) a handle drives,
// from its value at the grab and the travel projected on the handle's
// direction; not yet limited to the parameter's range.
double draggedValue(int field, double start, V dir, const DragMotion& motion);

// anat.tuning for the slider pressed or dragged at page x.
double tuningAt(double pageX);

// Where Fig. 1 as last drawn puts a point of the bird: rotated by angle
// degrees about the pivot, then scaled and moved by the fit.
V fig1FramePoint(V birdPoint, double angleDegrees, V pivot, double fitScale, V fitOffset);

} // namespace orvane::ui
