// The ten handles as records, their rings, and the fit of Fig. 1's bird
// into its box (the box the extent of the bird needs, and the glide there).

#include "Easing.h"
#include "Figure2Geometry.h"
#include "PlateState.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui
{
namespace
{
namespace anatomy = fenwip::model::anatomy;

// Time parameter passed to follow for fitScale, fitX and fitY.
constexpr double kFitSeconds = 0.16;
// The box of the fitted bird takes in the beak tip a little beyond its point.
constexpr double kBeakTipReach = 8.0;
// extent also keeps outline points up to this far past the cut along U, not only those strictly on
// the head's side.
constexpr double kCutSlack = 8.0;

// Appended to every handle's help by buildHandles. statusText shows that help while the handle is
// hovered or dragged.
const juce::String kDoubleClickNote = "  (Double-click: as in the finch.)";

// One static record per handle: its name (updateFitTargets looks for "size"), the anatomy field it
// drives, its figure (1 or 2), its drag direction in figure coordinates, and its help.
struct HandleRow
{
    const char* name;
    int field;
    int figure;
    V dir;
    const char* help;
};


// Handle indices in drag and hoverHandle are positions in this table. handleAt also prefers the
// later row when two rings are equally near, so the order matters.
const HandleRow kHandleRows[] = {
    { "beak", kBeakField, 1, AX,
      "The beak: drag its tip to make it longer or shorter. A long beak cannot follow the high notes; a short one "
      "loses the low." },
    { "gape", kGapeField, 1, AY,
      "How far the beak opens: drag the lower mandible. A beak held nearly shut muffles the song; wide open, it "
      "brightens." },
    { "pouch", kPouchField, 1, D_SP,
      "The throat pouch: drag its rim (the dashed ring is how far it can swell). Too small and the overtones come "
      "through, thin and nasal; too large and the high notes fade." },
    { "trachea", kTracheaField, 1, U,
      "The windpipe: drag the orvane along the neck to lengthen or shorten it. Its echoes then favour other notes." },
    { "size", kSizeField, 1, SIZE_AX,
      "The size of the bird: drag away from the head for a larger bird (it grows on the plate, and its song "
      "sinks), toward it for a smaller, higher one." },
    { "tremor", kTremorField, 1, V { -UN.x, -UN.y },
      "The orvaneal muscles: drag outward to make them quiver. The pitch shakes, from a light vibrato to a wild "
      "warble." },
    { "breath", kBreathField, 1, UN,
      "The bellows: drag the air sac outward to push more air than the lips can hold. It leaks past them as a hiss "
      "around the note." },
    { "lips", kLipsField, 2, kBronchusIn,
      "The lips of the orvane: drag them together for a reedier, buzzier voice (stronger overtones), apart for a "
      "purer whistle." },
    { "twin", kTwinField, 2, kRightBronchusDir,
      "The other side of the orvane: drag along the right bronchus and it sings its own note, so many semitones "
      "from the first. Close together they beat; far apart, two voices." },
    { "buzz", kBuzzField, 2, V { 0.0, 1.0 },
      "The inner membranes: drag down to slacken them until they rattle. The note is chopped into pulses, a dry "
      "buzz." },
};

// The double-headed arrow of a handle, pointing along +x before it is turned.
juce::Path handleArrow()
{
    // A shaft from -5 to 5 along x, with two barbs 2.6 long and 2.2 wide at each end.
    juce::Path arrow;
    auto add = [&arrow](float x1, float y1, float x2, float y2) {
        arrow.startNewSubPath(x1, y1);
        arrow.lineTo(x2, y2);
    };
    add(-5.0f, 0.0f, 5.0f, 0.0f);
    add(-5.0f, 0.0f, -2.4f, -2.2f);
    add(-5.0f, 0.0f, -2.4f, 2.2f);
    add(5.0f, 0.0f, 2.4f, -2.2f);
    add(5.0f, 0.0f, 2.4f, 2.2f);
    return arrow;
}
} // namespace

// Clears first, so a rebuild never duplicates. Each handle's params list holds only its row's
// field, which the pointer code reads with front().
void PlatePage::Impl::buildHandles()
{
    handles.clear();
    handles.reserve(std::size(kHandleRows));
    for (const HandleRow& row : kHandleRows)
        handles.push_back({ row.name, { row.field }, row.dir, row.figure, juce::String(row.help) + kDoubleClickNote, {} });
}

void PlatePage::Impl::paintHandles(juce::Graphics& g, int figure) const
{
    // -1 when nothing is held, which never equals a handle index.
    const int held = drag.has_value() ? drag->handle : -1;
    // Every handle is the same ring, disc and arrow about its own point: each
    // is outlined and flattened into straight edges once for a drawing scale
    // (as finely as it needs), then filled moved (the arrow turned) to each.
    const float pixelsPerUnit = drawingScale(g);
    // The shapes are rebuilt only when the drawing scale changes. The comparison is exact, so any
    // change of scale rebuilds them.
    if (handleShapes.pixelsPerUnit != pixelsPerUnit)
    {
        // The default measurement tolerance, taken in pixels, converted to page units: at 2 pixels
        // per unit it halves.
        const float tolerance = juce::Path::defaultToleranceForMeasurement / pixelsPerUnit;
        auto outlined = [tolerance](const juce::Path& path, float width) {
            juce::Path outline;
            juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath(outline, path);
            return flattened(outline, tolerance);
        };
        handleShapes.pixelsPerUnit = pixelsPerUnit;
        // Ring radius 15 and disc radius 8.5. The rim is a 1.5-wide stroke of the disc's outline,
        // filled separately in ink over the disc.
        handleShapes.ring = pieceOutline(dashed(circle({ 0.0, 0.0 }, 15.0), 2.0f, 3.0f, 0.0f), 1.0f, pixelsPerUnit);
        handleShapes.disc = flattened(circle({ 0.0, 0.0 }, 8.5), tolerance);
        handleShapes.rim = outlined(handleShapes.disc, 1.5f);
        handleShapes.arrow = outlined(handleArrow(), 1.3f);
    }
    const juce::Path& ring = handleShapes.ring;
    const juce::Path& disc = handleShapes.disc;
    const juce::Path& rim = handleShapes.rim;
    const juce::Path& arrow = handleShapes.arrow;
    // h.pos is in figure coordinates. Only the handles of the requested figure are drawn, each
    // shape filled translated to its handle.
    for (size_t i = 0; i < handles.size(); ++i)
    {
        const Handle& h = handles[i];
        if (h.figure != figure)
            continue;
        const auto at = juce::AffineTransform::translation(static_cast<float>(h.pos.x), static_cast<float>(h.pos.y));
        // Lit while hovered or held, so a dragged ring stays ochre even when the pointer slips off
        // it.
        const bool lit = static_cast<int>(i) == hoverHandle || static_cast<int>(i) == held;
        g.setColour(withAlphaTimes(ink::sienna, 0.9f));
        g.fillPath(ring, at);
        g.setColour(lit ? ink::ochre : ink::paperHi);
        g.fillPath(disc, at);
        g.setColour(ink::ink);
        g.fillPath(rim, at);
        // The arrow is turned to the drag direction before it is moved. Direction (0, 1) gives 90
        // degrees, pointing down the page.
        g.fillPath(arrow, juce::AffineTransform::rotation(static_cast<float>(std::atan2(h.dir.y, h.dir.x))).followedBy(at));
    }
}

// Measures an enlarged pose rather than the current one: the gape raised by a fixed offset and
// clamped to 0.03..1, the pouch at full swell, and the body scaled by 1.03.
PlatePage::Impl::Extent PlatePage::Impl::extent(const anatomy::Params& values)
{
    Pose pose;
    pose.gape = std::clamp(values.gape + 0.2865712845872615, 0.03, 1.0);
    pose.volume = kPouchMaxVolume * values.pouch; // the largest the pouch can swell
    pose.bodyScale = 1.03;
    const Geom geom = birdGeom(values, pose);

    // Starting corners lie far outside any coordinate, so the first point taken sets both of them.
    V lo { 1e9, 1e9 }, hi { -1e9, -1e9 };
    auto take = [&lo, &hi](V p) {
        lo = { std::min(lo.x, p.x), std::min(lo.y, p.y) };
        hi = { std::max(hi.x, p.x), std::max(hi.y, p.y) };
    };
    // Only outline points up to kCutSlack past the cut along U count. The beak tips are added
    // apart from the outline, the upper one reaching kBeakTipReach further along AX.
    for (const V& p : geom.outline)
        if (dot(p - geom.cutCentre, U) <= kCutSlack) // on the head's side of the cut
            take(p);
    take(geom.upperTip + kBeakTipReach * AX);
    take(geom.lowerTip);

    Extent e;
    e.min = lo;
    e.size = hi - lo;
    // The largest scale that fits both sides of the box. For example, an extent 1.5 times the box
    // width and 0.5 times its height gives scale 1/1.5, limited by width.
    e.scale = std::min(kFitBoxWidth / e.size.x, kFitBoxHeight / e.size.y);
    return e;
}

void PlatePage::Impl::updateFitTargets()
{
    // While any handle other than size is dragged, the fit holds still. Dragging size keeps
    // refitting, and a drag index outside the table does not freeze it.
    const bool frozen = drag.has_value() && drag->handle >= 0 && drag->handle < static_cast<int>(handles.size())
                        && handles[static_cast<size_t>(drag->handle)].name != "size";
    if (frozen)
        return; // the drawing must not slide away under the pointer
    const anatomy::Params shown = anatomy::sanitised(current);
    // These five values are compared exactly against fitKey, the last set measured, so extent runs
    // only when one of them changes.
    const double key[5] = { shown.size, shown.trachea_mm, shown.pouch, shown.beak_mm, shown.gape };
    if (std::equal(std::begin(key), std::end(key), std::begin(fitKey)))
        return;
    std::copy(std::begin(key), std::end(key), std::begin(fitKey));
    const Extent e = extent(shown);
    // From the finch's own fit, the scale grows as (size / 2)^0.4 but never beyond what the box
    // allows. Size 4 gives about 1.32 * finchFit.
    const double s = std::min(finchFit * std::pow(shown.size / 2.0, 0.4), e.scale);
    fitScaleTarget = s;
    // Centres the scaled extent: the spare room in the box is split evenly, and the extent's
    // scaled min corner is moved to that spot.
    fitXTarget = (kFitBoxWidth - e.size.x * s) / 2.0 + kFitBoxX - s * e.min.x;
    fitYTarget = (kFitBoxHeight - e.size.y * s) / 2.0 + kFitBoxY - s * e.min.y;
}

void PlatePage::Impl::followFit(double dt)
{
    // The three values each ease toward their own target with the same time parameter.
    fitScale = follow(fitScale, fitScaleTarget, dt, kFitSeconds);
    fitX = follow(fitX, fitXTarget, dt, kFitSeconds);
    fitY = follow(fitY, fitYTarget, dt, kFitSeconds);
}

bool PlatePage::Impl::fitMoving() const
{
    // The glide counts as finished within 0.0001 of scale and 0.05 units in x and y.
    return std::abs(fitScale - fitScaleTarget) > 0.0001 || std::abs(fitX - fitXTarget) > 0.05
           || std::abs(fitY - fitYTarget) > 0.05;
}

// Jumps to the targets without a glide. The targets are refreshed first, but that refresh is
// skipped during a non-size drag, when the old targets are used.
void PlatePage::Impl::settleFit()
{
    updateFitTargets();
    fitScale = fitScaleTarget;
    fitX = fitXTarget;
    fitY = fitYTarget;
}

juce::AffineTransform PlatePage::Impl::steadyTransform() const
{
    return steadyTransformAt(drawAngle, drawPivot);
}

// Applied in order: rotation about the pivot by angle in degrees, then scaling about the origin,
// then translation by fitX and fitY.
juce::AffineTransform PlatePage::Impl::steadyTransformAt(double angle, V pivot) const
{
    const auto radians = static_cast<float>(angle) * juce::MathConstants<float>::pi / 180.0f;
    return juce::AffineTransform::rotation(radians, static_cast<float>(pivot.x), static_cast<float>(pivot.y))
        .scaled(static_cast<float>(fitScale))
        .translated(static_cast<float>(fitX), static_cast<float>(fitY));
}

} // namespace orvane::ui
