#include "HandleDrag.h"

#include "AnatomyParameters.h"
#include "BirdGeometry.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// A second voice closer than this to unison is switched off, so it can be
// dragged back to silence without hunting for exactly 0.
constexpr double kTwinSnapSemitones = 0.35;

// Figure units of travel along a handle's direction per unit of its value:
// 9 bird units to the millimetre of beak, 7 to the millimetre of windpipe.
double unitsPerStep(int field)
{
    switch (field)
    {
        case kTracheaField: return 7.0;
        case kBeakField: return 9.0;
        case kGapeField: return 45.0;
        case kLipsField: return 16.0;
        case kTwinField: return 4.2;
        case kBuzzField: return 42.0;
        case kTremorField:
        case kBreathField: return 70.0;
        default: return 0.0; // size and pouch scale instead; tuning has no handle
    }
}

double length(V v)
{
    return std::hypot(v.x, v.y);
}

// The pouch is dragged by its rim: the drawn radius of the largest pouch
// follows the pointer, and the volume goes with the cube of the radius. The
// radius never falls below 8 units, where the rim would cross the centre.
double draggedPouch(double start, double along)
{
    const double r0 = pouchRadiusFor(kPouchMaxVolume * start);
    const double r = along / 0.83 + r0;
    return start * std::pow(std::max(r, 8.0) / r0, 3.0);
}

// The size handle scales the bird about its origin: the pointer's distance
// from the anchor, along the line of the grab, over that at the grab. Through
// or beyond the anchor the ratio stops at 0.05.
double draggedSize(double start, const DragMotion& m)
{
    const V fromAnchor = m.startPoint - m.anchor;
    const double grabbed = length(fromAnchor);
    const V along = (1.0 / (grabbed > 0.0 ? grabbed : 1.0)) * fromAnchor;
    const double ratio = dot(m.point - m.anchor, along) / std::max(grabbed, 20.0);
    return start * std::pow(std::max(ratio, 0.05), 1.6);
}
} // namespace

double draggedValue(int field, double start, V dir, const DragMotion& m)
{
    const double along = dot((1.0 / m.scale) * (m.point - m.startPoint), dir);
    switch (field)
    {
        case kSizeField: return draggedSize(start, m);
        case kPouchField: return draggedPouch(start, along);
        case kTuningField: return start;
        case kTwinField:
        {
            const double t = start + along / unitsPerStep(field);
            return std::abs(t) < kTwinSnapSemitones ? 0.0 : t;
        }
        default: return start + along / unitsPerStep(field);
    }
}

double tuningAt(double pageX)
{
    return std::clamp((pageX - kSliderLeft) / kSliderWidth, 0.0, 1.0);
}

V fig1FramePoint(V birdPoint, double angleDegrees, V pivot, double fitScale, V fitOffset)
{
    const double a = angleDegrees * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const V r = birdPoint - pivot;
    const V turned = V { r.x * c - r.y * s, r.x * s + r.y * c } + pivot;
    return fitScale * turned + fitOffset;
}

} // namespace orvane::ui
