// The plate's animation: the values the figures read, moved on by one tick
// from the anatomy on show, the newest plate-feed entry and the pointer.
// Each value follows its target with a time constant of its own: x follows
// y with tau when x += (1 - exp(-dt / tau)) (y - x).

#include "AnimationCycles.h"
#include "Easing.h"
#include "PlateState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane::ui
{
namespace
{
namespace anatomy = fenwip::model::anatomy;

// The note the bird holds while it poses for a handle.
constexpr double kPoseHz = 3685.0;
// A feed entry louder than this is song.
constexpr double kVoicedAmplitude = 0.004;
// The newest entry's amplitude counts this long after the feed stops.
constexpr double kFeedHoldSeconds = 0.12;

// Pose values this close to where they are heading show no more motion.
constexpr double kSettledEnvelope = 0.002; // singEnv, tension, highSide (0..1)
constexpr double kSettledGape = 0.001;
constexpr double kSettledLogVolume = 0.003; // 0.1 % of the pouch's radius

bool apart(double a, double b, double tolerance)
{
    return std::abs(a - b) > tolerance;
}
} // namespace

bool PlatePage::Impl::posing() const
{
    return (drag.has_value() || hoverHandle != -1) && ampSmooth < 0.02;
}

void PlatePage::Impl::animate(double dt)
{
    const bool voiced = followFeed(dt);
    const bool posed = posing();
    followPose(dt, posed);
    const bool gasping = breathe(dt, voiced);
    // Posing opens the beak and swells the pouch but leaves the head where it
    // is: a raised head would carry the hovered ring away from the pointer.
    const double unposedLoudness = std::clamp(1.7 * ampSmooth, 0.0, 1.0);
    headTilt = follow(headTilt, 7.0 * recentSong + 2.5 * unposedLoudness, dt, 0.12);
    flutterPhase = wrapPhase(flutterPhase + kTwoPi * dt * (7.0 + 5.0 * tension), kFlutterCycle);
    tremorPhase = wrapPhase(tremorPhase + kTwoPi * dt * (5.0 + 9.0 * current.tremor), kTremorCycle);
    wobble = std::sin(tremorPhase) * wobbleReach(singEnv, current.tremor);
    // The drawn air runs out of the beak while singing, back in during a gasp.
    airFlowPhase = wrapPhase(airFlowPhase + dt * (gasping ? -260.0 : 30.0 + 160.0 * loudness), kAirFlowCycle);
    blink(dt);
}

bool PlatePage::Impl::followFeed(double dt)
{
    if (const auto entry = takeNewFeedEntry())
    {
        // A value that is not a number would stay in every smoothed value for
        // good: such an entry counts as silence.
        const bool finite = std::isfinite(entry->hz) && std::isfinite(entry->amp);
        feedHz = finite ? entry->hz : 0.0f;
        feedAmp = finite ? entry->amp : 0.0f;
        feedAge = 0.0;
    }
    else
    {
        feedAge += dt;
        if (feedAge > kFeedHoldSeconds)
            feedAmp = 0.0f;
    }
    const double a = feedAmp;
    const bool voiced = a > kVoicedAmplitude;
    if (voiced)
    {
        lastVoicedAt = clock;
        lastVoicedHz = feedHz;
    }
    ampSmooth = follow(ampSmooth, a, dt, a > ampSmooth ? 0.012 : 0.07);
    return voiced;
}

anatomy::State PlatePage::Impl::throatAt(double hz)
{
    if (std::memcmp(&throat.params, &current, sizeof current) != 0)
        throat.set(current);
    return throat.currentState(hz);
}

void PlatePage::Impl::followPose(double dt, bool posed)
{
    ringHz = posed ? kPoseHz : std::clamp(lastVoicedHz * current.size, 300.0, 20000.0);
    const double f = ringHz;
    const anatomy::State at = throatAt(f);

    const double singTarget = posed ? 1.0 : std::clamp(14.0 * ampSmooth, 0.0, 1.0);
    singEnv = follow(singEnv, singTarget, dt, 0.03);
    loudness = posed ? 0.0 : std::clamp(1.7 * ampSmooth, 0.0, 1.0);

    const double gapeTarget =
        0.02 + singEnv * (at.effectiveGape * (0.72 + 0.28 * std::min(1.0, 1.4 * loudness)) - 0.02);
    // At rest the pouch hangs deflated at 0.55 of its rest volume.
    const double pouchTarget =
        singEnv * std::log(at.cavityVolume) + (1.0 - singEnv) * std::log(0.55 * restVolume * current.pouch);
    // Slack at 1500 Hz, tight at 9000 Hz.
    const double tensionTarget =
        singEnv * std::clamp(std::log(f / 1500.0) / std::log(6.0), 0.0, 1.0) + (1.0 - singEnv) * 0.12;
    // The high-pitched side takes over between 3000 and 4400 Hz.
    const double highSideTarget = smoothstep(std::clamp((f - 3000.0) / 1400.0, 0.0, 1.0));

    const double k = 1.0 - std::exp(-dt / 0.028);
    shownGape += k * (gapeTarget - shownGape);
    pouchLogVolume += k * (pouchTarget - pouchLogVolume);
    tension += k * (tensionTarget - tension);
    highSide += k * (highSideTarget - highSide);

    poseGliding = apart(singEnv, singTarget, kSettledEnvelope) || apart(shownGape, gapeTarget, kSettledGape)
                  || apart(pouchLogVolume, pouchTarget, kSettledLogVolume)
                  || apart(tension, tensionTarget, kSettledEnvelope)
                  || apart(highSide, highSideTarget, kSettledEnvelope);
}

bool PlatePage::Impl::breathe(double dt, bool voiced)
{
    silence = voiced ? 0.0 : silence + dt;
    recentSong = follow(recentSong, silence < 0.6 ? 1.0 : 0.0, dt, 0.22);
    // A quick breath in a short gap of the song, while the air sacs are low.
    const bool gasping = !voiced && silence < 0.32 && airFill < 0.93;
    gasp = follow(gasp, gasping ? 1.0 : 0.0, dt, 0.035);
    breathPhase = wrapPhase(breathPhase + kTwoPi * 1.15 * dt, kBreathCycle);
    if (voiced)
        airFill = std::max(0.2, airFill - 0.42 * dt * (loudness + 0.35)); // faster when loud
    else if (gasping)
        airFill = follow(airFill, 1.0, dt, 0.11);
    else
        airFill = follow(airFill, 0.86 + 0.13 * std::sin(breathPhase), dt, 0.2);
    return gasping;
}

void PlatePage::Impl::blink(double dt)
{
    blinkLeft -= dt;
    nextBlink -= dt;
    if (nextBlink < 0.0)
    {
        blinkLeft = 0.11;
        nextBlink = 1.8 + 4.0 * blinkRandom.nextDouble();
    }
}

double PlatePage::Impl::wobbleReach(double envelope, double tremor)
{
    return (0.25 + 0.75 * envelope) * tremor * 0.22;
}

} // namespace orvane::ui
