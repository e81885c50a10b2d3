#pragma once

// Fig. 2's vocal organ worked out apart from the drawing: the fixed walls,
// each side's drive and lip swing, the lips as shapes, the notes and the
// handle positions. Figure units: origin at the figure's top-left corner.
// The right half mirrors the left about x = 263.

#include "Ink.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace orvane::ui
{

struct Fig2Inputs
{
    double lips = 0.0, twinSt = 0.0, buzz = 0.0;
    double highSide = 0.5, loudness = 0.0, singEnv = 0.0, flutterPhase = 0.0;
};

// One side's animated values: its drive and how far its lips stand out from
// their walls (rest, the reach of full swing, the low point and now).
struct Fig2Side
{
    double weight = 0.0;
    double drive = 0.0;
    double rest = 0.0;
    double hi = 0.0;
    double lo = 0.0;
    double flutter = 0.0;
    double swing = 0.0;
};

inline constexpr double kLipReach = 17.6;

Fig2Side fig2Side(bool left, const Fig2Inputs& in);

// The left bronchus: down-left along kBronchusDir, n pointing from its outer
// wall across to its inner wall.
inline const V kBronchusDir { -94.0 / std::hypot(94.0, 112.0), 112.0 / std::hypot(94.0, 112.0) };
inline const V kBronchusIn { 112.0 / std::hypot(94.0, 112.0), 94.0 / std::hypot(94.0, 112.0) };
// Down the right bronchus: the left one's direction mirrored.
inline const V kRightBronchusDir { -kBronchusDir.x, kBronchusDir.y };
V outerWall(double t); // o(t), t 0..128
V innerWall(double t); // i(t), t 0..128

// The right side's point for a left one.
V mirrored(V p);
juce::AffineTransform mirror();

// A lip of the left side standing out `swing` from its wall, closed along the wall.
juce::Path lipShape(bool outer, double swing);
// The thin inner membrane along the left inner wall, bowed and rippling with buzz.
juce::Path membrane(double buzz, double loudness, double flutterPhase);

// A muscle of the vocal organ; the wobble tightens one side as it slackens the other.
juce::Path fig2Muscle(bool left, double tension, double wobble, double tremor);

juce::String lipsNote(double lips);
juce::String boneNote(double buzz);
juce::String sideRemark(bool left, double twinSt);

// Where each side's label and, under it, its remark are centred (baseline):
// below the bronchus's end and the twin handle's lowest place.
V sideLabelAt(bool left);
V sideRemarkAt(bool left);

// Where the three handles of the figure sit.
V lipsHandlePos(double lips);
V twinHandlePos(double twinSt);
V buzzHandlePos(double buzz);

} // namespace orvane::ui
