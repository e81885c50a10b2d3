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

// Bird units per millimetre of beak, and of windpipe.
constexpr double kBeakUnitsPerMm = 9.0;
constexpr double kPipeUnitsPerMm = 7.0;

// Fig. 2's directions along the lips and the right bronchus.
const double kBronchusNorm = std::hypot(-94.0, 112.0);
const V kLipsDir { 112.0 / kBronchusNorm, 94.0 / kBronchusNorm };
const V kTwinDir { 94.0 / kBronchusNorm, 112.0 / kBronchusNorm };

// A second voice closer than this to unison is switched off, so it can be
// dragged back to silence without hunting for exactly 0.
constexpr double kTwinSnapSemitones = 0.35;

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

double draggedValue(int field, double start, const DragMotion& m)
{
    const V d = m.point - m.startPoint;
    const V ds = (1.0 / m.scale) * d;
    switch (field)
    {
        case kSizeField: return draggedSize(start, m);
        case kTracheaField: return start + dot(ds, U) / kPipeUnitsPerMm;
        case kPouchField: return draggedPouch(start, dot(ds, D_SP));
        case kBeakField: return start + dot(ds, AX) / kBeakUnitsPerMm;
        case kGapeField: return start + dot(ds, AY) / 45.0;
        case kLipsField: return start + dot(d, kLipsDir) * 0.0625;
        case kTwinField:
        {
            const double t = start + dot(d, kTwinDir) / 4.2;
            return std::abs(t) < kTwinSnapSemitones ? 0.0 : t;
        }
        case kBuzzField: return start + d.y / 42.0;
        case kTremorField: return start - dot(ds, UN) / 70.0;
        case kBreathField: return start + dot(ds, UN) / 70.0;
        default: return start; // tuning has the slider, not a handle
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
