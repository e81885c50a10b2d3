/*
 * Paints the air passages inside Fig. 1's bird and the signs of singing. paintAirWay draws the
 * pouch, throat, neck, windpipe, the ellipse at the windpipe's base and the bronchi twice: first a
 * wider ink pass, then the air tile over it, so an ink border shows around every passage.
 * paintSongSigns then adds the ringing, humming arcs and standing wave while the bird is loud, the
 * dashed air streams from each bronchus to the beak's tip, and the two lips, whose flutter scales
 * with each side's share.
 */
#include "Figure1Parts.h"

#include <cmath>

namespace orvane::ui
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

struct AirPass
{
    double extra;   // added to the stroke widths: the border shows around the air
    double grow;    // added to the radii of the filled shapes
    bool tissue;    // fill with the air tile rather than ink
};

void fillAir(juce::Graphics& g, const juce::Path& p, const AirPass& pass, const Patterns& patterns)
{
    if (pass.tissue)
        fillPat(g, p, patterns.air, 1.0f);
    else
    {
        g.setColour(ink::ink);
        g.fillPath(p);
    }
}

void strokeAir(juce::Graphics& g, const juce::Path& p, double width, const AirPass& pass, const Patterns& patterns,
               bool flatEnds = false)
{
    // The pass's extra width is added to every stroke, so the ink pass is 3.2 units wider than the
    // tile drawn over it.
    const auto w = static_cast<float>(width + pass.extra);
    if (pass.tissue)
        strokePat(g, p, patterns.air, w, 1.0f, flatEnds);
    else
        stroke(g, p, w, ink::ink, 1.0f, flatEnds);
}

// Three rings grow out from the pouch's centre 2.6 times a second and fade at the rim.
void paintPouchRinging(juce::Graphics& g, const Geom& geom, double clock, double loud)
{
    for (const double k : { 0.0, 1.0 / 3.0, 2.0 / 3.0 })
    {
        // The three rings are a third of a cycle apart. Each phase is the fractional part of x and
        // runs from 0 to 1 every 1/2.6 seconds.
        const double x = 2.6 * clock + k;
        const double phase = x - std::floor(x);
        // The radius grows from 15% to 95% of the pouch radius, never below 1, while the opacity
        // falls to zero as the phase nears 1.
        const double r = std::max(1.0, (0.15 + 0.8 * phase) * geom.pouchRadius);
        stroke(g, circle(geom.pouchCentre, r), 1.1f, ink::sienna, static_cast<float>((1.0 - phase) * 0.75 * loud));
    }
}

juce::Path hummingArcs(V tb, double flutter)
{
    // The outer and inner arcs move outward by 2.2 units per unit of flutter, and the middle arc
    // moves the opposite way.
    const double w = 2.2 * flutter;
    const struct
    {
        double distance, half;
    } arcs[3] = { { 19.0 + w, 7.0 }, { 25.0 - w, 9.0 }, { 31.0 + w, 11.0 } };
    juce::Path path;
    for (const double side : { -1.0, 1.0 })
        for (const auto& arc : arcs)
        {
            // Each arc is mirrored on both sides of the windpipe along UN and bows 3.5 units
            // further out at its middle.
            const V p = tb + side * arc.distance * UN;
            moveTo(path, p - arc.half * U);
            quadTo(path, p + 3.5 * side * UN, p + arc.half * U);
        }
    return path;
}

// Widest where a tube of the windpipe's length, sounding at the ring
// frequency, has its pressure peaks (s / 7 turns bird units into mm).
juce::Path standingWave(const Geom& geom, double ringHz, double flutter, double flutterPhase)
{
    // The wave number is in radians per metre for sound at 350 m/s; for example, 350 Hz gives 2 pi
    // per metre. Multiplying s / 7 by 0.001 turns millimetres into metres.
    const double kw = 2.0 * kPi * ringHz / 350.0;
    const double amp = 0.3 + 0.7 * (0.5 + 0.5 * flutter);
    std::vector<V> upper, lower;
    for (double s = 0.0; s <= geom.windpipeLength; s += 5.0)
    {
        // The |cos| term peaks at 5.6 * amp units at each pressure maximum, and the small sine
        // ripple travels along the pipe with the flutter phase.
        const double a = 5.6 * amp * std::abs(std::cos(kw * s / 7.0 * 0.001)) + 0.9 * std::sin(0.35 * s - 1.7 * flutterPhase);
        const V base = geom.tracheaBase - s * U;
        upper.push_back(base + a * UN);
        lower.push_back(base - a * UN);
    }
    // The lower edge is appended reversed, so the two edges form one closed outline around the
    // pipe.
    upper.insert(upper.end(), lower.rbegin(), lower.rend());
    return poly(upper);
}

void paintAirStreams(juce::Graphics& g, const Geom& geom, double sideLeft, double sideRight, double strength,
                     double airFlowPhase)
{
    // A NaN or non-positive strength draws no streams.
    if (!(strength > 0.0))
        return;
    // Both streams follow this shared route from the trachea base through the pouch and throat to
    // the tip; only the starting bronchus differs.
    const V route[6] = { geom.tracheaBase, G0, geom.pouchCentre, geom.throatEnd, geom.gapeCorner, geom.tipMid };
    const std::pair<V, double> streams[2] = { { geom.leftBronchus, sideLeft }, { geom.rightBronchus, sideRight } };
    for (const auto& [start, side] : streams)
    {
        std::vector<V> points { start };
        points.insert(points.end(), std::begin(route), std::end(route));
        // The negated air phase shifts the dashes as the phase advances. Each side's opacity runs
        // from a quarter at share 0 to full at share 1, times the strength.
        strokePieces(g, dashed(polyline(points), 1.5f, 9.0f, static_cast<float>(-airFlowPhase)), 1.3f, ink::ink,
               static_cast<float>((0.25 + 0.75 * side) * strength));
    }
}

void paintLip(juce::Graphics& g, V centre, double radius, const Patterns& patterns)
{
    // The radius is held to at least 1.2, so a lip stays visible even when the flutter is negative
    // and large.
    const juce::Path lip = circle(centre, std::max(1.2, radius));
    fillPat(g, lip, patterns.lips, 1.0f);
    stroke(g, lip, 0.6f, ink::ink);
}
} // namespace

void paintAirWay(juce::Graphics& g, const PlatePage::Impl& page, const Geom& geom, double loud, double flutter)
{
    const V tb = geom.tracheaBase;
    const double loudFlutter = loud * flutter;
    // Because pouchCentre lies pouchRadius + 9 along WP from G0, this start point is G0 + 12 WP
    // for any pouch size.
    const juce::Path neck = segment(geom.pouchCentre - (geom.pouchRadius - 3.0) * WP, G0);
    const juce::Path windpipe = segment(G0, tb);
    juce::Path bronchi = segment(tb, geom.leftBronchus);
    bronchi.addPath(segment(tb, geom.rightBronchus));
    // The ink pass must come first: the tile pass is narrower and drawn over it, leaving the ink
    // showing as a border.
    for (const AirPass& pass : { AirPass { 3.2, 1.6, false }, AirPass { 0.0, 0.0, true } })
    {
        fillAir(g, circle(geom.pouchCentre, geom.pouchRadius + pass.grow), pass, page.patterns);
        strokeAir(g, geom.throatLine, 9.0, pass, page.patterns);
        // The neck of the pouch opens while the bird sings.
        strokeAir(g, neck, 2.2 + 5.5 * page.singEnv, pass, page.patterns, true);
        strokeAir(g, windpipe, 13.0, pass, page.patterns);
        fillAir(g,
                turnedEllipse(tb, 12.0 + pass.grow + 1.6 * loudFlutter, 9.5 + pass.grow - 1.2 * loudFlutter, 120.0),
                pass, page.patterns);
        strokeAir(g, bronchi, 9.0, pass, page.patterns);
    }
}

void paintSongSigns(juce::Graphics& g, const PlatePage::Impl& page, const Geom& geom, double loud, double flutter)
{
    const V tb = geom.tracheaBase;
    if (loud > 0.0)
    {
        paintPouchRinging(g, geom, page.clock, loud);
        stroke(g, hummingArcs(tb, flutter), 1.2f, ink::ink, static_cast<float>(0.9 * loud));
        g.setColour(ink::sienna.withAlpha(opacityByte(static_cast<float>(0.7 * loud))));
        g.fillPath(standingWave(geom, page.ringHz, flutter, page.flutterPhase));
    }

    const auto shown = fenwip::model::anatomy::sanitised(page.current);
    const bool twin = fenwip::model::anatomy::secondVoiceOn(shown.twin_st);
    // With the second voice on, both sides sound fully; otherwise highSide splits them, with 0
    // putting all of it on the left and 1 all of it on the right.
    const double sideLeft = twin ? 1.0 : 1.0 - page.highSide;
    const double sideRight = twin ? 1.0 : page.highSide;
    // The streams show at three quarters of gasp even in silence, or at the loudness when that is
    // higher.
    paintAirStreams(g, geom, sideLeft, sideRight, std::max(0.75 * page.gasp, loud), page.airFlowPhase);

    // Each lip rests at radius 3 + 0.8 * lips and flutters by up to 1.5 units at full loudness,
    // scaled by its side's share. The two lips are 2 radians apart in phase.
    const double rest = 3.0 + 0.8 * shown.lips;
    const double phase = 1.2 * page.flutterPhase;
    // Each lip sits 13 units from the trachea base toward its own bronchus.
    paintLip(g, tb + 13.0 * unit(geom.leftBronchus - tb), rest + std::sin(phase) * 1.5 * loud * sideLeft,
             page.patterns);
    paintLip(g, tb + 13.0 * unit(geom.rightBronchus - tb), rest + std::sin(phase + 2.0) * 1.5 * loud * sideRight,
             page.patterns);
}

} // namespace orvane::ui
