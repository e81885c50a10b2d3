/*
 * Fig. 1's lettering is built from the bird geometry and a set of readings. fig1Labels anchors the
 * nine labels in bird units, and fig1PlacedLabels maps each anchor through the steady transform
 * before placeLabels sorts each side by height and spreadLabels spaces them out within the top and
 * bottom bounds. fig1Note writes each label's live note by matching its key string, so the keys in
 * fig1Labels and fig1Note must agree. The pouch note uses shownPouchResonanceHz, a resonance
 * worked out from the throat inertance and the volume on show. scaleMillimetres and scaleCaption
 * give the scale bar's length and text.
 */
#include "Figure1Text.h"

#include "Typography.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane::ui
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kRhoC2 = 140874.99999999997; // air: 1.15 x 350^2
constexpr double kThroatInertance = 4575.704613891991;
constexpr double kSpeedOfSound = 350.0;
// A cap applied before the spacing pass, four units below kLabelBottom, which the backward pass
// then enforces.
constexpr double kLabelFloorY = 666.0;

juce::String fixed(double value, int decimals)
{
    return juce::String(value, decimals);
}

// Compares by content rather than by pointer, so a key only has to spell the same as its literal.
bool is(const char* key, const char* name)
{
    return std::strcmp(key, name) == 0;
}

juce::String sideNote(const Fig1Readings& r)
{
    const double twin = r.shown.twin_st;
    if (fenwip::model::anatomy::secondVoiceOn(twin))
        return "both sides sing, " + fixed(std::abs(twin), 1) + " semitones apart";
    if (r.singEnv > 0.3)
    {
        if (r.highSide < 0.35)
            return "the left side sings (low)";
        if (r.highSide > 0.65)
            return "the right side sings (high)";
        return "both sides sing";
    }
    return "two pairs of lips, left & right";
}

juce::String keelNote(const Fig1Readings& r)
{
    // A gasp above 0.4 wins over singing, so a quick breath is named even while a note sounds.
    if (r.gasp > 0.4)
        return "swings out: a quick breath";
    if (r.singEnv > 0.3)
        return "presses in: the air is driven out";
    return "works the bellows (a bird has no diaphragm)";
}
} // namespace

std::vector<Fig1Label> fig1Labels(const Geom& geom)
{
    const V tb = geom.tracheaBase;
    // The breastbone label sits at 22 degrees on the same arc that paintKeel draws, 15 units
    // inside the body circle.
    const double a22 = 22.0 * kPi / 180.0;
    return {
        { "beak", +1, "Beak", geom.upperMid },
        { "pouch", +1, "Throat pouch", geom.pouchCentre + V { 0.55 * geom.pouchRadius, 0.45 * geom.pouchRadius } },
        { "glottis", +1, "Glottis", 0.5 * (G0 + geom.glottis) },
        { "keel", +1, "Breastbone", geom.bodyCentre + (geom.bodyRadius - 15.0) * V { std::cos(a22), std::sin(a22) } },
        { "trachea", -1, "Windpipe (trachea)", G0 + 0.45 * geom.windpipeLength * U - 6.0 * UN },
        { "muscle", -1, "Orvaneal muscles", tb - 30.0 * U - 20.0 * UN },
        { "orvane", -1, "Orvane", tb - 9.0 * UN },
        { "lung", -1, "Lungs", tb + V { -81.4126172310169, 50.87224936638768 } }, // 96 units at 148 degrees
        { "sacs", -1, "Air sacs", tb + 105.0 * U - 112.0 * UN },
    };
}

void spreadLabels(std::vector<double>& ys)
{
    // Starting one gap above the top lets the first title sit on the top line itself.
    double previous = kLabelTop - kLabelGap;
    for (double& y : ys)
    {
        // Each baseline is capped at kLabelFloorY and then pushed down to at least one gap below
        // the one before. For {60, 80, 700} this gives 70, 108, 666.
        y = std::max(std::min(y, kLabelFloorY), previous + kLabelGap);
        previous = y;
    }
    double limit = kLabelBottom;
    // The upward pass runs last, so the bottom bound and the gap hold over the top bound when a
    // side is crowded. Continuing the example, 666 becomes 662, and 108 and 70 stay where they
    // are.
    for (auto it = ys.rbegin(); it != ys.rend(); ++it)
    {
        *it = std::min(*it, limit);
        limit = *it - kLabelGap;
    }
}

void placeLabels(std::vector<Fig1Label>& labels, double upperTipY)
{
    for (const int side : { -1, +1 })
    {
        std::vector<Fig1Label*> ofSide;
        for (Fig1Label& label : labels)
            if (label.side == side)
            {
                // Each placement starts again from the anchor's height, so placing twice gives the
                // same result as placing once.
                label.y = label.anchor.y;
                ofSide.push_back(&label);
            }
        // On the right, the beak's title is kept at least 96 units above the upper beak tip, and
        // every other title at least 92 below it.
        if (side > 0)
            for (Fig1Label* label : ofSide)
                label->y = is(label->key, "beak") ? std::min(label->y, upperTipY - 96.0)
                                                  : std::max(label->y, upperTipY + 92.0);
        // A stable sort keeps labels of equal height in drawing order. The pointers into labels
        // stay valid because the vector is not resized during placement.
        std::stable_sort(ofSide.begin(), ofSide.end(), [](const Fig1Label* a, const Fig1Label* b) { return a->y < b->y; });
        std::vector<double> ys;
        for (const Fig1Label* label : ofSide)
            ys.push_back(label->y);
        spreadLabels(ys);
        for (size_t i = 0; i < ofSide.size(); ++i)
            ofSide[i]->y = ys[i];
    }
}

// The point goes through float, because transformPoint works in place on floats, and comes back as
// a V.
V mapped(const juce::AffineTransform& birdToFrame, V p)
{
    auto x = static_cast<float>(p.x);
    auto y = static_cast<float>(p.y);
    birdToFrame.transformPoint(x, y);
    return { x, y };
}

std::vector<Fig1Label> fig1PlacedLabels(const Geom& geom, const juce::AffineTransform& steady)
{
    std::vector<Fig1Label> labels = fig1Labels(geom);
    for (Fig1Label& label : labels)
        label.anchor = mapped(steady, label.anchor);
    placeLabels(labels, mapped(steady, geom.upperTip).y);
    return labels;
}

juce::String kiloHertz(double hz)
{
    // Near 9950 Hz, one decimal would round up to 10.0, so from there on whole kHz are shown. For
    // example, 9949 gives 9.9.
    if (hz < 9950.0)
        return fixed(hz / 1000.0, 1);
    return whole(hz / 1000.0);
}

double shownPouchResonanceHz(const Fig1Readings& r)
{
    const auto& a = r.shown;
    const double f = r.ringHz;
    // The gape opens 0.35 further per octave of the ring frequency above 3685 Hz, starting from
    // the set gape, and stays within 0.03 to 1.
    const double gape = std::clamp(0.35 * std::log2(f / 3685.0) + a.gape, 0.03, 1.0);
    const double beak = 1.15 * 0.001 * a.beak_mm / ((1.0 + 19.0 * gape) * 1e-6);
    // The beak and throat terms combine as product over sum, so the result is always smaller than
    // either of them.
    const double inertance = beak * kThroatInertance / (beak + kThroatInertance);
    const double w = 2.0 * kPi * f;
    // This is the pouch volume that would resonate at the ring frequency, held within the pouch's
    // smallest and largest volume.
    const double tuned = std::clamp(kRhoC2 / (w * w * inertance), a.pouch * r.minVolume, a.pouch * r.maxVolume);
    // A log-space blend: a tuning of 1 shows the tuned volume, and 0 shows the resting volume.
    const double shown = std::exp(a.tuning * std::log(tuned) + (1.0 - a.tuning) * std::log(a.pouch * r.restVolume));
    // With a tuning of 1 and no clamping, the volume becomes ρc²/(ω²L), and this returns the ring
    // frequency itself.
    return 1.0 / (2.0 * kPi * std::sqrt(inertance * shown / kRhoC2));
}

juce::String fig1Note(const char* key, const Fig1Readings& r)
{
    // Lengths are multiplied by size, volumes by size cubed, and frequencies divided by size, so
    // the notes follow a scaled bird. An unknown key returns an empty string.
    const auto& a = r.shown;
    if (is(key, "beak"))
        return fixed(a.beak_mm * a.size, 1) + " mm" + juce::String::fromUTF8(" \xc2\xb7 opens ") + whole(a.gape * 100.0)
               + " % on the middle note";
    if (is(key, "pouch"))
        return "swells to " + fixed(a.size * a.size * a.size * a.pouch * r.maxVolume * 1e6, 2)
               + juce::String::fromUTF8(" cm\xc2\xb3 \xc2\xb7 now tuned to ")
               + kiloHertz(shownPouchResonanceHz(r) / a.size) + " kHz";
    if (is(key, "glottis"))
        return r.singEnv > 0.3 ? "open: the bird sings" : "the door of the windpipe";
    if (is(key, "keel"))
        return keelNote(r);
    if (is(key, "trachea"))
    {
        // A quarter-wave tube with the millimetres taken as metres, whose next resonance is the
        // third harmonic. For example, 25 mm gives 3500 Hz and 10500 Hz.
        const double echo = kSpeedOfSound / (4.0 * 0.001 * a.trachea_mm);
        return whole(a.trachea_mm * a.size) + juce::String::fromUTF8(" mm \xc2\xb7 echoes at ")
               + kiloHertz(echo / a.size) + " & " + kiloHertz(3.0 * echo / a.size) + " kHz";
    }
    if (is(key, "muscle"))
    {
        juce::String note = "tension " + whole(r.tension * 100.0) + " %: tighter, higher";
        if (a.tremor > 0.01)
            note << juce::String::fromUTF8(" \xc2\xb7 quiver ") << whole(a.tremor * 100.0) << " %";
        return note;
    }
    if (is(key, "orvane"))
        return sideNote(r);
    if (is(key, "lung"))
        return "fed by the two bronchi";
    if (is(key, "sacs"))
    {
        juce::String note = juce::String::fromUTF8("the bellows \xc2\xb7 ") + whole(r.airFill * 100.0) + " % full";
        if (a.breath > 0.01)
            note << juce::String::fromUTF8(" \xc2\xb7 leak ") << whole(a.breath * 100.0) << " %";
        return note;
    }
    return {};
}

int scaleMillimetres(double unitsPerMm)
{
    // Picks the longest bar of 130 frame units or less. At 4 units per mm, 50 mm would be 200
    // units, so the answer is 20 mm at 80 units; below these choices it falls back to 2.
    for (const int n : { 50, 20, 10, 5 })
        if (n * unitsPerMm <= 130.0)
            return n;
    return 2;
}

juce::String scaleCaption(double size)
{
    const juce::String head = juce::String::fromUTF8("Scale of millimetres \xc2\xb7 ");
    // Any size within 0.005 of 1 counts as the finch itself.
    if (std::abs(size - 1.0) < 0.005)
        return head + "the size of the finch";
    // Semitones are 12·log2(size), so a size of 2 reads "2.00 × the finch, singing 12.0 semitones
    // lower".
    return head + fixed(size, 2) + juce::String::fromUTF8(" \xc3\x97 the finch, singing ")
           + fixed(std::abs(12.0 * std::log2(size)), 1) + " semitones " + (size > 1.0 ? "lower" : "higher");
}

} // namespace orvane::ui
