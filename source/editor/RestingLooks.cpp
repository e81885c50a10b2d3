// What each figure's drawing reads while the plate rests, as the keys of its
// kept pictures. The steps are finer than a pixel at the largest window: a
// hundredth of the air sacs' fill (the bellows' note shows it in whole per
// cent), a fiftieth of a degree of the head, a thousandth of the tension.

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
    // The trembling muscles never repeat a picture.
    if (steps(loudness, 1024.0) != 0.0 || steps(gasp, 1024.0) != 0.0 || shown.tremor > 0.0)
        return std::nullopt;
    RestingFrames::Look look;
    look.base = anatomyOf(shown);
    look.base.insert(look.base.end(),
                     { static_cast<double>(hoverHandle), ringHz, steps(headTilt, 50.0), steps(singEnv, 500.0),
                       steps(shownGape, 2000.0), steps(pouchLogVolume, 500.0), steps(tension, 1000.0),
                       steps(highSide, 1000.0), steps(fitScale, 10000.0), steps(fitX, 20.0), steps(fitY, 20.0) });
    look.step = { steps(airFill, 100.0), blinkLeft > 0.0 ? 1.0 : 0.0 };
    return look;
}

std::optional<RestingFrames::Look> PlatePage::Impl::fig2RestingLook() const
{
    const anatomy::Params shown = anatomy::sanitised(current);
    // A buzzing membrane and trembling muscles never repeat a picture.
    if (steps(loudness, 1024.0) != 0.0 || shown.buzz > 0.0 || shown.tremor > 0.0)
        return std::nullopt;
    RestingFrames::Look look;
    look.base = anatomyOf(shown);
    look.base.insert(look.base.end(), { static_cast<double>(hoverHandle), steps(tension, 1000.0),
                                        steps(highSide, 1000.0), steps(singEnv, 500.0) });
    // The air streams' dashes repeat every 12 units of their phase.
    constexpr double kDashPeriod = 12.0, kPerUnit = 4.0;
    const double offset = std::fmod(1.3 * airFlowPhase, kDashPeriod);
    look.step = { std::fmod(steps(offset < 0.0 ? offset + kDashPeriod : offset, kPerUnit), kDashPeriod * kPerUnit) };
    return look;
}

} // namespace orvane::ui
