// Fig. 2: the vocal organ enlarged, seen from behind, following the song:
// the singing side glows and its lips flutter, the membranes rattle with the
// buzz, air runs up both bronchi and waves rise in the windpipe.

#include "Figure2Geometry.h"
#include "PlateState.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui
{
namespace
{
namespace anatomy = fenwip::model::anatomy;

// The frame's size, taken from kFig2Region, bounds both the clip and the room given to the fitted
// notes.
const float kFrameWidth = kFig2Region.getWidth(), kFrameHeight = kFig2Region.getHeight();
constexpr float kMargin = 4.0f; // between a note and the frame

// Clamps any alpha into 0 to 1 before it reaches a colour, so products of drive and loudness can
// go out of range safely.
float opacity(double value)
{
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

void fillColour(juce::Graphics& g, const juce::Path& p, juce::Colour colour, double alpha)
{
    g.setColour(withAlphaTimes(colour, opacity(alpha)));
    g.fillPath(p);
}

// The path is taken by value, so the caller's copy is untouched. Right-side shapes are reflected
// through mirror(), which maps x to 526 − x.
juce::Path onSide(juce::Path p, bool left)
{
    if (!left)
        p.applyTransform(mirror());
    return p;
}

// A side's shapes, built before anything of the side is drawn.
struct SidePaths
{
    // Every shape of a side is built before drawing, because painting interleaves the sides: both
    // glows, then both membranes, then all four lips.
    Fig2Side values;
    juce::Path outerLip, innerLip, outerReach, innerReach, membrane, glow;
};

SidePaths sidePaths(bool left, const Fig2Inputs& in)
{
    SidePaths s;
    s.values = fig2Side(left, in);
    // The lips are drawn at their current swing. The reach shapes below are drawn at hi, the
    // furthest open position, and filled faintly.
    s.outerLip = onSide(lipShape(true, s.values.swing), left);
    s.innerLip = onSide(lipShape(false, s.values.swing), left);
    s.outerReach = onSide(lipShape(true, s.values.hi), left);
    s.innerReach = onSide(lipShape(false, s.values.hi), left);
    s.membrane = onSide(membrane(in.buzz, in.loudness, in.flutterPhase), left);
    // The glow spans the whole bronchus, from the outer and inner walls at 0 out to 128 units.
    s.glow = onSide(poly({ outerWall(0.0), outerWall(128.0), innerWall(128.0), innerWall(0.0) }), left);
    return s;
}

void paintMuscles(juce::Graphics& g, double tension, double wobble, double tremor, const Patterns& patterns)
{
    for (const bool left : { true, false })
    {
        const juce::Path muscle = fig2Muscle(left, tension, wobble, tremor);
        fillPat(g, muscle, patterns.muscle, 1.0f);
        stroke(g, muscle, 1.0f, ink::ink);
    }
}

std::vector<V> airwayOutline()
{
    // This is a closed outline that runs down the left windpipe wall, round the left bronchus to
    // the fork at (263, 152), and back up the mirrored side. Its corners must match those in
    // walls() so that the fill lines up with the drawn edge.
    return { { 233, 34 },
             { 233, 118 },
             { 221, 146 },
             outerWall(128.0),
             innerWall(128.0),
             { 263, 152 },
             mirrored(innerWall(128.0)),
             mirrored(outerWall(128.0)),
             { 305, 146 },
             { 293, 118 },
             { 293, 34 } };
}

juce::Path rings()
{
    juce::Path p;
    // Six windpipe bars, 13 units apart.
    for (const double y : { 42.0, 55.0, 68.0, 81.0, 94.0, 107.0 })
        p.addPath(segment({ 233.0, y }, { 293.0, y }));
    // Bronchial rings at t = 14, 30, … 126, which is eight per bronchus, each spanning from wall
    // to wall.
    for (double t = 14.0; t <= 126.0; t += 16.0)
    {
        p.addPath(segment(outerWall(t), innerWall(t)));
        p.addPath(segment(mirrored(outerWall(t)), mirrored(innerWall(t))));
    }
    return p;
}

void paintAirStreams(juce::Graphics& g, const SidePaths sides[2], double airFlowPhase)
{
    const V centre { 242.0, 149.0 };
    for (int k = 0; k < 2; ++k)
    {
        // Each stream runs from the far end of the bronchus up the windpipe centre line at x =
        // 263. Index 0 is the left side, matching the order in which the sides are built.
        const juce::Path stream =
            onSide(polyline({ centre + 124.0 * kBronchusDir, centre + 8.0 * kBronchusDir, { 263, 120 }, { 263, 40 } }),
                   k == 0);
        // The dash offset moves with airFlowPhase, so the dashes travel. The 0.15 floor keeps a
        // stream faintly visible at zero drive.
        strokePieces(g, dashed(stream, 2.0f, 10.0f, static_cast<float>(-1.3 * airFlowPhase)), 1.5f, ink::ink,
               opacity(0.15 + 0.85 * sides[k].values.drive));
    }
}

// Each wave rises from the fork to the cut in 1.2 s, fading as it goes.
void paintWindpipeWaves(juce::Graphics& g, double clock, double loudness)
{
    // Written as a negation, so that a NaN loudness also draws nothing.
    if (!(loudness > 0.0))
        return;
    for (int k = 0; k < 4; ++k)
    {
        // Waves rise 70 units per second over an 84-unit run and are spaced 21 units apart. At a
        // clock of 0.6, wave 0 is at y = 76 with alpha (1 − 42/90) · 0.8 · loudness.
        const double y = 118.0 - std::fmod(70.0 * clock + 21.0 * k, 84.0);
        stroke(g, quad({ 241.0, y }, { 263.0, y - 9.0 }, { 285.0, y }), 1.3f, ink::ink,
               opacity((1.0 - (118.0 - y) / 90.0) * 0.8 * loudness));
    }
}

// The arcs pulse from the outer lips, in step on both sides.
juce::Path lipArcs(double flutterPhase)
{
    const V middle = outerWall(41.0);
    const V away { -kBronchusIn.x, -kBronchusIn.y };
    juce::Path arcs;
    for (int k = 0; k < 3; ++k)
    {
        // Radii of 9, 15 and 21 each pulse by ±2 units with a phase that steps by k, so the rings
        // ripple outward.
        const double r = 9.0 + 6.0 * k + 2.0 * std::sin(flutterPhase + k);
        const double h = 8.0 + 2.0 * k;
        const V c = middle + r * away;
        const juce::Path arc = quad(c - h * kBronchusDir, c + 3.0 * away, c + h * kBronchusDir);
        arcs.addPath(arc);
        // Each arc is added once as built and once mirrored, which gives six arcs in step on both
        // sides.
        arcs.addPath(onSide(arc, false));
    }
    return arcs;
}

juce::Path walls()
{
    // Three open polylines: the left outer wall, the inner walls meeting at the fork, and the
    // right outer wall. The bronchus ends and the windpipe top are left open.
    juce::Path p = polyline({ { 233, 34 }, { 233, 118 }, { 221, 146 }, outerWall(128.0) });
    p.addPath(polyline({ innerWall(128.0), { 263, 152 }, mirrored(innerWall(128.0)) }));
    p.addPath(polyline({ mirrored(outerWall(128.0)), { 305, 146 }, { 293, 118 }, { 293, 34 } }));
    return p;
}

juce::Path windpipeCut()
{
    juce::Path p;
    // Four half-waves, each 15 units wide, rise and fall by 7 units across the windpipe top from x
    // = 233 to 293.
    p.startNewSubPath(233.0f, 34.0f);
    p.quadraticTo(240.5f, 27.0f, 248.0f, 34.0f);
    p.quadraticTo(255.5f, 41.0f, 263.0f, 34.0f);
    p.quadraticTo(270.5f, 27.0f, 278.0f, 34.0f);
    p.quadraticTo(285.5f, 41.0f, 293.0f, 34.0f);
    return p;
}

void leaderLabel(juce::Graphics& g, V from, V to, const char* words, Anchor anchor)
{
    stroke(g, segment(from, to), 0.7f, ink::ink);
    g.setColour(ink::ink);
    g.fillPath(circle(to, 1.8));
    // The words start 5 units from the free end of the leader, on the side away from the line,
    // with the baseline 4 units below it.
    const double x = anchor == Anchor::Right ? from.x - 5.0 : from.x + 5.0;
    text(g, words, static_cast<float>(x), static_cast<float>(from.y + 4.0), Type::Label, anchor);
}
} // namespace

void PlatePage::Impl::paintFig2(juce::Graphics& g)
{
    const anatomy::Params shown = anatomy::sanitised(current);
    // The inputs come from the sanitised parameters plus the page's live song state, and every
    // side shape is derived from them.
    const Fig2Inputs in { shown.lips, shown.twin_st, shown.buzz, highSide, loudness, singEnv, flutterPhase };

    // Restores the transform, clip and resampling quality when the function returns, so the page's
    // later painting is unaffected.
    juce::Graphics::ScopedSaveState saved(g);
    g.addTransform(juce::AffineTransform::translation(kFig2Region.getPosition()));
    // Clipped to the frame: nothing may reach page space that no repaint covers.
    g.reduceClipRegion(0, 0, static_cast<int>(kFrameWidth), static_cast<int>(kFrameHeight));
    // Tiles come at the level of the drawing's scale: nearest-pixel sampling suffices.
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);

    // The shapes that never change, built once.
    static const juce::Path airway = poly(airwayOutline()), cartilage = rings(), outline = walls(), cut = windpipeCut(),
                            bone = poly({ { 256, 161 }, { 263, 149 }, { 270, 161 } });

    paintMuscles(g, tension, wobble, shown.tremor, patterns);
    fillPat(g, airway, patterns.air, 1.0f);
    // The order left then right is relied on by paintAirStreams, which mirrors index 1.
    const SidePaths sides[2] = { sidePaths(true, in), sidePaths(false, in) };
    for (const SidePaths& side : sides)
        fillColour(g, side.glow, ink::ochre, 0.42 * side.values.drive);
    strokePieces(g, cartilage, 0.8f, ink::ink, 0.35f);
    paintAirStreams(g, sides, airFlowPhase);
    paintWindpipeWaves(g, clock, loudness);
    for (const SidePaths& side : sides)
    {
        stroke(g, side.membrane, 1.6f, ink::sienna);
        fillColour(g, side.outerReach, ink::sienna, 0.3 * side.values.drive);
        fillColour(g, side.innerReach, ink::sienna, 0.3 * side.values.drive);
    }
    // The lips are painted after the membranes and reach fills, so they sit on top of them.
    for (const SidePaths& side : sides)
        for (const juce::Path* lip : { &side.outerLip, &side.innerLip })
        {
            fillPat(g, *lip, patterns.lips, 1.0f);
            stroke(g, *lip, 1.0f, ink::ink);
        }
    if (loudness > 0.0)
        stroke(g, lipArcs(flutterPhase), 1.1f, ink::sienna, opacity(0.9 * loudness));
    stroke(g, outline, 2.0f, ink::ink);
    stroke(g, cut, 1.0f, ink::ink);
    fillPat(g, bone, patterns.bone, 1.0f);
    stroke(g, bone, 1.0f, ink::ink);

    leaderLabel(g, { 383, 54 }, { 287, 66 }, "Windpipe", Anchor::Left);
    leaderLabel(g, { 413, 112 }, { 321, 112 }, "Muscle", Anchor::Left);
    leaderLabel(g, { 113, 150 }, { 203, 186 }, "Lips (labia)", Anchor::Right);
    leaderLabel(g, { 413, 150 }, { 266, 157 }, "Pessulus", Anchor::Left);

    // The notes change with the values: each is kept within the frame, squeezed if need be.
    textFitted(g, lipsNote(shown.lips), 108.0f, 169.0f, Type::Note, 108.0f - kMargin, {}, Anchor::Right);
    textFitted(g, boneNote(shown.buzz), 418.0f, 169.0f, Type::Small, kFrameWidth - kMargin - 418.0f);
    for (const bool left : { true, false })
    {
        const V label = sideLabelAt(left), remark = sideRemarkAt(left);
        text(g, left ? "Left side" : "Right side", static_cast<float>(label.x), static_cast<float>(label.y),
             Type::Label, Anchor::Centre);
        const auto x = static_cast<float>(remark.x);
        // The width is twice the distance to the nearer frame edge, less the margins, so centred
        // text cannot spill over either side.
        textFitted(g, sideRemark(left, shown.twin_st), x, static_cast<float>(remark.y), Type::Small,
                   2.0f * std::min(x, kFrameWidth - x) - 2.0f * kMargin, {}, Anchor::Centre);
    }

    // The handles are placed from the same sanitised values as the drawing, just before they are
    // painted, so they sit on the shapes they move.
    for (Handle& h : handles)
    {
        if (h.name == "lips")
            h.pos = lipsHandlePos(shown.lips);
        else if (h.name == "twin")
            h.pos = twinHandlePos(shown.twin_st);
        else if (h.name == "buzz")
            h.pos = buzzHandlePos(shown.buzz);
    }
    paintHandles(g, 2);
}

} // namespace orvane::ui
