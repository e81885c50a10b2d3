#pragma once

// The shapes of Fig. 1's bird, computed from the anatomy and a few animated
// pose values: the two halves of the beak, the mouth, the throat line, the
// named landmarks, the silhouette and the wavy cut of the section.
//
// Bird units: origin at the centre of the head (a circle of radius 78), x
// toward the beak, y down. The beak enters at 9 units per millimetre, the
// windpipe and the pouch radius at 7.

#include "Ink.h"

#include "model/anatomy/Params.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace orvane::ui
{

struct Pose
{
    double gape = 0.0;       // beak opening, 0..1
    double volume = 0.0;     // throat-pouch volume, m^3
    double bodyScale = 1.0;  // radius factor of the breast
    double pouchSwell = 0.0; // extra pouch radius in the silhouette only, bird units
};

struct Geom
{
    juce::Path upperBill, lowerBill, mouth, throatLine;
    V upperTip, lowerTip, nostril, upperMid, lowerMid, tipMid, gapeCorner;
    V pouchCentre, glottis, pouchMaxCentre, pouchMinCentre, pouchGrip, throatEnd;
    V tracheaBase, bodyCentre, leftBronchus, rightBronchus, cutCentre;
    double pouchRadius = 0.0, pouchMaxRadius = 0.0, pouchMinRadius = 0.0;
    double windpipeLength = 0.0, bodyRadius = 0.0;
    std::vector<V> outline;    // convex silhouette, clockwise on screen
    std::vector<V> cutLine;    // 81 points
    std::vector<V> keepRegion; // the cut line closed on the head's side
};

// The cavity limits at pouch 1, as the anatomy model holds them.
inline constexpr double kPouchMinVolume = 1.6483768969320495e-7;
inline constexpr double kPouchMaxVolume = 6.445965233527704e-7;

// Reads trachea_mm, pouch and beak_mm of the anatomy; body size and gape come
// through the pose. Pure: the same inputs always give the same Geom.
Geom birdGeom(const fenwip::model::anatomy::Params& anatomy, const Pose& pose);

// Appends count points on the circle, the first at angle 0.
void circlePts(std::vector<V>& out, V centre, double radius, int count);

// Convex hull by the monotone chain, open (the first point not repeated);
// collinear points are dropped.
std::vector<V> hull(std::vector<V> points);

// Radius in bird units of a sphere of the given volume in m^3 (7 units per mm).
double pouchRadiusFor(double volume);

inline V operator+(V a, V b) { return { a.x + b.x, a.y + b.y }; }
inline V operator-(V a, V b) { return { a.x - b.x, a.y - b.y }; }
inline V operator*(double k, V a) { return { k * a.x, k * a.y }; }
inline double dot(V a, V b) { return a.x * b.x + a.y * b.y; }
// v / |v|, with a zero length counted as 1.
V unit(V v);

} // namespace orvane::ui
