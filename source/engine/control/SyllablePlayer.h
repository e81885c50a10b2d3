#pragma once

#include "model/anatomy/State.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fenwip::model::anatomy { class Bird; }

namespace fenwip::control {

// What a player needs to start one syllable; the contour already prepared
// (in the bank's pools or in the player's resampling slot).
struct PlayerStart
{
    const double* logFreq = nullptr; // ln Hz, one point per ms
    const float* amp = nullptr;
    std::int32_t points = 0;
    std::int32_t serial = 0;
    double pitchCents = 0.0;
    double level = 0.3;
    float pan = 0.0f;
    std::int32_t sampleOffset = 0;
    bool harmonics = true;
};

// One sounding syllable: a sine whistle that follows its contour, either
// plain (with fixed weak harmonics) or coloured by the anatomy. Audio thread;
// no allocation.
struct SyllablePlayer
{
    static constexpr int kChunk = 64; // anatomy terms are refreshed per chunk
    static constexpr int kPartials = 10;
    // Fractions of the rate: the plain renderer renders no partial at or
    // above half the rate (it would fold back as an alias), the shaped one
    // none at or above 0.45 of it; both fade a partial out over the last
    // 0.05 of the rate before their cut.
    static constexpr double kPlainCut = 0.5;
    static constexpr double kShapedCut = 0.45;
    static constexpr double kFadeWidth = 0.05;

    double gains[kPartials] = {};
    double gainSteps[kPartials] = {};
    double twinPhase = 0.0, rattlePhase = 0.0, tremorPhase = 0.0;
    double breathY1 = 0.0, breathY2 = 0.0;
    double breathA1 = 0.0, breathA2 = 0.0, breathB0 = 0.0;
    std::uint32_t breathNoise = 1;
    float displayFrequency = 0.0f, displayAmplitude = 0.0f;
    bool gainsSet = false;
    // What the last chunk's partial gains were derived from, so a partial
    // skipped there (above the rate's limit throughout) can still ramp from
    // that chunk's target when it comes back.
    struct LastChunkTerms
    {
        double f0 = 0.0;
        model::anatomy::State current, reference;
        double makeupGain = 1.0;
        double harmonicWeight[9] = {};
        int partialsSet = 0; // partials 1..partialsSet hold that chunk's targets
    } lastChunk;
    const double* logFreq = nullptr;
    const float* amp = nullptr;
    double sampleRate = 48000.0;
    double msPerSample = 1000.0 / 48000.0;
    double pitchRatio = 1.0;
    double peakHz = 0.0; // highest contour frequency times the pitch ratio
    double phase = 0.0;
    double level = 0.0;
    double harmonic2 = 0.0, harmonic3 = 0.0;
    double tremorFactor = 1.0; // last tremor factor, for the display
    // The contour frequency advances by a constant ratio per sample inside
    // one millisecond segment, so exp runs once per segment, not per sample.
    std::int64_t segment = -1;
    std::int64_t segmentEnd = 0;   // first position of the next segment
    double segmentFrequency = 0.0; // Hz at the current position (pitch ratio excluded)
    double segmentStepRatio = 1.0;
    float segmentAmp = 0.0f;       // amplitude at the current position
    float segmentAmpStep = 0.0f;
    std::int64_t position = 0;
    std::int64_t duration = 0;
    float gainLeft = 0.70710677f, gainRight = 0.70710677f;
    std::int32_t points = 0;
    std::int32_t edgeFade = 0;
    std::int32_t startDelay = 0;
    std::int32_t releaseLength = 0, releaseLeft = 0;
    std::int32_t serial = 0;
    bool active = false;

    // Message thread (preparation): rate for every later start; inactive.
    void prepare(double rate);

    // Starts the syllable. A contour or pitch that is not finite everywhere
    // leaves the player inactive (silent) rather than poisoning the mix.
    void start(const PlayerStart& s);

    // Fades out over fadeSamples (at least 1) unless already releasing.
    void beginRelease(int fadeSamples);
    bool releasing() const { return releaseLength > 0; }

    // Adds n samples to outL/outR. The shaped renderer is used with a bird
    // that is set and not neutral; pitchFactor is the smoothed anatomy factor.
    void renderPlain(float* outL, float* outR, int n);
    void renderShaped(float* outL, float* outR, int n, const model::anatomy::Bird& bird, double pitchFactor);

private:
    struct Phasor; // a rotating phasor for the fixed-rate modulators
    int consumeStartDelay(int n);
    void contourAt(std::int64_t p, double& logF, float& a) const;
    // The plain renderer's samples from begin to n; nearCut: some partial
    // may reach the fade band. False when the player ended.
    template <bool nearCut>
    bool plainSamples(float* outL, float* outR, int begin, int n);
    // Contour frequency (Hz) and amplitude at the current position, the
    // position advancing by one sample between calls.
    double contourFrequency(float& a);
    void enterSegment();
    int renderChunkShaped(float* outL, float* outR, int chunk, const model::anatomy::Bird& bird,
                          double pitchFactor);
    int trackChunk(double* __restrict phases, double* __restrict frequencies, float* __restrict scales,
                   float* __restrict voiced, int chunk,
                   const model::anatomy::Bird& bird, double pitchFactor);
    void contourRun(double* __restrict frequencies, float* __restrict amps, int count, Phasor* phasor,
                    double* __restrict sines);
    void trackSteady(double* __restrict phases, double* __restrict frequencies, float* __restrict scales,
                     float* __restrict voiced, int chunk, double tremorDepth, double tremorStep,
                     double frequencyScale);
    void voicedChunkTerms(const double* __restrict frequencies, int count, const model::anatomy::Bird& bird,
                          double* __restrict twinOut, float* __restrict rattleOut, float* __restrict breathOut);
    void twinPhases(const double* frequencies, const float* voiced, int count, double ratio,
                    double* __restrict out);
    void rattleMultipliers(const float* voiced, int count, const model::anatomy::Bird& bird,
                           float* __restrict out);
    void breathTerms(const float* voiced, int count, double amount, float* __restrict out);
    double nextEnvelope();
    bool advance();
    void setBreathTerms(double f0, const model::anatomy::Bird& bird, double pitchFactor);
    void setChunkGains(int chunk, double f0, int partials, const model::anatomy::Bird& bird);
    void updateDisplay(double frequencyFactor);
    void stop();
};

// Gain of a partial at hz in a renderer that renders nothing at or above
// cutHz: 1 up to 1 / invWidth below the cut, then a smooth fall (zero slope
// at both ends) to exactly 0 at the cut, so a partial that approaches the cut
// fades out rather than stopping with a click.
inline double partialFade(double hz, double cutHz, double invWidth)
{
    const double t = std::min(1.0, std::max(0.0, (cutHz - hz) * invWidth));
    return t * t * (3.0 - 2.0 * t);
}

// Wraps a phase into [0, 2 pi) for any increment, also one of several turns
// (a frequency above the sample rate).
inline void wrapPhase(double& phase)
{
    constexpr double twoPi = 6.283185307179586;
    if (phase >= twoPi)
    {
        phase -= twoPi;
        if (phase >= twoPi)
            phase = std::fmod(phase, twoPi);
    }
}


// Per-sample helpers, inline for the render loops of both renderers.

inline void SyllablePlayer::stop()
{
    active = false;
    displayAmplitude = 0.0f;
}

inline double SyllablePlayer::contourFrequency(float& a)
{
    if (position < segmentEnd && segment >= 0)
    {
        segmentFrequency *= segmentStepRatio;
        segmentAmp += segmentAmpStep;
        a = segmentAmp;
        return segmentFrequency;
    }
    enterSegment();
    a = segmentAmp;
    return segmentFrequency;
}

inline double SyllablePlayer::nextEnvelope()
{
    double w = 1.0;
    if (edgeFade > 0)
    {
        if (position < edgeFade)
            w = 0.5 - 0.5 * std::cos(3.141592653589793 * (static_cast<double>(position) + 0.5) / edgeFade);
        else if (position >= duration - edgeFade)
            w = 0.5 - 0.5 * std::cos(3.141592653589793 * (static_cast<double>(duration - position) - 0.5) / edgeFade);
    }
    if (releaseLength > 0)
    {
        w *= 0.5 - 0.5 * std::cos(3.141592653589793 * releaseLeft / releaseLength);
        --releaseLeft;
    }
    return w;
}

// One sample done; false when the player has ended.
inline bool SyllablePlayer::advance()
{
    ++position;
    if (position >= duration || (releaseLength > 0 && releaseLeft <= 0))
    {
        stop();
        return false;
    }
    return true;
}

} // namespace fenwip::control
