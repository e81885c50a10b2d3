// What each figure's drawing reads while the plate rests, as the keys of its
// kept pictures. The steps are finer than a pixel at the largest window: a
// hundredth of the air sacs' fill (the bellows' note shows it in whole per
// cent), a fiftieth of a degree of the head, a thousandth of the tension.

#include "Figure1Parts.h"
#include "Figure2Geometry.h"
#include "PlateState.h"

#include <cmath>

namespace orvane::ui
{
namespace
{
namespace anatomy = fenwip::model::anatomy;

double steps(double value, double perUnit)
{
    return std::round(value * perUnit);
}

// The page area a part drawn in figure units covers, in whole units, with
// room for its stroke and antialiasing.
juce::Rectangle<int> pageArea(juce::Rectangle<float> inFigure, juce::Rectangle<float> region)
{
    return (inFigure + region.getPosition()).expanded(2.0f).getSmallestIntegerContainer().getIntersection(
        region.expanded(1.0f).getSmallestIntegerContainer());
}

std::vector<double> anatomyOf(const anatomy::Params& shown)
{
    std::vector<double> values;
    for (int i = 0; i < anatomy::kParamCount; ++i)
        values.push_back(anatomy::field(shown, i));
    return values;
}
} // namespace

std::optional<RestingFrames::Look> PlatePage::Impl::fig1RestingLook() const
{
    const anatomy::Params shown = anatomy::sanitised(current);
    if (steps(loudness, 1024.0) != 0.0 || steps(gasp, 1024.0) != 0.0)
        return std::nullopt;
    RestingFrames::Look look;
    look.base = anatomyOf(shown);
    look.base.insert(look.base.end(),
                     { static_cast<double>(hoverHandle), ringHz, steps(headTilt, 50.0), steps(singEnv, 500.0),
                       steps(shownGape, 2000.0), steps(pouchLogVolume, 500.0), steps(tension, 1000.0),
                       steps(highSide, 1000.0), steps(fitScale, 10000.0), steps(fitX, 20.0), steps(fitY, 20.0) });
    look.step = { steps(airFill, 100.0), blinkLeft > 0.0 ? 1.0 : 0.0 };
    if (shown.tremor > 0.0)
    {
        // The trembling muscles never repeat a picture: they are drawn live.
        const V tb = birdGeom(shown, fig1Pose(*this)).tracheaBase;
        const double reach = wobbleReach(singEnv, shown.tremor);
        juce::Path muscles;
        for (const double side : { -1.0, 1.0 })
            for (const double wobbled : { -reach, reach })
                muscles.addPath(fig1Muscle(tb, side, tension, wobbled, shown.tremor, 0.0));
        muscles.applyTransform(steadyTransformAt(-headTilt, tb));
        look.live = pageArea(muscles.getBounds(), kFig1Region);
    }
    return look;
}

std::optional<RestingFrames::Look> PlatePage::Impl::fig2RestingLook() const
{
    const anatomy::Params shown = anatomy::sanitised(current);
    if (steps(loudness, 1024.0) != 0.0)
        return std::nullopt;
    RestingFrames::Look look;
    look.base = anatomyOf(shown);
    look.base.insert(look.base.end(), { static_cast<double>(hoverHandle), steps(tension, 1000.0),
                                        steps(highSide, 1000.0), steps(singEnv, 500.0) });
    // The air streams' dashes repeat every 12 units of their phase.
    constexpr double kDashPeriod = 12.0, kPerUnit = 4.0;
    const double offset = std::fmod(1.3 * airFlowPhase, kDashPeriod);
    look.step = { std::fmod(steps(offset < 0.0 ? offset + kDashPeriod : offset, kPerUnit), kDashPeriod * kPerUnit) };

    // Trembling muscles and a buzzing membrane never repeat a picture: they are drawn live.
    juce::Rectangle<float> live;
    if (shown.tremor > 0.0)
    {
        const double reach = wobbleReach(singEnv, shown.tremor);
        for (const bool left : { true, false })
            for (const double wobbled : { -reach, reach })
                live = live.getUnion(fig2Muscle(left, tension, wobbled, shown.tremor).getBounds());
    }
    if (shown.buzz > 0.0)
    {
        // Along the inner walls (straight), bowed and rippling at most this far.
        const double bow = 2.5 * shown.buzz + 4.5 * shown.buzz * 0.25;
        std::vector<juce::Point<float>> reach;
        for (const double t : { 66.0, 118.0 })
            for (const double across : { -bow, bow })
                for (const V p : { innerWall(t) + across * kBronchusIn, mirrored(innerWall(t) + across * kBronchusIn) })
                    reach.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
        live = live.getUnion(juce::Rectangle<float>::findAreaContainingPoints(reach.data(), static_cast<int>(reach.size())));
    }
    if (!live.isEmpty())
        look.live = pageArea(live, kFig2Region);
    return look;
}

} // namespace orvane::ui
