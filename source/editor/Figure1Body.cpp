// The inside of Fig. 1's bird, engraved in bird units under the bird
// transform: skin, skeleton, air sacs, lungs, muscles, the air way and the
// signs of the song. Every moving term that is not a breath carries the
// loudness (or the gasp), so a silent bird stands still.

#include "Figure1Parts.h"
#include "PlateState.h"

#include <cmath>

namespace orvane::ui
{
namespace
{
// Kept to full double precision so that the degree-to-radian conversion in atDegrees loses
// nothing.
constexpr double kPi = 3.14159265358979323846;

// Turns a direction a quarter turn, (x, y) to (-y, x), and keeps its length, so a unit direction
// gives a unit normal.
V nrm(V d) { return { -d.y, d.x }; }

// Gives the unit vector at an angle in degrees; for example, 0 gives (1, 0) and 90 gives (0, 1) up
// to rounding.
V atDegrees(double degrees)
{
    const double a = degrees * kPi / 180.0;
    return { std::cos(a), std::sin(a) };
}

// Lays a wide coloured stroke first and then a fine ink line over the same path, so the ink reads
// on a soft band of colour.
void strokeTwice(juce::Graphics& g, const juce::Path& p, float wide, juce::Colour under, float underAlpha, float fine,
                 float fineAlpha)
{
    stroke(g, p, wide, under, underAlpha);
    stroke(g, p, fine, ink::ink, fineAlpha);
}

// Short strokes inward from every vertex of the silhouette.
juce::Path outlineHatching(const std::vector<V>& outline)
{
    juce::Path hatch;
    for (size_t i = 0; i < outline.size(); ++i)
    {
        const V p = outline[i];
        // The modulo makes the last vertex look towards the first, which closes the ring. An empty
        // outline never enters the loop, so the modulo never divides by zero.
        const V d = unit(outline[(i + 1) % outline.size()] - p);
        const V n = nrm(d); // into the bird, the outline running clockwise
        // Each hatch starts 2 units inside the vertex, runs to 9 units in, and slants 4 units back
        // against the running direction.
        hatch.addPath(segment(p + 2.0 * n, p + 9.0 * n - 4.0 * d));
    }
    return hatch;
}

// A straight line through the body, given as a start, a unit direction and a length, along which
// the vertebrae and ribs are placed.
struct Spine
{
    V start, dir;
    double length;
};

Spine backbone(V tb)
{
    const V s0 { -50.0, 32.0 }; // behind the skull
    // The tail end of the spine lies 160 units along U and 96 units against UN from the trachea
    // base, so the spine follows the bird's pose.
    const V s1 = tb + 160.0 * U - 96.0 * UN;
    const V span = s1 - s0;
    // The length is kept apart from the unit direction so that callers can step along the spine by
    // distance.
    return { s0, unit(span), std::hypot(span.x, span.y) };
}

juce::Path vertebrae(const Spine& spine)
{
    const V d = spine.dir, n = nrm(spine.dir);
    std::vector<V> box(4);
    juce::Path path;
    // Boxes 11 units long and 9 wide are centred every 15 units from 6 units in. A length of 100
    // gives centres at 6, 21, 36, 51, 66, 81 and 96, which is seven boxes.
    for (double s = 6.0; s < spine.length; s += 15.0)
    {
        const V c = spine.start + s * d;
        box = { c - 5.5 * d - 4.5 * n, c + 5.5 * d - 4.5 * n, c + 5.5 * d + 4.5 * n, c - 5.5 * d + 4.5 * n };
        path.addPath(poly(box));
    }
    return path;
}

// A larger breast (t > 1) makes the ribs longer and flatter.
juce::Path ribs(const Spine& spine, V tb, double t)
{
    // The trace starts 30 units before the point of the spine nearest the trachea base, found by
    // projecting onto the spine's direction.
    const double s0 = dot(spine.dir, tb - spine.start) - 30.0;
    const double k1 = 46.0 - 60.0 * (t - 1.0);
    // At t = 1 the ends sit 46 along U and 150 along UN. At t = 1.1 they sit 40 and 176, so the
    // ribs reach further and bend less.
    const double k2 = 150.0 + 260.0 * (t - 1.0);
    juce::Path path;
    // The offsets 0, 27, 54, 81, 108 and 135 stay below 150, so there are always six ribs.
    for (double s = s0; s < s0 + 150.0; s += 27.0)
    {
        const V c = spine.start + s * spine.dir;
        moveTo(path, c);
        quadTo(path, c + 70.0 * UN - 22.0 * U, c + k2 * UN + k1 * U);
    }
    return path;
}

void paintKeel(juce::Graphics& g, const Geom& geom, const Patterns& patterns)
{
    std::vector<V> outer, inner;
    // The angles run -8, -2, … 70, which is 14 points on an arc 15 units inside the body circle.
    // The breastbone label in Fig1Text sits on this same arc at 22 degrees.
    for (int a = -8; a <= 70; a += 6)
    {
        const V u = atDegrees(a);
        const V o = geom.bodyCentre + (geom.bodyRadius - 15.0) * u;
        outer.push_back(o);
        // The inner line sits 6 units further towards the centre, inside the 9-unit bone band
        // drawn on the outer points.
        inner.push_back(o - 6.0 * u);
    }
    strokePat(g, polyline(outer), patterns.bone, 9.0f, 1.0f);
    stroke(g, polyline(inner), 0.7f, ink::ink, 0.6f);
}

void paintAirSacs(juce::Graphics& g, V tb, double airFill, double breath, const Patterns& patterns)
{
    // The air fill scales every sac, from 0.6 at empty to 1.04 at full. The breath swells only the
    // second sac, by up to 35 % at a breath of 1.
    const double f = 0.6 + 0.44 * airFill;
    const double b = 1.0 + 0.35 * breath;
    const struct
    {
        V centre;
        double rx, ry;
    } sacs[5] = {
        { tb - 8.0 * U, 64.0 * f, 46.0 * f },
        { tb + 62.0 * U + 58.0 * UN, 44.0 * f * b, 33.0 * f * b },
        { tb + 120.0 * U - 8.0 * UN, 54.0 * f, 40.0 * f },
        { tb + 105.0 * U - 95.0 * UN, 50.0 * f, 44.0 * f },
        { tb - 78.0 * U - 42.0 * UN, 30.0 * f, 19.0 * f },
    };
    for (const auto& sac : sacs)
    {
        const juce::Path shape = turnedEllipse(sac.centre, sac.rx, sac.ry, 120.0);
        fillPat(g, shape, patterns.airSac, 0.9f);
        // Dashes are 5 units on and 3 off; strokePieces strokes the pieces that dashed returns.
        strokePieces(g, dashed(shape, 5.0f, 3.0f, 0.0f), 0.9f, ink::sacEdge, 0.9f);
    }
}

void paintLungs(juce::Graphics& g, V tb, double airFill, double loudFlutter, const Patterns& patterns)
{
    const double rx = 35.0 + 3.0 * airFill;
    // Only the height of the lungs picks up the loudness-times-flutter term, so a silent bird's
    // lungs move only with the air fill.
    const double ry = 22.0 + 5.0 * airFill + 0.8 * loudFlutter;
    // 80 units from the base along each bronchus, at 148 and 100 degrees.
    const juce::Path lungs[2] = { turnedEllipse(tb + V { -67.84384769251407, 42.3935411386564 }, rx, ry, 148.0),
                                  turnedEllipse(tb + V { -13.891854213354424, 78.78462024097664 }, rx, ry, 100.0) };
    for (const juce::Path& lung : lungs)
    {
        fillPat(g, lung, patterns.lung, 1.0f);
        stroke(g, lung, 0.8f, ink::ink);
    }
}

// The two muscles of the vocal organ; with no wobble they mirror each other.
void paintMuscles(juce::Graphics& g, V tb, double tension, double wobble, double tremor, double loudFlutter,
                  const Patterns& patterns)
{
    for (const double side : { -1.0, 1.0 })
    {
        const juce::Path muscle = fig1Muscle(tb, side, tension, wobble, tremor, loudFlutter);
        fillPat(g, muscle, patterns.muscle, 1.0f);
        stroke(g, muscle, 0.9f, ink::ink);
    }
}
} // namespace

juce::Path fig1Muscle(V tb, double side, double tension, double wobble, double tremor, double loudFlutter)
{
    // The wobble adds to side -1 and takes from side 1. With a tension of 0.5 and a wobble of 0.1,
    // side -1 gets m = 0.6 and side 1 gets 0.4.
    const double m = side < 0.0 ? tension + wobble : tension - wobble;
    // The bulge width grows with m. With m = 0.6 and no tremor or flutter, w = 22 + 9 = 31 units.
    const double w = 22.0 + 15.0 * m + 9.0 * tremor + 1.2 * loudFlutter;
    const V b = tb - 26.0 * U;
    // The far end of the muscle slides 10 units along U per unit of m and sits 8.5 units to its
    // own side of the centre line.
    const V s = tb + (10.0 * m - 66.0) * U + 8.5 * side * UN;
    juce::Path muscle;
    moveTo(muscle, s);
    // One curve bows out to w on its side and ends at the tip near the trachea base; the second
    // returns close to the centre line, so the closed shape is a lens.
    quadTo(muscle, b + side * w * UN, tb + 9.0 * U + 14.0 * side * UN);
    quadTo(muscle, b + 9.0 * side * UN, s);
    muscle.closeSubPath();
    return muscle;
}

void PlatePage::Impl::paintBody(juce::Graphics& g, const Geom& geom, double bodyScale, double loud,
                                double flutter) const
{
    const V tb = geom.tracheaBase;
    // The breath and the tremor come from the sanitised copy, while airFill, tension and wobble
    // are read straight from the page.
    const auto shown = fenwip::model::anatomy::sanitised(current);
    // Loudness times flutter, so that when the loudness is zero the lungs and muscles lose their
    // flutter term.
    const double loudFlutter = loud * flutter;

    // Drawing order sets the layering: skin, then skeleton, sacs, lungs, muscles, air way, mouth,
    // pouch outlines, windpipe rings and the song signs on top.
    fillPat(g, poly(geom.outline), patterns.skin, 0.5f);
    strokePieces(g, outlineHatching(geom.outline), 0.8f, ink::ink, 0.5f);

    const Spine spine = backbone(tb);
    strokeTwice(g, ribs(spine, tb, bodyScale), 3.2f, ink::rib, 0.8f, 0.6f, 0.45f);
    // The skull is an ellipse at fixed bird coordinates. It gets a bone band first and then a fine
    // ring 3 units outside it.
    strokePat(g, turnedEllipse({ -12.0, -16.0 }, 55.0, 47.0, 0.0), patterns.bone, 6.0f, 0.9f);
    stroke(g, turnedEllipse({ -12.0, -16.0 }, 58.0, 50.0, 0.0), 0.6f, ink::ink, 0.5f);
    const juce::Path bones = vertebrae(spine);
    fillPat(g, bones, patterns.bone, 1.0f);
    stroke(g, bones, 0.7f, ink::ink);
    paintKeel(g, geom, patterns);

    paintAirSacs(g, tb, airFill, shown.breath, patterns);
    paintLungs(g, tb, airFill, loudFlutter, patterns);
    paintMuscles(g, tb, tension, wobble, shown.tremor, loudFlutter, patterns);
    paintAirWay(g, *this, geom, loud, flutter);
    fillPat(g, geom.mouth, patterns.air, 1.0f);
    // The largest pouch is dashed 4 on 3 off, and the smallest is dotted 1 on 3 off.
    strokePieces(g, dashed(circle(geom.pouchMaxCentre, geom.pouchMaxRadius), 4.0f, 3.0f, 0.0f), 0.8f, ink::ink, 0.7f);
    strokePieces(g, dashed(circle(geom.pouchMinCentre, geom.pouchMinRadius), 1.0f, 3.0f, 0.0f), 0.6f, ink::ink, 0.6f);

    juce::Path rings;
    // Ring bars 13 units across are placed every 8 units from 7 and stop 12 short of the end. A
    // windpipe length of 60 gives bars at 7, 15, 23, 31, 39 and 47.
    for (double s = 7.0; s < geom.windpipeLength - 12.0; s += 8.0)
    {
        const V c = G0 + s * U;
        rings.addPath(segment(c - 6.5 * UN, c + 6.5 * UN));
    }
    strokePieces(g, rings, 1.0f, ink::ink, 0.6f);

    paintSongSigns(g, *this, geom, loud, flutter);
}

} // namespace orvane::ui
