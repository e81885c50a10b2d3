#include "control/ControlChain.h"

#include "control/NoteSeed.h"
#include "control/ScaleTables.h"
#include "dsp/Rng.h"

#include <algorithm>
#include <cmath>

namespace fenwip::control
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDefaultGamma = 24000.0;
constexpr double kMaxAlphaOffset = 0.3; // the voice's range of activation offsets
// Above this leash the song leads: its throat, gape, side and second voice
// are heard, and its tails stay where it left them.
constexpr double kSongLeadsAbove = 0.5;

double hzOfCents(double cents) noexcept
{
    return 440.0 * std::pow(2.0, (cents - 6900.0) / 1200.0);
}

double centsOfHz(double hz) noexcept
{
    return hz > 0.0 ? 1200.0 * std::log2(hz / 440.0) + 6900.0 : 0.0;
}

float clampToFloat(double v, double lo, double hi) noexcept
{
    return (float) std::clamp(v, lo, hi);
}

// The voice is rougher toward the bottom of the register: up to 0.03 more
// tension noise at position 0. The extra grows with the player's own tension
// noise up to its default, so turning the tension noise off leaves none (the
// extra alone pulls the mean pitch some cents off and spreads it widely).
double registerTensionSigma(double playerSigma, double position) noexcept
{
    const double share = std::clamp(playerSigma / (double) ControlFrame {}.tensionSigma, 0.0, 1.0);
    return std::clamp(playerSigma + 0.2 * std::max(0.0, 0.15 - position) * share, 0.0, 0.05);
}
} // namespace

struct ControlChain::Step
{
    bool held = false;
    bool freshOnset = false;
    double glideKeep = 0.0; // the share of a glide left after this step
    double releaseMsScaled = 15.0; // release time after the body's scaling, uncapped
    double leash = 0.0;
    double pitch = 6900.0;
    double sungHz = 0.0; // the pitch's frequency as the map moved it into its band
    double omega = kDefaultGamma;
    double bodyScale = 1.0;
    double position = 0.0;
    double drive = 0.0;
    double level = 0.0;
    double alphaTarget = 0.0;
    InverseMap::Result result;
    double alphaNow = 0.0; // the activation the voice will have, before the map's range limits it
    double alpha = 0.0;
    double beta = 0.3;
    double noiseShare = 1.0; // of the tension noise (a dying syllable's fades)
};

void ControlChain::deriveStepFactors() noexcept
{
    vibSquareKeep = dt > 0.0 ? std::exp(-dt / 0.001) : 1.0;
    leashKeep = std::exp(-dt / 0.01);
    lookBackSteps = std::clamp((int) std::lround(controlRate * 0.03), 1, 63);
}

void ControlChain::prepare(double rate, GestureSource* gestureSource) noexcept
{
    controlRate = rate > 1.0 ? rate : 1500.0;
    dt = 1.0 / controlRate;
    deriveStepFactors();
    source = gestureSource;
    sides.prepare(controlRate);
    resetForNote();
}

void ControlChain::resetForNote() noexcept
{
    attackS = releaseS = 0.0;
    env = 0.0;
    onsetTime = fallTime = 0.0;
    fallActive = scoopOn = false;
    vibPhase = vibSquare = 0.0;
    scoopDepth = 0.0;
    scoopTau = 0.02;
    vibDelay = 0.08;
    vibRate = 15.0;
    vibDepth = 0.0;
    fallDepth = 0.0;
    fallDur = 0.015;
    vibShape = 0.0;
    glidePitch = prevPitch = lastPitch = 6900.0;
    history.fill(6900.0);
    historyCount = historyWrite = 0;
    wasHeld = false;
    alphaBias = 0.0;
    restartCount = 0;
    leashState = 0.0;
    tail.reset();
    sides.reset();
}

void ControlChain::envelopeTimes(const PerformInputs& in, double bodyScale, Step& s) noexcept
{
    const double root = std::sqrt(bodyScale);
    const double a = root * std::max(in.settings.attackMs, 1.0);
    const double r = root * std::max(in.settings.releaseMs, 1.0);
    attackS = a < 1.0 ? 0.001 : std::min(a, 100.0) / 1000.0;
    releaseS = r < 1.0 ? 0.001 : std::min(r, 200.0) / 1000.0;
    s.releaseMsScaled = r;
}

void ControlChain::drawArticulation(const PerformInputs& in, std::uint64_t onsetSeed, double releaseMsScaled) noexcept
{
    const double m = in.motion;
    const double r = in.range > 0.0 ? in.range : 0.0;
    const double speed = std::max(in.speed, 0.001);
    dsp::Rng rng;
    rng.seed(onsetSeed);
    double j[6];
    for (double& v : j)
        v = 0.9 + 0.2 * (double) rng.uniformFloat();
    scoopDepth = j[0] * 300.0 * r * m;
    scoopTau = std::max(0.001, j[1] * (0.015 + 0.025 * (1.0 - m)) / speed);
    vibDelay = j[2] * 0.08 / speed;
    vibRate = j[3] * (15.0 + 20.0 * m) * speed;
    vibDepth = j[4] * 150.0 * m * m * r;
    fallDepth = j[5] * 200.0 * r * m;
    fallDur = std::max(0.001, releaseMsScaled / 1000.0);
    vibShape = std::clamp(2.0 * m - 1.0, 0.0, 1.0);
}

void ControlChain::onset(const PerformInputs& in, const ChainSlot& slot, Step& s) noexcept
{
    s.held = slot.held;
    s.freshOnset = slot.held && !wasHeld && env < 0.2;
    const bool newPress = slot.held && !wasHeld;

    std::uint64_t onsetSeed = splitmixOutput(in.engineSeed, (std::uint64_t) (std::max(restartCount, -3) + 4));
    if (onsetSeed == 0)
        onsetSeed = 1;
    std::uint32_t gestureSeed = slot.single ? in.singleGestureSeed : slot.gestureSeed;
    if (gestureSeed == 0)
        gestureSeed = (std::uint32_t) (onsetSeed & 0xFFFFFFFFu);
    const auto vel127 = (std::int32_t) std::lround(std::clamp(slot.velocity, 0.0, 1.0) * 127.0);
    const double startCents = slot.noteCents + in.bendCents;

    if (s.freshOnset)
    {
        onsetTime = fallTime = 0.0;
        fallActive = false;
        scoopOn = true;
        vibPhase = vibSquare = 0.0;
        drawArticulation(in, onsetSeed, s.releaseMsScaled);
        tail.reset();
        if (source != nullptr)
            source->noteOn(startCents, vel127, gestureSeed);
        ++restartCount;
        glidePitch = prevPitch = lastPitch = slot.noteCents;
        history.fill(slot.noteCents);
        historyCount = 64;
        historyWrite = 0;
    }
    else if (newPress || (slot.single && in.noteOnSinceLastStep && wasHeld))
    {
        // Still ringing: no new articulation, the pitch glides; or a legato
        // note of the single voice restarts the gesture.
        if (source != nullptr)
            source->noteOn(startCents, vel127, gestureSeed);
    }

    if (!slot.held && wasHeld)
    {
        fallActive = true;
        fallTime = 0.0;
        if (source != nullptr)
            source->noteOff();
    }
}

double ControlChain::articulation() noexcept
{
    const double step = std::max(dt, 0.0);
    onsetTime += step;
    const double t = onsetTime;
    double a = 0.0;
    if (scoopOn && scoopDepth != 0.0 && scoopTau > 0.0)
        a = -scoopDepth * std::exp(-t / scoopTau);
    if (vibDepth > 0.0 && t > vibDelay)
    {
        const double ramp = std::clamp((t - vibDelay) / 0.05, 0.0, 1.0);
        vibPhase += kTwoPi * vibRate * step;
        if (vibPhase > kTwoPi)
            vibPhase -= kTwoPi * std::floor(vibPhase / kTwoPi);
        const double sine = std::sin(vibPhase);
        const double q = sine >= 0.0 ? 1.0 : -1.0;
        vibSquare = q + (vibSquare - q) * vibSquareKeep;
        a += vibDepth * ramp * ((1.0 - vibShape) * sine + vibShape * vibSquare);
    }
    if (fallActive)
    {
        fallTime += step;
        a -= std::clamp(fallTime / fallDur, 0.0, 1.0) * fallDepth;
    }
    return a;
}

double ControlChain::freePitch(const PerformInputs& in, const ChainSlot& slot, Step& s) noexcept
{
    s.glideKeep = dt > 0.0 && in.glideSeconds > 1e-6 ? std::exp(-dt / in.glideSeconds) : 0.0;
    if (s.held)
    {
        if (s.freshOnset || dt <= 0.0 || in.glideSeconds <= 1e-6)
            glidePitch = slot.noteCents;
        else
            glidePitch = slot.noteCents + (glidePitch - slot.noteCents) * s.glideKeep;
    }
    const double a = articulation();

    if (s.freshOnset || dt <= 0.0)
        leashState = in.leash;
    else
        leashState = in.leash + (leashState - in.leash) * leashKeep;
    s.leash = leashState;
    return glidePitch + in.bendCents + a;
}

double ControlChain::shapePitch(const PerformInputs& in, double free, const GestureFrame& song, Step& s) noexcept
{
    const double gest = song.active ? song.pitchCents : free;
    double pitch = free * (1.0 - s.leash) + gest * s.leash;
    const double rate = dt > 0.0 ? (pitch - lastPitch) / dt : 0.0;
    lastPitch = pitch;

    if (in.snapAmount > 0.0)
    {
        // Fast pitch movement weakens the pull, so glides stay smooth.
        const double w = std::exp(-std::fabs(rate) / 2000.0);
        const double target = nearestScaleCents(pitch, in.scale, in.root);
        pitch += (target - pitch) * w * in.snapAmount;
    }
    return pitch;
}

void ControlChain::solveSource(const PerformInputs& in, const ChainSlot& slot, const GestureFrame& g, Step& s) noexcept
{
    s.omega = (in.settings.gamma > 0.0 ? in.settings.gamma : kDefaultGamma) / slot.bodyScale;
    double nu = s.omega > 0.0 ? kTwoPi * hzOfCents(s.pitch) / s.omega : 0.0;
    // While the note leads, the scoop, vibrato and fall around it (and the
    // gesture's lesser share) are sung in the octave the fold gives the
    // glided note: folded on their own they jump an octave wherever they
    // cross an edge of the band.
    if (in.rangeFold && s.leash <= kSongLeadsAbove && s.omega > 0.0)
        nu = InverseMap::foldLike(nu, kTwoPi * hzOfCents(glidePitch + in.bendCents) / s.omega);

    s.position = std::max(0.0, slot.tone);
    if (g.active && s.leash > 0.0)
        s.position = std::clamp(g.tone, 0.0, 1.0) * s.leash + s.position * (1.0 - s.leash);

    const double v = std::clamp(slot.velocity, 0.0, 1.0);
    s.drive = std::clamp((1.0 + 0.5 * std::clamp(in.aftertouch, 0.0, 1.0)) * (0.6 + 0.4 * v) * in.breath, 0.0, 1.0);
    const double gestureAmp = g.active ? std::pow(10.0, g.ampDb / 20.0) : 0.0;
    s.level = s.held ? std::clamp((gestureAmp * s.leash + (1.0 - s.leash)) * s.drive, 0.0, 1.0) : 0.0;

    s.alphaTarget = 0.55 * s.drive - 0.1;
    s.result = map.solve(nu, s.position, s.alphaTarget, in.physics, in.rangeFold);
    s.sungHz = s.omega > 0.0 ? s.result.nuUsed * s.omega / kTwoPi : 0.0;
    // The voice takes no larger offset than kMaxAlphaOffset, and the tension
    // below must be the one for the activation it will have: far from the
    // breath's own activation the register is reached as far as the offset goes.
    if (s.held)
        alphaBias = std::clamp(s.result.alpha - s.alphaTarget, -kMaxAlphaOffset, kMaxAlphaOffset);

    const double e = std::max(s.level, 0.0);
    const double tau = e <= env ? releaseS : attackS;
    env = tau > 0.0 && dt > 0.0 ? e + (env - e) * std::exp(-dt / tau) : e;

    // The activation the voice will have: it maps its envelope the same way.
    s.alphaNow = 0.55 * env - 0.1 + alphaBias;
    const double lo = s.result.hasRange ? s.result.lo : -0.1;
    const double hi = s.result.hasRange ? s.result.hi : 0.45;
    s.alpha = std::clamp(s.alphaNow, lo, hi);
    const double beta = InverseMap::lookupBeta(s.alpha, s.result.nuUsed);
    s.beta = std::isfinite(beta) ? beta : s.result.beta;
}

void ControlChain::followDyingTail(Step& s) noexcept
{
    // A syllable of the song dying away; the held note's own release is
    // left as it always was.
    if (s.leash <= kSongLeadsAbove || s.level >= env)
        return;
    s.beta = tensionBelowMap(s.result, s.alphaNow, s.beta);
    s.noiseShare = tailNoiseShare(s.result, s.alphaNow);
}

std::int32_t ControlChain::automaticSide(const PerformInputs& in, const Step& s, bool& jumped) const noexcept
{
    jumped = false;
    // The middle of the map's band for this voice, in cents.
    const double low = centsOfHz(s.omega * InverseMap::kBandLowNu / kTwoPi);
    const double high = centsOfHz(s.omega * InverseMap::kBandHighNu / kTwoPi);
    const double mid = (low + high) / 2.0;
    if (s.pitch > mid + 100.0)
        return 1;
    if (s.pitch < mid - 100.0)
        return 0;

    const std::int32_t cur = sides.currentSide();
    const int n = lookBackSteps;
    const double then = history[(std::size_t) ((historyWrite - n - 1 + 128) % 64)];
    jumped = std::fabs(s.pitch - prevPitch) > in.sideSwitchCents
             || (historyCount > n && std::fabs(s.pitch - then) > in.sideSwitchCents);
    return jumped ? 1 - cur : cur;
}

SideOutput ControlChain::chooseSides(const PerformInputs& in, const GestureFrame& g, const Step& s) noexcept
{
    const bool gestureLeads = s.leash > kSongLeadsAbove;
    if (gestureLeads && std::isfinite(g.extra[2]))
    {
        const double hz2 = hzOfCents(s.pitch + g.extra[2]);
        const double nu2 = s.omega > 0.0 ? kTwoPi * hz2 / s.omega : 0.0;
        const auto second = map.solve(nu2, s.position, s.alphaTarget, in.physics, in.rangeFold);
        const double beta2 = InverseMap::lookupBeta(s.alpha, second.nuUsed);
        return sides.twoVoices(s.beta, std::isfinite(beta2) ? beta2 : second.beta);
    }
    if (gestureLeads && g.active && std::isfinite(g.side))
        return sides.followGesture(s.beta, g.side);
    bool jumped = false;
    const std::int32_t wanted = automaticSide(in, s, jumped);
    // A jump is answered once: the last 30 ms would otherwise show it again
    // at every step and toss the sound from side to side until they pass.
    if (jumped)
        history.fill(s.pitch);
    return sides.automatic(s.beta, wanted);
}

ControlFrame ControlChain::frameFor(const PerformInputs& in, const GestureFrame& g, const Step& s,
                                    const SideOutput& out) noexcept
{
    const bool gestureLeads = s.leash > kSongLeadsAbove;
    // The tracking reference: 1 kHz for a bird of body size 1. The throat and
    // the beak follow the frequency that sounds: a low key folded octaves up
    // would otherwise tune them octaves below it and muffle the voice.
    const double ref = 1000.0 / s.bodyScale;
    const double hz = s.sungHz;
    const bool hasRatio = hz > 0.0 && ref > 1e-9;

    double oecHz = 0.0;
    if (gestureLeads && std::isfinite(g.extra[0]) && g.extra[0] > 0.0)
        oecHz = std::clamp(g.extra[0] * hz, 300.0, 10000.0);
    else
        oecHz = std::clamp((double) in.paramFrame.oecFreqHz * std::pow(std::max(1e-9, hasRatio ? hz / ref : 1.0), in.oecTracking),
                           300.0, 10000.0);
    const double gape = gestureLeads && std::isfinite(g.extra[1])
                            ? g.extra[1]
                            : (double) in.paramFrame.beakGape + in.gapeTracking * (hasRatio ? std::log2(hz / ref) : 0.0);

    ControlFrame f;
    f.pressure = (float) s.level;
    f.betaL = clampToFloat(out.betaL, -0.3, 1.2);
    f.betaR = clampToFloat(out.betaR, -0.3, 1.2);
    f.gateL = clampToFloat(out.gateL, 0.0, 1.0);
    f.gateR = clampToFloat(out.gateR, 0.0, 1.0);
    f.alphaOffsetL = f.alphaOffsetR = clampToFloat(alphaBias, -kMaxAlphaOffset, kMaxAlphaOffset);
    f.oecFreqHz = (float) oecHz;
    f.beakGape = clampToFloat(gape, 0.0, 1.0);
    f.tensionSigma = (float) (s.noiseShare * registerTensionSigma(in.paramFrame.tensionSigma, s.position));
    return f;
}

ControlFrame ControlChain::step(const PerformInputs& in, const ChainSlot& slot) noexcept
{
    Step s;
    s.bodyScale = slot.bodyScale;
    envelopeTimes(in, slot.bodyScale, s);
    onset(in, slot, s);
    const GestureFrame g = source != nullptr ? source->next(dt) : GestureFrame::silent();
    const double free = freePitch(in, slot, s);
    const GestureFrame song = tail.hear(g, s.leash > kSongLeadsAbove, s.glideKeep, free, std::max(0.0, slot.tone));
    s.pitch = shapePitch(in, free, song, s);
    solveSource(in, slot, song, s);
    followDyingTail(s);
    const SideOutput out = chooseSides(in, song, s);

    history[(std::size_t) historyWrite] = s.pitch;
    historyWrite = (historyWrite + 1) % 64;
    historyCount = std::min(64, historyCount + 1);
    prevPitch = s.pitch;
    wasHeld = s.held;
    return frameFor(in, song, s, out);
}
} // namespace fenwip::control
