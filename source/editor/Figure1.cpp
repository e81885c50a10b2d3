// Fig. 1: the bird in section, fitted into its box, lettered with live
// notes, with the scale of millimetres and the handles of seven anat values.

#include "Figure1Parts.h"
#include "PlateState.h"

#include <cmath>

namespace orvane::ui
{
namespace
{
namespace anatomy = fenwip::model::anatomy;

// The frame is the size of the figure's region; paintFig1 clips to it, and the label columns
// measure their room against its width.
const float kFrameWidth = kFig1Region.getWidth(), kFrameHeight = kFig1Region.getHeight();
constexpr float kMargin = 4.0f; // between a label and the frame

// The lower bill is painted first, so the upper bill lies over it wherever the two overlap near
// the corner.
void paintBeak(juce::Graphics& g, const Geom& geom, const Patterns& patterns)
{
    for (const juce::Path* bill : { &geom.lowerBill, &geom.upperBill })
    {
        fillPat(g, *bill, patterns.beak, 1.0f);
        stroke(g, *bill, 1.6f, ink::ink, 1.0f, true);
    }
    g.setColour(ink::ink);
    g.fillPath(turnedEllipse(geom.nostril, 3.2, 1.5, 7.0));
}

void paintEye(juce::Graphics& g, bool shut)
{
    // The eye is fixed in bird units, ahead of and above the head's centre, and does not move with
    // any anatomy value.
    const juce::Rectangle<float> disc(9.5f, -34.5f, 25.0f, 25.0f);
    juce::Path rim;
    rim.addEllipse(disc);
    g.setColour(shut ? ink::rib : ink::eye);
    g.fillEllipse(disc);
    stroke(g, rim, 0.7f, ink::ink);
    // A shut eye keeps the filled disc and its rim, adds only the lid curve, and skips the pupil
    // and the highlight.
    if (shut)
    {
        juce::Path lid;
        lid.startNewSubPath(10.5f, -20.0f);
        lid.quadraticTo(22.0f, -14.0f, 33.5f, -20.0f);
        stroke(g, lid, 1.2f, ink::ink);
        return;
    }
    g.setColour(ink::ink);
    g.fillEllipse(13.5f, -30.5f, 17.0f, 17.0f);
    g.setColour(ink::paperHi);
    g.fillEllipse(22.1f, -27.3f, 5.0f, 5.0f);
}

// Arcs leaving the beak at 150 units a second; spaced wider as the tension falls.
void paintSoundWaves(juce::Graphics& g, V from, double tension, double clock, double loudness)
{
    // The test is written as !(x > 0), so a NaN loudness also returns early.
    if (!(loudness > 0.0))
        return; // fully transparent in silence
    // Spacing runs from 20 at tension 1 to 46 at tension 0. The five arcs share one period of five
    // spacings, so they stay evenly apart as they travel outward.
    const double spacing = 20.0 + 26.0 * (1.0 - tension);
    const double period = 5.0 * spacing;
    for (int k = 0; k < 5; ++k)
    {
        // Each radius cycles from 12 up to period + 12. For example, with spacing 20 and clock
        // 0.1, arc 0 is at 15 + 12 = 27 and arc 1 is at 35 + 12 = 47.
        const double r = std::fmod(150.0 * clock + k * spacing, period) + 12.0;
        juce::Path arc;
        arc.addCentredArc(static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(r),
                          static_cast<float>(r), 0.0f, 0.9948377f, 2.3911011f, true);
        // Alpha falls linearly toward zero as the radius nears period + 12, so each arc fades as
        // it spreads. Both the stroke width and the alpha grow with loudness.
        stroke(g, arc, static_cast<float>(1.0 + 1.3 * loudness), ink::ink,
               static_cast<float>((1.0 - r / (period + 12.0)) * 0.85 * loudness));
    }
}

// The scale bar stands 7 units to the millimetre like the windpipe and the
// pouch; the beak is drawn at 9 units to the millimetre, so its length
// cannot be read on this scale.
void paintMillimetreScale(juce::Graphics& g, double fitScale, double size)
{
    // Screen units per millimetre after fitting, with the size factor divided out; for example,
    // fitScale 1 and size 1 give 7.
    const double unitsPerMm = fitScale * 7.0 / size;
    const int n = scaleMillimetres(unitsPerMm);
    // s is the bar's length for n millimetres; the filled block covers its first half, and ticks
    // mark both ends and the middle.
    const auto s = static_cast<float>(n * unitsPerMm);
    g.setColour(ink::ink);
    g.fillRect(800.0f, 681.5f, s / 2.0f, 5.0f);
    juce::Path ticks;
    auto add = [&ticks](float x1, float y1, float x2, float y2) {
        ticks.startNewSubPath(x1, y1);
        ticks.lineTo(x2, y2);
    };
    add(800.0f, 684.0f, 800.0f + s, 684.0f);
    add(800.0f, 679.0f, 800.0f, 689.0f);
    add(800.0f + s / 2.0f, 681.0f, 800.0f + s / 2.0f, 687.0f);
    add(800.0f + s, 679.0f, 800.0f + s, 689.0f);
    stroke(g, ticks, 1.0f, ink::ink);
    text(g, "0", 800.0f, 675.0f, Type::Scale, Anchor::Centre);
    text(g, juce::String(n) + " mm", 800.0f + s, 675.0f, Type::Scale, Anchor::Centre);
    text(g, scaleCaption(size), 952.0f, 701.0f, Type::Small, Anchor::Right);
}

V fig1HandlePoint(const juce::String& name, const Geom& geom, const anatomy::Params& shown, double airFill, bool& known)
{
    known = true;
    const V tb = geom.tracheaBase;
    if (name == "beak")
        return geom.upperTip;
    if (name == "gape")
        return geom.lowerMid;
    if (name == "pouch")
        return geom.pouchGrip;
    if (name == "trachea")
        return tb + 34.0 * UN + 14.0 * U;
    if (name == "size")
        return 78.0 * SIZE_AX; // on the head's circle, up and back
    // The tremor handle moves outward along UN by 9 units per unit of tremor.
    if (name == "tremor")
        return tb - 26.0 * U - (34.0 + 9.0 * shown.tremor) * UN;
    if (name == "breath")
    {
        // On the rim of the second air sac.
        const double f = 0.6 + 0.44 * airFill;
        const double b = 1.0 + 0.35 * shown.breath;
        return tb + 62.0 * U + (58.0 + 33.0 * f * b) * UN;
    }
    // Only the seven names above are known. For any other name the caller leaves that handle's
    // position untouched.
    known = false;
    return {};
}
} // namespace

Pose fig1Pose(const PlatePage::Impl& page)
{
    Pose pose;
    pose.gape = page.shownGape;
    // The pouch volume is animated as a logarithm and exponentiated here.
    pose.volume = std::exp(page.pouchLogVolume);
    // The breast radius factor is 0.945 at airFill 0 and 1.03 at airFill 1, and full loudness
    // takes a further 0.012 off it.
    pose.bodyScale = 0.945 + 0.085 * page.airFill - 0.012 * page.loudness;
    // The swell oscillates with the flutter phase, up to 1.6 units either way at loudness 1.
    pose.pouchSwell = 1.6 * page.loudness * std::sin(page.flutterPhase);
    return pose;
}

Geom PlatePage::Impl::poseFig1(const Pose& pose)
{
    const anatomy::Params shown = anatomy::sanitised(current);
    const Geom geom = birdGeom(shown, pose);
    // The head tilt is stored negated, with the trachea base as the pivot, before the steady
    // transform for the handles is built.
    drawAngle = -headTilt;
    drawPivot = geom.tracheaBase;
    const juce::AffineTransform steady = steadyTransform();
    for (Handle& h : handles)
    {
        bool known = false;
        const V point = fig1HandlePoint(h.name, geom, shown, airFill, known);
        // Handles go through the steady transform alone, without the tremble that paintFig1 adds,
        // which is why they hold still while the bird trembles.
        if (known)
            h.pos = mapped(steady, point);
    }
    return geom;
}

void PlatePage::Impl::paintFig1(juce::Graphics& g)
{
    const anatomy::Params shown = anatomy::sanitised(current);
    const Pose pose = fig1Pose(*this);
    // Besides returning the geometry, this call moves the handles, so their positions are current
    // when paintHandles runs at the end.
    const Geom geom = poseFig1(pose);

    juce::Graphics::ScopedSaveState frame(g);
    g.addTransform(juce::AffineTransform::translation(kFig1Region.getPosition()));
    g.reduceClipRegion(0, 0, static_cast<int>(kFrameWidth), static_cast<int>(kFrameHeight));
    // Tiles are sampled from the level that matches the drawing's scale
    // (fillPat), which makes nearest-pixel sampling good enough and cheaper.
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);

    {
        // The bird trembles with the loudness; labels and handles hold still.
        const auto tremble = juce::AffineTransform::translation(
            static_cast<float>(0.7 * loudness * std::cos(1.31 * flutterPhase)),
            static_cast<float>(0.7 * loudness * std::sin(flutterPhase)));
        // When this block ends the untrembled transform is restored, so the labels, handles and
        // scale are drawn afterwards without the tremble.
        juce::Graphics::ScopedSaveState bird(g);
        g.addTransform(steadyTransform().followedBy(tremble));
        {
            juce::Graphics::ScopedSaveState inside(g);
            // The body is clipped to the head's side of the cut. In the next block the cut line
            // itself is clipped to the silhouette, so it does not run past the outline.
            g.reduceClipRegion(poly(geom.keepRegion));
            paintBody(g, geom, pose.bodyScale, loudness, std::sin(flutterPhase));
            stroke(g, poly(geom.outline), 2.2f, ink::ink);
        }
        {
            juce::Graphics::ScopedSaveState across(g);
            g.reduceClipRegion(poly(geom.outline));
            stroke(g, polyline(geom.cutLine), 2.2f, ink::ink);
        }
        // The beak, eye and sound waves come after both clipped blocks, so the cut does not trim
        // them, though they still tremble.
        paintBeak(g, geom, patterns);
        // The eye is drawn shut whenever blinkLeft is above zero.
        paintEye(g, blinkLeft > 0.0);
        paintSoundWaves(g, geom.tipMid, tension, clock, loudness);
    }

    paintLabels(g, geom);
    paintHandles(g, 1);
    paintMillimetreScale(g, fitScale, shown.size);
}

void PlatePage::Impl::paintLabels(juce::Graphics& g, const Geom& geom) const
{
    const std::vector<Label> labels = fig1PlacedLabels(geom, steadyTransform());

    Fig1Readings readings;
    readings.shown = anatomy::sanitised(current);
    readings.ringHz = ringHz;
    readings.tension = tension;
    readings.highSide = highSide;
    readings.singEnv = singEnv;
    readings.gasp = gasp;
    readings.airFill = airFill;
    readings.minVolume = minVolume;
    readings.maxVolume = maxVolume;
    readings.restVolume = restVolume;

    juce::Path leaders, dots;
    for (const Label& label : labels)
    {
        // A positive side puts the label in the right column at x 736, anchored on its left; any
        // other side puts it at x 196, anchored on its right.
        const bool right = label.side > 0;
        const float column = right ? 736.0f : 196.0f;
        const Anchor anchor = right ? Anchor::Left : Anchor::Right;
        const auto y = static_cast<float>(label.y);
        // Kept within the frame, squeezed if a face sets them wider than the column.
        const float room = right ? kFrameWidth - kMargin - column : column - kMargin;
        textFitted(g, label.title, column, y, Type::Label, room, {}, anchor);
        textFitted(g, fig1Note(label.key, readings), column, y + 15.0f, Type::Note, room, {}, anchor);
        // Each leader starts 6 units from its column (at 730 or 202) and 4 units above the label's
        // y, and runs to the label's anchor point.
        leaders.addPath(segment({ right ? 730.0 : 202.0, label.y - 4.0 }, label.anchor));
        dots.addPath(circle(label.anchor, 2.0));
    }
    // Leaders and dots are collected into two paths and drawn once each after the loop.
    strokePieces(g, leaders, 0.7f, ink::ink);
    g.setColour(ink::ink);
    g.fillPath(dots);
}

} // namespace orvane::ui
