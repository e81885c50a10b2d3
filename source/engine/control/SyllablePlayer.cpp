#include "control/SyllablePlayer.h"

#include "dsp/FastSine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fenwip::control {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
// Highest frequency a start accepts; beyond it phase increments lose all meaning.
constexpr double kMaxFrequencyHz = 1.0e12;
} // namespace

void SyllablePlayer::prepare(double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    msPerSample = 1000.0 / sampleRate;
    active = false;
}

void SyllablePlayer::start(const PlayerStart& s)
{
    logFreq = s.logFreq;
    amp = s.amp;
    points = s.points;
    serial = s.serial;
    pitchRatio = std::exp2(s.pitchCents / 1200.0);
    duration = std::max<std::int64_t>(1, std::llround(points / 1000.0 * sampleRate));
    edgeFade = static_cast<std::int32_t>(std::min<std::int64_t>(duration / 2, std::llround(sampleRate * 0.0025)));
    level = s.level;
    harmonic2 = s.harmonics ? 0.03162277660168379 : 0.0;
    harmonic3 = s.harmonics ? 0.0223872113856834 : 0.0;
    const double pan = std::isfinite(s.pan) ? std::clamp(static_cast<double>(s.pan), -1.0, 1.0) : 0.0;
    const double angle = (pan + 1.0) * kPi / 4.0;
    gainLeft = static_cast<float>(std::cos(angle));
    gainRight = static_cast<float>(std::sin(angle));
    phase = 0.0;
    position = 0;
    startDelay = std::max(0, s.sampleOffset);
    releaseLength = releaseLeft = 0;
    gainsSet = false;
    twinPhase = rattlePhase = tremorPhase = 0.0;
    breathY1 = breathY2 = 0.0;
    tremorFactor = 1.0;
    segment = -1;
    displayFrequency = displayAmplitude = 0.0f;
    breathNoise = (static_cast<std::uint32_t>(serial) * 0x9e3779b1u) ^ 0x9e3779b9u;
    active = points > 1 && logFreq != nullptr && amp != nullptr;

    // Absurd bank values (or pitch shifts) could make the frequency or the
    // amplitude non-finite; such a syllable stays silent. One exp for the
    // highest point keeps this cheap on the audio thread.
    if (active && !(std::isfinite(pitchRatio) && std::isfinite(level)))
        active = false;
    double highest = -kMaxFrequencyHz;
    for (std::int32_t k = 0; active && k < points; ++k)
    {
        if (!std::isfinite(logFreq[k]) || !std::isfinite(amp[k]))
            active = false;
        highest = std::max(highest, logFreq[k]);
    }
    peakHz = std::exp(highest) * pitchRatio;
    if (active && !(peakHz <= kMaxFrequencyHz))
        active = false;
}

// Exact values at the first sample of a millisecond segment; the samples
// after it step the frequency by a constant ratio and the amplitude by a
// constant increment, so exp runs twice per segment instead of per sample.
void SyllablePlayer::enterSegment()
{
    const double t = static_cast<double>(position) * msPerSample;
    std::int64_t i = static_cast<std::int64_t>(t);
    double frac = t - static_cast<double>(i);
    const bool atEnd = i >= points - 1;
    if (atEnd)
    {
        i = points - 2;
        frac = 1.0;
    }
    const float f = static_cast<float>(frac);
    segment = atEnd ? points : i;
    segmentAmp = (1.0f - f) * amp[i] + f * amp[i + 1];
    segmentFrequency = std::exp((1.0 - frac) * logFreq[i] + frac * logFreq[i + 1]);
    if (atEnd)
    {
        segmentEnd = std::numeric_limits<std::int64_t>::max();
        segmentStepRatio = 1.0;
        segmentAmpStep = 0.0f;
        return;
    }
    segmentStepRatio = std::exp((logFreq[i + 1] - logFreq[i]) * msPerSample);
    segmentAmpStep = (amp[i + 1] - amp[i]) * static_cast<float>(msPerSample);
    // The first position whose millisecond index passes i, found with the
    // same arithmetic as above so the segments meet exactly.
    std::int64_t end = static_cast<std::int64_t>(std::ceil(static_cast<double>(i + 1) / msPerSample));
    while (end > position + 1 && static_cast<std::int64_t>(static_cast<double>(end - 1) * msPerSample) > i)
        --end;
    while (static_cast<std::int64_t>(static_cast<double>(end) * msPerSample) <= i)
        ++end;
    segmentEnd = end;
}

void SyllablePlayer::beginRelease(int fadeSamples)
{
    if (!active || releaseLength > 0)
        return;
    releaseLength = releaseLeft = std::max(1, fadeSamples);
}


int SyllablePlayer::consumeStartDelay(int n)
{
    const int d = std::min(startDelay, n);
    startDelay -= d;
    return d;
}

void SyllablePlayer::contourAt(std::int64_t p, double& logF, float& a) const
{
    const double t = static_cast<double>(p) * msPerSample;
    std::int64_t i = static_cast<std::int64_t>(t);
    double frac = t - static_cast<double>(i);
    if (i >= points - 1)
    {
        i = points - 2;
        frac = 1.0;
    }
    logF = (1.0 - frac) * logFreq[i] + frac * logFreq[i + 1];
    const float f = static_cast<float>(frac);
    a = (1.0f - f) * amp[i] + f * amp[i + 1];
}




void SyllablePlayer::updateDisplay(double frequencyFactor)
{
    if (!active)
        return;
    const std::int64_t p = std::min(position, duration - 1);
    double logF = 0.0;
    float a = 0.0f;
    contourAt(p, logF, a);
    displayFrequency = static_cast<float>(frequencyFactor * std::exp(logF) * pitchRatio);
    displayAmplitude = startDelay > 0 ? 0.0f : static_cast<float>(std::sqrt(std::max(0.0, level) / 0.4) * a);
}

void SyllablePlayer::renderPlain(float* outL, float* outR, int n)
{
    if (!active)
        return;
    const int begin = consumeStartDelay(n);
    // A syllable whose 3rd harmonic stays under the fade band everywhere
    // (nearly all) renders without the per-sample fades.
    const bool nearCut = 3.0 * peakHz >= (kPlainCut - kFadeWidth) * sampleRate;
    const bool sounding =
        nearCut ? plainSamples<true>(outL, outR, begin, n) : plainSamples<false>(outL, outR, begin, n);
    if (sounding)
        updateDisplay(1.0);
}

template <bool nearCut>
bool SyllablePlayer::plainSamples(float* outL, float* outR, int begin, int n)
{
    const double step = kTwoPi / sampleRate * pitchRatio;
    // sin(k phase + o) = sin(k phase) cos(o) + cos(k phase) sin(o)
    const double h2c = harmonic2 * std::cos(0.6), h2s = harmonic2 * std::sin(0.6);
    const double h3c = harmonic3 * std::cos(0.9), h3s = harmonic3 * std::sin(0.9);
    const double cutHz = kPlainCut * sampleRate;
    const double invWidth = 1.0 / (kFadeWidth * sampleRate);
    for (int i = begin; i < n && startDelay == 0; ++i)
    {
        float a = 0.0f;
        const double contourHz = contourFrequency(a);
        phase += step * contourHz;
        wrapPhase(phase);
        double s1 = 0.0, c1 = 0.0;
        dsp::sinCos(phase, s1, c1);
        const double s2 = 2.0 * s1 * c1, c2 = c1 * c1 - s1 * s1;
        const double s3 = s2 * c1 + c2 * s1, c3 = c2 * c1 - s2 * s1;
        double z;
        if constexpr (nearCut)
        {
            const double hz = contourHz * pitchRatio;
            z = partialFade(hz, cutHz, invWidth) * s1
                + partialFade(2.0 * hz, cutHz, invWidth) * (h2c * s2 + h2s * c2)
                + partialFade(3.0 * hz, cutHz, invWidth) * (h3c * s3 + h3s * c3);
        }
        else
            z = s1 + h2c * s2 + h2s * c2 + h3c * s3 + h3s * c3;
        const float out = static_cast<float>(z * (a * level) * nextEnvelope());
        outL[i] += gainLeft * out;
        outR[i] += gainRight * out;
        if (!advance())
            return false;
    }
    return true;
}

} // namespace fenwip::control
