/*
 * Fig. 2 is drawn in frame units. The left bronchus walls are straight lines from two fixed starts
 * along kBronchusDir, and the right side is their reflection about x = 263: points use mirrored
 * and paths use mirror(). fig2Side turns the song inputs into one side's lip positions, which
 * lipShape then draws. membrane and fig2Muscle build the other moving shapes. The remaining
 * functions give the note strings and where the labels and handles sit.
 */
#include "Figure2Geometry.h"

#include "BirdGeometry.h"
#include "Typography.h"

#include "model/anatomy/Params.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kMirrorX = 526.0;

const V kOuterStart { 221.0, 146.0 };
const V kFork { 263.0, 152.0 };
} // namespace

Fig2Side fig2Side(bool left, const Fig2Inputs& in)
{
    const bool twin = fenwip::model::anatomy::secondVoiceOn(in.twinSt);
    Fig2Side s;
    // With a second voice both sides sing fully; otherwise the weight is split by highSide.
    s.weight = twin ? 1.0 : (left ? 1.0 - in.highSide : in.highSide);
    // At a loudness of 1 and highSide 0.25, the left side's weight of 0.75 gives full drive, and
    // the right side's 0.25 gives 0.4.
    s.drive = std::clamp(1.6 * s.weight, 0.0, 1.0) * in.loudness;
    s.rest = 9.5 + 5.5 * in.lips;
    // hi moves from the rest position towards kLipReach in proportion to drive and never goes past
    // it. lo dips up to 3.5 units below rest.
    s.hi = std::min(s.rest + s.drive * (kLipReach - s.rest), kLipReach);
    s.lo = s.rest - 3.5 * s.drive;
    // The second voice makes the right lips flutter half as fast again.
    s.flutter = left ? std::sin(in.flutterPhase) : std::sin((twin ? 1.5 : 1.0) * in.flutterPhase + 1.3);
    // The swing moves between lo and hi with the flutter and sits 2.5 units lower when there is no
    // singing envelope.
    s.swing = std::min(s.lo + (s.hi - s.lo) * (0.5 + 0.5 * s.flutter) - 2.5 * (1.0 - in.singEnv), kLipReach);
    return s;
}

V outerWall(double t)
{
    return kOuterStart + t * kBronchusDir;
}

V innerWall(double t)
{
    return kFork + t * kBronchusDir;
}

V mirrored(V p)
{
    return { kMirrorX - p.x, p.y };
}

juce::AffineTransform mirror()
{
    // Matrix form of mirrored: x becomes 526 − x and y stays as it is.
    return juce::AffineTransform(-1.0f, 0.0f, static_cast<float>(kMirrorX), 0.0f, 1.0f, 0.0f);
}

juce::Path lipShape(bool outer, double swing)
{
    // The outer lip stands into the bronchus along n, the inner one against it.
    auto wall = outer ? outerWall : innerWall;
    const double towards = outer ? 1.0 : -1.0;
    juce::Path lip;
    moveTo(lip, wall(24.0));
    // The lip is one curve from t = 24 to 58, bowing by twice the swing at its middle; closing it
    // adds the straight edge along the wall.
    quadTo(lip, wall(41.0) + towards * 2.0 * swing * kBronchusIn, wall(58.0));
    lip.closeSubPath();
    return lip;
}

juce::Path membrane(double buzz, double loudness, double flutterPhase)
{
    std::vector<V> points;
    // Fourteen points from t = 66 to 118. A half-sine envelope pins both ends, and a buzz of 0
    // leaves a straight line along the inner wall.
    for (double t = 66.0; t <= 118.0; t += 4.0)
    {
        const double amp = 2.5 * buzz + 4.5 * buzz * (0.25 + loudness) * std::sin(0.55 * t + 2.3 * flutterPhase);
        points.push_back(innerWall(t) - std::sin(kPi * (t - 66.0) / 52.0) * amp * kBronchusIn);
    }
    return polyline(points);
}

juce::String lipsNote(double lips)
{
    // A lips value of 0.5 reads "+15 dB", and −0.5 reads "−9 dB".
    if (std::abs(lips) < 0.02)
        return "as recorded";
    if (lips > 0.0)
        return "pressed: overtones +" + whole(lips * 30.0) + " dB";
    return juce::String::fromUTF8("loose: overtones \xe2\x88\x92") + whole(-18.0 * lips) + " dB";
}

juce::String boneNote(double buzz)
{
    if (buzz > 0.01)
        return "membranes rattle " + whole(buzz * 100.0) + " %";
    return "the bone between";
}

juce::String sideRemark(bool left, double twinSt)
{
    const bool twin = fenwip::model::anatomy::secondVoiceOn(twinSt);
    if (left)
        return twin ? "the first voice" : "the low notes";
    if (!twin)
        return "the high notes";
    return "a second voice, " + juce::String(std::abs(twinSt), 1) + " semitones " + (twinSt > 0.0 ? "above" : "below");
}

V sideLabelAt(bool left)
{
    return { left ? 113.0 : 413.0, 268.0 };
}

V sideRemarkAt(bool left)
{
    // A line under the label, as the notes stand under the figure's other labels.
    return sideLabelAt(left) + V { 0.0, 15.0 };
}

V lipsHandlePos(double lips)
{
    // The handle sits at the rest swing plus 3 units, along the same normal that lipShape bows
    // along.
    return outerWall(41.0) + (9.5 + 5.5 * lips + 3.0) * kBronchusIn; // 3 units beyond the rest swing
}

V twinHandlePos(double twinSt)
{
    // Down the centre line of the right bronchus, 3.2 units per semitone.
    return V { 284.0, 149.0 } + (76.0 + 3.2 * twinSt) * kRightBronchusDir;
}

V buzzHandlePos(double buzz)
{
    // Moves straight down, 30 units per unit of buzz; a buzz of 0.5 puts it at y = 213.
    return { 263.0, 198.0 + 30.0 * buzz };
}

juce::Path fig2Muscle(bool left, double tension, double wobble, double tremor)
{
    // The wobble moves the two sides 2.2 times as far in opposite directions. The right muscle is
    // built as a left one and then reflected.
    const double m = left ? tension - 2.2 * wobble : tension + 2.2 * wobble;
    const V start { 231.0, 52.0 + 14.0 * m };
    juce::Path muscle = quad(start, { 189.0 - 26.0 * m - 14.0 * tremor, 112.0 }, outerWall(52.0));
    muscle.quadraticTo(223.0f, 112.0f, static_cast<float>(start.x), static_cast<float>(start.y));
    muscle.closeSubPath();
    if (!left)
        muscle.applyTransform(mirror());
    return muscle;
}

} // namespace orvane::ui
