// The anatomy-coloured renderer of SyllablePlayer: harmonics weighted by the
// throat and beak filter, tremor, a second voice, rattle and breath noise.
#include "control/SyllablePlayer.h"

#include "model/anatomy/Bird.h"

#include <algorithm>
#include <cmath>

namespace fenwip::control {

namespace {
constexpr double kTwoPi = 6.283185307179586;

// Phase offsets of harmonics 2..10 (about 0.3 k), as cos and sin pairs.
struct PartialOffsets
{
    double c[SyllablePlayer::kPartials] = {};
    double s[SyllablePlayer::kPartials] = {};
    PartialOffsets()
    {
        const double o[] = {0.6, 0.9, 1.2, 1.5, 1.8, 2.1, 2.4, 2.6999999999999997, 2.9999999999999996};
        for (int k = 2; k <= 10; ++k)
        {
            c[k - 1] = std::cos(o[k - 2]);
            s[k - 1] = std::sin(o[k - 2]);
        }
    }
};
const PartialOffsets kOffsets;

double harmonicGain(const model::anatomy::Bird& bird, int k, double f0, const model::anatomy::State& current,
                    const model::anatomy::State& reference)
{
    double r = bird.response(k * f0, current) / bird.response(k * f0, reference);
    if (!std::isfinite(r))
        r = 1.0;
    const double shaped = std::clamp(std::pow(r, 1.8), 0.03, 40.0);
    return std::min(1.2, bird.harmonicWeight[k - 2] * bird.makeupGain * shaped);
}

// g0 sin(x) + sum over k = 2..kMax of gk sin(k x + o_k), with sin/cos of k x
// by the angle-addition recurrence; partials at or above the limit are left out.
double partialSum(double x, const double* g, int kMax, double f, double limitHz)
{
    const double s1 = std::sin(x), c1 = std::cos(x);
    double z = g[0] * s1;
    double sk = s1, ck = c1;
    for (int k = 2; k <= kMax && k * f < limitHz; ++k)
    {
        const double sn = sk * c1 + ck * s1;
        ck = ck * c1 - sk * s1;
        sk = sn;
        if (g[k - 1] > 1e-5)
            z += g[k - 1] * (sk * kOffsets.c[k - 1] + ck * kOffsets.s[k - 1]);
    }
    return z;
}
} // namespace

void SyllablePlayer::setChunkTerms(int chunk, const model::anatomy::Bird& bird, double pitchFactor)
{
    double logF = 0.0;
    float a = 0.0f;
    contourAt(position, logF, a);
    const double f0 = std::exp(logF) * pitchRatio;
    const auto current = bird.currentState(f0);
    const auto reference = bird.referenceState(f0);

    double target[kPartials];
    target[0] = std::min(8.0, bird.ratio(f0, current, reference) * bird.harmonicNorm * bird.makeupGain);
    for (int k = 2; k <= kPartials; ++k)
        target[k - 1] = harmonicGain(bird, k, f0, current, reference);
    for (int k = 0; k < kPartials; ++k)
    {
        gainSteps[k] = gainsSet ? (target[k] - gains[k]) / chunk : 0.0;
        if (!gainsSet)
            gains[k] = target[k];
    }
    gainsSet = true;

    if (bird.params.breath > 0.0)
    {
        const double theta = std::min(kTwoPi * f0 * pitchFactor / sampleRate, 2.827433388230814);
        breathA1 = -1.95 * std::cos(theta);
        breathA2 = 0.9506249999999999;
        breathB0 = 0.02468750000000003;
    }
}

void SyllablePlayer::renderShaped(float* outL, float* outR, int n, const model::anatomy::Bird& bird,
                                  double pitchFactor)
{
    if (!active)
        return;
    const double limitHz = 0.45 * sampleRate;
    const double step = kTwoPi / sampleRate;
    const double tremorStep = kTwoPi * bird.tremorHz / sampleRate;
    const double rattleStep = kTwoPi * bird.rattleHz / sampleRate;
    const double buzz = bird.params.buzz, breath = bird.params.breath;
    const double rattleScale = 1.0 + 0.9 * buzz;
    if (bird.tremorDepth <= 0.0)
        tremorFactor = 1.0;

    int i = consumeStartDelay(n);
    while (i < n && startDelay == 0)
    {
        const int chunk = std::min(kChunk, n - i);
        setChunkTerms(chunk, bird, pitchFactor);
        for (int j = 0; j < chunk; ++j, ++i)
        {
            double logF = 0.0;
            float a = 0.0f;
            contourAt(position, logF, a);
            double f = std::exp(logF) * pitchRatio * pitchFactor;
            if (bird.tremorDepth > 0.0)
            {
                tremorPhase += tremorStep;
                wrapPhase(tremorPhase);
                tremorFactor = std::exp(std::sin(tremorPhase) * bird.tremorDepth);
                f *= tremorFactor;
            }
            phase += step * f;
            wrapPhase(phase);

            double z = 0.0;
            if (f < limitHz)
            {
                z = partialSum(phase, gains, kPartials, f, limitHz);
                if (bird.twinRatio > 0.0)
                {
                    const double ft = f * bird.twinRatio;
                    twinPhase += step * ft;
                    wrapPhase(twinPhase);
                    if (ft < limitHz)
                        z = 0.72 * z + 0.6 * partialSum(twinPhase, gains, 4, ft, limitHz);
                }
                if (buzz > 0.0)
                {
                    rattlePhase += rattleStep;
                    wrapPhase(rattlePhase);
                    const double q = 0.5 + 0.5 * std::cos(rattlePhase);
                    z *= (buzz * q * q * q + 1.0 - buzz) * rattleScale;
                }
                if (breath > 0.0)
                {
                    breathNoise = breathNoise * 1664525u + 1013904223u;
                    const double x = breathNoise * (1.0 / 2147483648.0) - 1.0;
                    const double y = breathB0 * x - breathA1 * breathY1 - breathA2 * breathY2;
                    breathY2 = breathY1;
                    breathY1 = y;
                    z = z * (1.0 - 0.35 * breath) + (7.0 * y + 0.05 * x) * breath;
                }
            }
            const float out = static_cast<float>(z * (a * level) * nextEnvelope());
            outL[i] += gainLeft * out;
            outR[i] += gainRight * out;
            for (int k = 0; k < kPartials; ++k)
                gains[k] += gainSteps[k];
            if (!advance())
                return;
        }
    }
    updateDisplay(tremorFactor * pitchFactor);
}

} // namespace fenwip::control
