/*
 * Picks which side of the vocal organ sings, and its tensions and gates, for each control step.
 * steer starts or reverses a sine/cosine crossfade that automatic advances one xfadeStep per call.
 * store keeps the last tensions sent, so a switch can hold the side being left.
 */
#include "control/SideSwitch.h"

#include <algorithm>
#include <cmath>

namespace fenwip::control
{
namespace
{
constexpr double kHalfPi = 1.5707963267948966;
}

void SideSwitch::prepare(double controlRate) noexcept
{
    // Rounds 4 ms to whole control steps, at least one: at a 1500 Hz control rate the fade takes 6
    // steps of 1/6.
    xfadeStep = 1.0 / std::max(1.0, std::round(controlRate * 0.004));
    reset();
}

void SideSwitch::reset() noexcept
{
    xfade = 1.0;
    side = targetSide = 0;
    switching = false;
    sideBeta = {0.3, 0.3};
    holdBeta = false;
    heldSide = 0;
    heldBeta = {0.3, 0.3};
}

SideOutput SideSwitch::store(const SideOutput& out) noexcept
{
    sideBeta = {out.betaL, out.betaR};
    return out;
}

SideOutput SideSwitch::twoVoices(double beta, double beta2) noexcept
{
    holdBeta = false;
    return store({beta, beta2, 1.0, 1.0});
}

SideOutput SideSwitch::followGesture(double beta, double gestureSide) noexcept
{
    const double s = std::clamp(gestureSide, -1.0, 1.0);
    holdBeta = false;
    if (s < -0.33)
        steer(0, false, beta);
    else if (s > 0.33)
        steer(1, false, beta);
    return store({beta, beta, std::sqrt(std::max(0.0, (1.0 - s) / 2.0)), std::sqrt(std::max(0.0, (1.0 + s) / 2.0))});
}

void SideSwitch::steer(std::int32_t wanted, bool holdTensions, double beta) noexcept
{
    if (switching)
    {
        if (wanted != targetSide)
        {
            // Mirroring keeps the gates continuous: at 0.25 toward the right they are L 0.924 and
            // R 0.383, and mirrored to 0.75 toward the left they are the same.
            xfade = 1.0 - xfade; // reverse from where the fade stands
            targetSide = wanted;
        }
        return;
    }
    if (wanted == side)
        return;
    if (holdTensions)
    {
        holdBeta = true;
        heldSide = side;
        // The side being left keeps its last sent tension, while the side faded into takes the new
        // beta.
        heldBeta = side == 0 ? std::array<double, 2> {sideBeta[0], beta} : std::array<double, 2> {beta, sideBeta[1]};
    }
    targetSide = wanted;
    xfade = 0.0;
    switching = true;
}

SideOutput SideSwitch::automatic(double beta, std::int32_t wanted) noexcept
{
    steer(wanted, true, beta);
    if (!switching)
    {
        holdBeta = false;
        return store({beta, beta, side == 0 ? 1.0 : 0.0, side == 0 ? 0.0 : 1.0});
    }
    SideOutput out {beta, beta, 0.0, 0.0};
    if (holdBeta)
    {
        if (heldSide == 0)
            out.betaL = heldBeta[0];
        else
            out.betaR = heldBeta[1];
    }
    // Advanced before the gains are computed, so a fade's first output is already one step in.
    xfade += xfadeStep;
    double angle = xfade * kHalfPi;
    // Six sixths may sum to a hair below 1: the fade ends on its last step.
    if (xfade >= 1.0 - 1e-9)
    {
        xfade = 1.0;
        switching = false;
        side = targetSide;
        angle = kHalfPi;
    }
    const double into = std::sin(angle);
    const double from = std::cos(angle);
    out.gateL = targetSide == 0 ? into : from;
    out.gateR = targetSide == 0 ? from : into;
    return store(out);
}
} // namespace fenwip::control
