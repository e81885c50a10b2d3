/*
 * Drives one voice through its note: noteOn resets and seeds the state, and next advances one
 * control period. Each next samples the current element's curves, then moves from element to
 * element, into a gap after the last element of a syllable, and back. startNextSyllable chooses
 * between building the motif, replaying it and composing a new syllable; beginGap sets the
 * silence, either random or up to the tempo grid. The inputs are reread into live on every next,
 * so changes take effect mid-note. The beat clock follows the host when it runs and otherwise
 * advances at the bpm.
 */
#include "control/GestureEngine.h"

#include "control/CurveSampler.h"
#include "control/NoteSeed.h"

#include <algorithm>
#include <cmath>

namespace fenwip::control {

namespace {

// Grid steps in beats, indexed by syncDivision 0..5.
constexpr double kGridBeats[6] = {1.0, 1.0 / 2.0, 1.0 / 4.0, 1.0 / 8.0, 1.0 / 3.0, 1.0 / 6.0};
// A grid line closer than this is skipped for the one after it.
constexpr double kShortestGridGapS = 0.03;
constexpr double kTruncation = 2.5;
constexpr int kTruncatedTries = 24;

// A non-finite value takes the fallback unclamped; the fallbacks already lie inside their ranges.
double finiteClamped(double value, double fallback, double low, double high) noexcept
{
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

} // namespace

GestureEngine::Inputs GestureEngine::readInputs() const noexcept
{
    Inputs in;
    in.motion = finiteClamped(motion, 0.3, 0.0, 1.0);
    in.range = finiteClamped(range, 1.0, 0.0, 2.0);
    in.speed = finiteClamped(speed, 1.0, 0.25, 4.0);
    in.variation = finiteClamped(variation, 1.0, 0.0, 2.0);
    in.density = finiteClamped(density, 0.5, 0.0, 1.0);
    in.snapOn = snap > 0.5;
    in.tone = finiteClamped(tone, 0.6, 0.0, 1.0);
    in.scale = scale;
    in.root = root;
    in.freeze = freeze;
    in.tempoSync = tempoSync;
    // Keeps the kGridBeats index in range.
    in.syncDivision = std::clamp<std::int32_t>(syncDivision, 0, 5);
    in.hostValid = hostValid && std::isfinite(hostBeat);
    in.hostPlaying = hostPlaying;
    // A non-finite bpm becomes 0. next then runs the clock at 120 bpm, and beginGap skips the
    // tempo grid because it needs a bpm above 1.
    in.bpm = std::isfinite(bpm) ? bpm : 0.0;
    in.hostBeat = in.hostValid ? hostBeat : 0.0;
    return in;
}

void GestureEngine::noteOn(double pitchCents, std::int32_t /*velocity*/, std::uint32_t noteSeed) noexcept
{
    live = readInputs();
    // A non-finite pitch keeps the previous note's base pitch.
    if (std::isfinite(pitchCents))
        basePitch = pitchCents;
    seed = noteSeed == 0 ? 1u : noteSeed;
    rng.seed(dsp::mix64(std::uint64_t{seed} + kRngSeedSalt));

    elementSerial = 0;
    noteOffPending = false;
    // Freeze latches only once the motif is complete (startNextSyllable).
    motifLatched = false;
    motifCount = 0;
    replayCursor = 0;
    elementCount = 0;
    elementIndex = 0;
    elapsed = 0.0;
    gapRemaining = 0.0;
    lastArchetype = -1;
    prevArchetype = -1;

    // floor(u * 3.999) gives 0..3, so a motif has 2..5 syllables. The min guards a uniform draw of
    // 1.
    motifLength = 2 + std::min(3, static_cast<int>(std::floor(uniform() * 3.999)));
    introPending = uniform() < 0.6;
    // Sets the state to kElement, so the first element sounds on the next call.
    startNextSyllable();
}

void GestureEngine::noteOff() noexcept
{
    // Only a flag: next ends the note at the end of the current element, or at once during a gap.
    noteOffPending = true;
}

GestureFrame GestureEngine::next(double dtSeconds) noexcept
{
    live = readInputs();
    // A negative or non-finite period advances nothing.
    const double d = std::isfinite(dtSeconds) ? std::max(0.0, dtSeconds) : 0.0;
    if (live.hostValid && live.hostPlaying && live.bpm > 0.0)
        beatClock = live.hostBeat;
    else
        beatClock += (live.bpm > 0.0 ? live.bpm : 120.0) * d / 60.0;

    // The beat clock keeps running after the note ends.
    if (stateValue == kEnded)
        return GestureFrame::silent();
    if (stateValue == kGap)
    {
        if (noteOffPending)
        {
            stateValue = kEnded;
            return GestureFrame::silent();
        }
        gapRemaining -= d;
        if (gapRemaining > 0.0)
            return GestureFrame::silent();
        // The syllable starts in this same call, and the time by which the gap overshot is
        // dropped.
        startNextSyllable();
    }

    // Sampled before elapsed advances, so the frame describes the start of the period.
    const GestureFrame frame = elementFrame();
    const double durationS = current.elements[static_cast<std::size_t>(elementIndex)].instance.durationMs / 1000.0;
    elapsed += d;
    if (elapsed >= std::max(durationS, 0.0001))
    {
        ++elementIndex;
        // The overshoot past the element's end is dropped rather than carried into the next
        // element.
        elapsed = 0.0;
        // After noteOff the note ends at this element's end, even in mid-syllable.
        if (elementIndex >= elementCount || noteOffPending)
        {
            if (noteOffPending)
                stateValue = kEnded;
            else
                beginGap();
        }
    }
    return frame;
}

GestureFrame GestureEngine::elementFrame() noexcept
{
    const GestureInstance& element = current.elements[static_cast<std::size_t>(elementIndex)].instance;
    const double durationS = element.durationMs / 1000.0;
    // A zero or non-finite duration, or elapsed outside [0, duration), gives a silent frame.
    if (!(durationS > 0.0) || !(elapsed >= 0.0 && elapsed < durationS))
        return GestureFrame::silent();
    const double x = std::clamp(elapsed / durationS, 0.0, 1.0) * (kCurvePoints - 1);
    GestureFrame frame;
    frame.pitchCents = element.basePitchCents + sampleMonotone(element.curves.pitch, x);
    frame.ampDb = sampleMonotone(element.curves.amp, x);
    frame.tone = std::clamp(sampleMonotone(element.curves.tone, x), 0.0, 1.0);
    frame.side = std::clamp(sampleLinear(element.curves.side, x), -1.0, 1.0);
    frame.active = true;
    frame.extra = element.extra;
    return frame;
}

void GestureEngine::startNextSyllable() noexcept
{
    // The motif is complete once motifLength syllables are stored.
    const bool motifComplete = motifCount >= std::min(motifLength, kMotifCapacity);
    if ((live.freeze || motifLatched) && motifComplete)
    {
        // Once latched, replay continues until the next noteOn, even if freeze is released.
        motifLatched = true;
        replayMotifSyllable();
    }
    else if (!motifComplete)
    {
        const bool intro = introPending;
        introPending = false;
        composeSyllable(current, intro);
        generateCurves(current);
        // Stores the syllable with its generated curves.
        motif[static_cast<std::size_t>(motifCount++)] = current;
    }
    else if (uniform() < 1.0 - 0.4 * live.variation)
    {
        // Replays with probability 1 - 0.4 × variation: always at 0, 0.6 at 1 and 0.2 at 2.
        replayMotifSyllable();
    }
    else
    {
        composeSyllable(current, false);
        generateCurves(current);
    }
    // Always at least one element, so elementIndex 0 is valid.
    elementCount = std::clamp<std::int32_t>(current.count, 1, 4);
    elementIndex = 0;
    elapsed = 0.0;
    stateValue = kElement;
}

void GestureEngine::beginGap() noexcept
{
    const double g = truncGauss();
    const double u = uniform();
    // The base gap is (200 (1 - density) + 16) ms / speed, for example 116 ms at density 0.5 and
    // speed 1. The lognormal factor spans about 0.42..2.4 for g within ±2.5.
    double gap = std::exp(0.35 * g) * (200.0 * (1.0 - live.density) + 16.0) / live.speed / 1000.0;
    // At density 0.5 there is a 7.5% chance of a tripled pause.
    if (u < 0.15 * (1.0 - live.density))
        gap *= 3.0;
    if (live.tempoSync && live.hostPlaying && live.bpm > 1.0)
        gap = tempoGridGap(gap);
    gapRemaining = std::max(0.0, gap);
    stateValue = kGap;
}

// Seconds to the next line of the tempo grid, skipping one closer than 30 ms.
double GestureEngine::tempoGridGap(double randomGap) const noexcept
{
    const double step = kGridBeats[live.syncDivision];
    const double beat = live.hostValid ? live.hostBeat : beatClock;
    const double line = std::ceil((beat + 1.0e-9) / step) * step;
    const double secondsPerBeat = 60.0 / live.bpm;
    double gap = (line - beat) * secondsPerBeat;
    if (gap < kShortestGridGapS)
        gap = (step + line - beat) * secondsPerBeat;
    return std::isfinite(gap) ? gap : randomGap;
}

double GestureEngine::truncGauss() noexcept
{
    // Rejection sampling within ±2.5. After 24 misses, a clamped draw guarantees an end.
    for (int i = 0; i < kTruncatedTries; ++i)
    {
        const double g = rng.gaussian();
        if (std::fabs(g) <= kTruncation)
            return g;
    }
    return std::clamp(static_cast<double>(rng.gaussian()), -kTruncation, kTruncation);
}

} // namespace fenwip::control
