// The anatomy-coloured renderer of SyllablePlayer: harmonics weighted by the
// throat and beak filter, tremor, a second voice, rattle and breath noise.
#include "control/SyllablePlayer.h"

#include "dsp/FastSine.h"
#include "dsp/WideVectors.h"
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

constexpr int kChunk = SyllablePlayer::kChunk;

// Where the shaped renderer stops its partials, and the band below it over
// which they fade out.
struct PartialCut
{
    double cutHz, fadeStartHz, invWidth;
    explicit PartialCut(double rate)
        : cutHz(SyllablePlayer::kShapedCut * rate),
          fadeStartHz((SyllablePlayer::kShapedCut - SyllablePlayer::kFadeWidth) * rate),
          invWidth(1.0 / (SyllablePlayer::kFadeWidth * rate))
    {
    }
    double fade(double hz) const { return partialFade(hz, cutHz, invWidth); }
};

// partialFade in single precision from t = (cut - f) / width, for the loops
// that run eight samples at a time. The clamp to [0, 1] is made of absolute
// values, not comparisons: floating-point comparisons may trap (no
// -ffast-math here), so the compiler would not vectorise them. Exactly 0 at
// the cut and beyond, exactly 1 below the band.
inline float fadeOfDistance(float t)
{
    const float above = 0.5f * (t + std::fabs(t)); // max(t, 0)
    const float over = 1.0f - above;
    const float u = 1.0f - 0.5f * (over + std::fabs(over)); // min(above, 1)
    return u * u * (3.0f - 2.0f * u);
}

// Per-sample values of one chunk, gathered by the serial passes and used by
// the partial sums.
struct ChunkScratch
{
    double phase[kChunk];
    double frequency[kChunk];
    double twinPhase[kChunk];
    double twinFrequency[kChunk];
    // Single precision from here on, like the output, so the mix vectorizes.
    float scale[kChunk];  // amplitude * level * envelope
    float rattle[kChunk]; // rattle multiplier, 1 without
    float breath[kChunk]; // breath noise term, 0 without
    float voiced[kChunk]; // 1 below the cut (0.45 of the rate), else 0
    double lowest = 0.0, highest = 0.0; // of frequency over the chunk
};

// out[j] = w1(j) g0(j) sin(x[j]) + sum over k = 2..kMax of wk(j) gk(j) sin(k x[j] + o_k)
// where gk(j) > 1e-5, with gk(j) = gains[k-1] + j steps (the chunk's ramp)
// and wk(j) the fade of k f[j] (1 below the fade band, 0 from the cut on);
// fMin and fMax bound f over the chunk. sin and cos of k x come from the
// angle-addition recurrence, in single precision (the output's own), four or
// eight samples at a time; a partial that every sample keeps in full (or
// drops) runs without per-sample terms, one in the fade band with its fade
// in single precision, and only a gain ramp that crosses the 1e-5 threshold
// within the chunk takes the per-sample test.
FENWIP_WIDE_VECTORS
void partialSums(const double* __restrict x, const double* __restrict f, double fMin, double fMax, int count,
                 const double* gains, const double* steps, int kMax, const PartialCut& cut, float* __restrict out)
{
    float s1[kChunk], c1[kChunk], sk[kChunk], ck[kChunk];
    for (int j = 0; j < count; ++j)
    {
        dsp::sinCosFloat(x[j], s1[j], c1[j]);
        sk[j] = s1[j];
        ck[j] = c1[j];
    }
    const float g0First = static_cast<float>(gains[0]), g0Step = static_cast<float>(steps[0]);
    for (int j = 0; j < count; ++j)
        out[j] = (g0First + static_cast<float>(j) * g0Step) * s1[j];
    if (!(fMax < cut.fadeStartHz))
        for (int j = 0; j < count; ++j)
            out[j] *= static_cast<float>(cut.fade(f[j]));
    float fOverWidth[kChunk];
    bool scaled = false;
    const float cutOverWidth = static_cast<float>(cut.cutHz * cut.invWidth);
    for (int k = 2; k <= kMax; ++k)
    {
        const double kd = k;
        if (!(kd * fMin < cut.cutHz))
            break; // no sample keeps this partial or any above it
        const float oc = static_cast<float>(kOffsets.c[k - 1]), os = static_cast<float>(kOffsets.s[k - 1]);
        const double gFirst = gains[k - 1], gStep = steps[k - 1];
        const double gLast = gFirst + (count - 1) * gStep;
        const float g0 = static_cast<float>(gFirst), gs = static_cast<float>(gStep);
        const bool everyFrequency = kd * fMax < cut.fadeStartHz;
        const bool everyGain = gFirst > 1e-5 && gLast > 1e-5;
        const bool noGain = !(gFirst > 1e-5) && !(gLast > 1e-5); // a linear ramp stays on one side
        if (everyFrequency && (everyGain || noGain))
        {
            const float on = everyGain ? 1.0f : 0.0f;
            for (int j = 0; j < count; ++j)
            {
                const float sn = sk[j] * c1[j] + ck[j] * s1[j];
                ck[j] = ck[j] * c1[j] - sk[j] * s1[j];
                sk[j] = sn;
                out[j] += on * (g0 + static_cast<float>(j) * gs) * (sn * oc + ck[j] * os);
            }
            continue;
        }
        if (everyGain || noGain)
        {
            // In the fade band: distance to the cut in fade widths,
            // cut / width - k f / width, from f / width worked out once.
            if (!scaled)
            {
                for (int j = 0; j < count; ++j)
                    fOverWidth[j] = static_cast<float>(f[j] * cut.invWidth);
                scaled = true;
            }
            const float on = everyGain ? 1.0f : 0.0f, kf = static_cast<float>(k);
            for (int j = 0; j < count; ++j)
            {
                const float sn = sk[j] * c1[j] + ck[j] * s1[j];
                ck[j] = ck[j] * c1[j] - sk[j] * s1[j];
                sk[j] = sn;
                const float w = fadeOfDistance(cutOverWidth - kf * fOverWidth[j]);
                out[j] += on * w * (g0 + static_cast<float>(j) * gs) * (sn * oc + ck[j] * os);
            }
            continue;
        }
        for (int j = 0; j < count; ++j)
        {
            const float sn = sk[j] * c1[j] + ck[j] * s1[j];
            ck[j] = ck[j] * c1[j] - sk[j] * s1[j];
            sk[j] = sn;
            const double g = gFirst + j * gStep;
            const double faded = g > 1e-5 ? g * cut.fade(kd * f[j]) : 0.0;
            out[j] += static_cast<float>(faded) * (sn * oc + ck[j] * os);
        }
    }
}

// The tremor's frequency factors from its sines, in place.
void tremorFactorsFromSines(double* values, int count, double depth)
{
    for (int j = 0; j < count; ++j)
        values[j] = dsp::expSmall(values[j] * depth);
}

// Lowest and highest of f[0..count-1] (count >= 1) in four independent
// lanes, so the comparisons do not wait on each other. The frequencies are
// exponentials of contours a start found finite: never NaN nor negative, so
// the order of the comparisons cannot change the result.
void frequencyBounds(const double* f, int count, double& lowest, double& highest)
{
    double lo[4] = {f[0], f[0], f[0], f[0]}, hi[4] = {f[0], f[0], f[0], f[0]};
    int j = 1;
    for (; j + 4 <= count; j += 4)
        for (int l = 0; l < 4; ++l)
        {
            lo[l] = std::min(lo[l], f[j + l]);
            hi[l] = std::max(hi[l], f[j + l]);
        }
    for (; j < count; ++j)
    {
        lo[0] = std::min(lo[0], f[j]);
        hi[0] = std::max(hi[0], f[j]);
    }
    lowest = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
    highest = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
}

// Target gain of partial k from the responses of the current and the
// reference bird at k f0; the fundamental's quotient is clamped like
// Bird::ratio.
double partialTarget(int k, double now, double before, double harmonicNorm, double makeupGain,
                     const double* harmonicWeight)
{
    double r = now / before;
    if (k == 1)
    {
        r = std::isnan(r) ? 1.0 : std::clamp(r, 0.03, 8.0);
        return std::min(8.0, r * harmonicNorm * makeupGain);
    }
    if (!std::isfinite(r))
        r = 1.0;
    const double shaped = std::clamp(std::pow(r, 1.8), 0.03, 40.0);
    return std::min(1.2, harmonicWeight[k - 2] * makeupGain * shaped);
}
} // namespace

// sin and cos of start + j step for j = 0, 1, ...: a phasor rotated from
// the exact start, for the fixed-rate modulators (no sine per sample).
struct SyllablePlayer::Phasor
{
    double s = 0.0, c = 0.0, rs = 0.0, rc = 0.0;
    Phasor(double start, double step)
    {
        dsp::sinCos(start, s, c);
        dsp::sinCos(step, rs, rc);
    }
    void rotate()
    {
        const double ns = s * rc + c * rs;
        c = c * rc - s * rs;
        s = ns;
    }
};

void SyllablePlayer::setBreathTerms(double f0, const model::anatomy::Bird& bird, double pitchFactor)
{
    if (!(bird.params.breath > 0.0))
        return;
    const double theta = std::min(kTwoPi * f0 * pitchFactor / sampleRate, 2.827433388230814);
    breathA1 = -1.95 * std::cos(theta);
    breathA2 = 0.9506249999999999;
    breathB0 = 0.02468750000000003;
}

// Gains of partials 1..partials for this chunk at f0 (the contour at the
// chunk's first sample, without the pitch factor), ramping from the last
// chunk's targets. Partials above are not heard in this chunk and are left
// for later: the last chunk's terms are kept to give their ramp start.
void SyllablePlayer::setChunkGains(int chunk, double f0, int partials, const model::anatomy::Bird& bird)
{
    const auto current = bird.currentState(f0);
    const auto reference = bird.referenceState(f0);
    double now[kPartials], before[kPartials];
    bird.harmonicResponses(f0, current, partials, now);
    bird.harmonicResponses(f0, reference, partials, before);
    for (int k = 1; k <= partials; ++k)
    {
        const double target =
            partialTarget(k, now[k - 1], before[k - 1], bird.harmonicNorm, bird.makeupGain, bird.harmonicWeight);
        if (gainsSet && k > lastChunk.partialsSet)
        {
            // Skipped last chunk: its target there is the ramp's start.
            const double kf = k * lastChunk.f0;
            gains[k - 1] = partialTarget(k, bird.response(kf, lastChunk.current), bird.response(kf, lastChunk.reference),
                                         bird.harmonicNorm, lastChunk.makeupGain, lastChunk.harmonicWeight);
        }
        gainSteps[k - 1] = gainsSet ? (target - gains[k - 1]) / chunk : 0.0;
        if (!gainsSet)
            gains[k - 1] = target;
    }
    for (int k = partials + 1; k <= kPartials; ++k)
        gainSteps[k - 1] = 0.0;
    gainsSet = true;
    lastChunk.f0 = f0;
    lastChunk.current = current;
    lastChunk.reference = reference;
    lastChunk.makeupGain = bird.makeupGain;
    std::copy(bird.harmonicWeight, bird.harmonicWeight + 9, lastChunk.harmonicWeight);
    lastChunk.partialsSet = partials;
}

void SyllablePlayer::renderShaped(float* outL, float* outR, int n, const model::anatomy::Bird& bird,
                                  double pitchFactor)
{
    if (!active)
        return;
    if (bird.tremorDepth <= 0.0)
        tremorFactor = 1.0;
    int i = consumeStartDelay(n);
    while (i < n && startDelay == 0 && active)
    {
        const int chunk = std::min(kChunk, n - i);
        i += renderChunkShaped(outL + i, outR + i, chunk, bird, pitchFactor);
    }
    updateDisplay(tremorFactor * pitchFactor);
}

// One chunk: serial passes over everything that carries state from sample
// to sample (contour and phase, second voice, rattle, breath filter), then
// the partial sums over the whole chunk. Returns the samples rendered (fewer
// when the player ends).
FENWIP_WIDE_VECTORS
int SyllablePlayer::renderChunkShaped(float* outL, float* outR, int chunk, const model::anatomy::Bird& bird,
                                      double pitchFactor)
{
    ChunkScratch x;
    const PartialCut cut(sampleRate);
    const double limitHz = cut.cutHz;
    double logF = 0.0;
    float a = 0.0f;
    contourAt(position, logF, a);
    const double f0 = std::exp(logF) * pitchRatio;
    setBreathTerms(f0, bird, pitchFactor);
    const int rendered = trackChunk(x.phase, x.frequency, x.scale, x.voiced, chunk, bird, pitchFactor);
    frequencyBounds(x.frequency, rendered, x.lowest, x.highest);
    const bool twin = bird.twinRatio > 0.0;
    // Partials some sample of this chunk can hear (the sums stop at the first
    // partial that even the lowest frequency puts over the limit).
    int partials = 1;
    while (partials < kPartials && (partials + 1) * x.lowest < limitHz)
        ++partials;
    if (twin)
        while (partials < 4 && (partials + 1) * x.lowest * bird.twinRatio < limitHz)
            ++partials;
    setChunkGains(chunk, f0, partials, bird);
    int voicedCount = 0; // an integer sum vectorises; a chain of float minima would not
    for (int j = 0; j < rendered; ++j)
        voicedCount += x.voiced[j] != 0.0f ? 1 : 0;
    const bool everyVoiced = voicedCount == rendered;
    if (everyVoiced)
        voicedChunkTerms(x.frequency, rendered, bird, x.twinPhase, x.rattle, x.breath);
    else
    {
        if (twin)
            twinPhases(x.frequency, x.voiced, rendered, bird.twinRatio, x.twinPhase);
        rattleMultipliers(x.voiced, rendered, bird, x.rattle);
        breathTerms(x.voiced, rendered, bird.params.breath, x.breath);
    }

    float z[kChunk];
    partialSums(x.phase, x.frequency, x.lowest, x.highest, rendered, gains, gainSteps, kPartials, cut, z);
    if (twin)
    {
        float v[kChunk];
        for (int j = 0; j < rendered; ++j)
            x.twinFrequency[j] = x.frequency[j] * bird.twinRatio;
        const double ratio = bird.twinRatio; // positive: it keeps the order of frequencies
        partialSums(x.twinPhase, x.twinFrequency, x.lowest * ratio, x.highest * ratio, rendered, gains, gainSteps,
                    4, cut, v);
        if (x.highest * ratio < cut.fadeStartHz) // the common case: every sample has its second voice in full
            for (int j = 0; j < rendered; ++j)
                z[j] = 0.72f * z[j] + 0.6f * v[j];
        else
            // As the second voice fades out the first takes back its share,
            // so the mix has no step where the second voice stops.
            for (int j = 0; j < rendered; ++j)
                z[j] = (1.0f - 0.28f * static_cast<float>(cut.fade(x.twinFrequency[j]))) * z[j] + 0.6f * v[j];
    }
    const float keep = static_cast<float>(bird.params.breath > 0.0 ? 1.0 - 0.35 * bird.params.breath : 1.0);
    const float left = gainLeft, right = gainRight;
    for (int j = 0; j < rendered; ++j)
    {
        const float out = x.voiced[j] * (z[j] * x.rattle[j] * keep + x.breath[j]) * x.scale[j];
        outL[j] += left * out;
        outR[j] += right * out;
    }
    for (int k = 0; k < kPartials; ++k)
        gains[k] += rendered * gainSteps[k];
    return rendered;
}

FENWIP_WIDE_VECTORS
int SyllablePlayer::trackChunk(double* __restrict phases, double* __restrict frequencies,
                               float* __restrict scales, float* __restrict voiced, int chunk,
                               const model::anatomy::Bird& bird, double pitchFactor)
{
    const double limitHz = kShapedCut * sampleRate;
    const double step = kTwoPi / sampleRate;
    const double frequencyScale = pitchRatio * pitchFactor;
    const bool tremor = bird.tremorDepth > 0.0;

    // The tremor runs at a fixed rate: its sines come from a phasor rotated
    // from the exact phase.
    const double tremorStep = kTwoPi * bird.tremorHz / sampleRate;
    const double tremorDepth = tremor ? bird.tremorDepth : 0.0;

    // Inside the syllable, away from its fades and end and not releasing,
    // the envelope is 1 and the player cannot end: separate passes.
    const bool steady = releaseLength == 0 && position >= edgeFade && position + chunk < duration - edgeFade;
    if (steady)
    {
        trackSteady(phases, frequencies, scales, voiced, chunk, tremorDepth, tremorStep, frequencyScale);
        return chunk;
    }
    double tremorFactors[kChunk];
    if (tremor)
    {
        Phasor phasor(tremorPhase + tremorStep, tremorStep);
        for (int j = 0; j < chunk; ++j)
        {
            tremorFactors[j] = phasor.s;
            phasor.rotate();
        }
        tremorFactorsFromSines(tremorFactors, chunk, tremorDepth);
    }
    int rendered = 0;
    bool running = true;
    while (rendered < chunk && running)
    {
        const int j = rendered++;
        float a = 0.0f;
        double f = contourFrequency(a) * frequencyScale;
        if (tremor)
        {
            tremorPhase += tremorStep;
            wrapPhase(tremorPhase);
            tremorFactor = tremorFactors[j];
            f *= tremorFactor;
        }
        phase += step * f;
        wrapPhase(phase);
        phases[j] = phase;
        frequencies[j] = f;
        voiced[j] = f < limitHz ? 1.0f : 0.0f;
        scales[j] = static_cast<float>(a * level * nextEnvelope());
        running = advance();
    }
    return rendered;
}

// The contour's frequency (Hz) and amplitude over the next count samples,
// one millisecond segment at a time; the player must not end within them.
// With a phasor its sines come along in the same pass (two independent
// recurrences side by side).
void SyllablePlayer::contourRun(double* __restrict frequencies, float* __restrict amps, int count,
                                Phasor* phasor, double* __restrict sines)
{
    const bool rotating = phasor != nullptr;
    Phasor p = rotating ? *phasor : Phasor(0.0, 0.0);
    int j = 0;
    while (j < count)
    {
        if (!(position < segmentEnd && segment >= 0))
        {
            enterSegment();
            frequencies[j] = segmentFrequency;
            amps[j] = segmentAmp;
            if (rotating)
            {
                sines[j] = p.s;
                p.rotate();
            }
            ++j;
            ++position;
            continue;
        }
        const int run = static_cast<int>(std::min<std::int64_t>(count - j, segmentEnd - position));
        const double ratio = segmentStepRatio;
        const float ampStep = segmentAmpStep;
        double f = segmentFrequency;
        float a = segmentAmp;
        for (int k = j; k < j + run; ++k)
        {
            f *= ratio;
            a += ampStep;
            frequencies[k] = f;
            amps[k] = a;
            if (rotating)
            {
                sines[k] = p.s;
                p.rotate();
            }
        }
        segmentFrequency = f;
        segmentAmp = a;
        j += run;
        position += run;
    }
    if (rotating)
        *phasor = p;
}

// trackChunk away from fades, release and end: the serial recurrences in
// two passes (contour with the tremor's phasor, then the oscillator's and
// the tremor's phases), the per-sample products in passes the compiler
// vectorises.
FENWIP_WIDE_VECTORS
void SyllablePlayer::trackSteady(double* __restrict phases, double* __restrict frequencies, float* __restrict scales,
                                 float* __restrict voiced, int chunk, double tremorDepth, double tremorStep,
                                 double frequencyScale)
{
    const bool tremor = tremorDepth > 0.0;
    float amps[kChunk];
    double tremorFactors[kChunk];
    Phasor phasor(tremor ? tremorPhase + tremorStep : 0.0, tremor ? tremorStep : 0.0);
    contourRun(frequencies, amps, chunk, tremor ? &phasor : nullptr, tremorFactors);
    if (tremor)
        tremorFactorsFromSines(tremorFactors, chunk, tremorDepth);
    for (int j = 0; j < chunk; ++j)
        frequencies[j] *= frequencyScale;
    if (tremor)
    {
        for (int j = 0; j < chunk; ++j)
            frequencies[j] *= tremorFactors[j];
        tremorFactor = tremorFactors[chunk - 1];
    }
    // The oscillator's and the tremor's phases side by side: two independent
    // recurrences in one pass.
    const double step = kTwoPi / sampleRate;
    double p = phase, t = tremorPhase;
    for (int j = 0; j < chunk; ++j)
    {
        p += step * frequencies[j];
        wrapPhase(p);
        phases[j] = p;
        if (tremor)
        {
            t += tremorStep;
            wrapPhase(t);
        }
    }
    phase = p;
    tremorPhase = t;
    const double limitHz = kShapedCut * sampleRate;
    for (int j = 0; j < chunk; ++j)
        voiced[j] = frequencies[j] < limitHz ? 1.0f : 0.0f;
    for (int j = 0; j < chunk; ++j)
        scales[j] = static_cast<float>(amps[j] * level);
}

// The second voice, rattle and breath of a chunk whose every sample is
// voiced: their recurrences are independent of each other, so one pass runs
// them side by side; the multipliers and noise terms follow vectorised.
// The same arithmetic as the per-sample passes below.
FENWIP_WIDE_VECTORS
void SyllablePlayer::voicedChunkTerms(const double* __restrict frequencies, int count,
                                      const model::anatomy::Bird& bird, double* __restrict twinOut,
                                      float* __restrict rattleOut, float* __restrict breathOut)
{
    const bool twin = bird.twinRatio > 0.0;
    const double buzz = bird.params.buzz;
    const bool rattle = buzz > 0.0;
    const double amount = bird.params.breath;
    const bool breath = amount > 0.0;
    const double twinStep = kTwoPi / sampleRate * bird.twinRatio;
    const double rattleStep = kTwoPi * bird.rattleHz / sampleRate;
    Phasor phasor(rattle ? rattlePhase + rattleStep : 0.0, rattle ? rattleStep : 0.0);
    double cosines[kChunk], noise[kChunk], y[kChunk];
    double tp = twinPhase, rp = rattlePhase, y1 = breathY1, y2 = breathY2;
    const double b0 = breathB0, a1 = breathA1, a2 = breathA2;
    std::uint32_t state = breathNoise;
    for (int j = 0; j < count; ++j)
    {
        if (twin)
        {
            tp += twinStep * frequencies[j];
            wrapPhase(tp);
            twinOut[j] = tp;
        }
        if (rattle)
        {
            rp += rattleStep;
            wrapPhase(rp);
            cosines[j] = phasor.c;
            phasor.rotate();
        }
        if (breath)
        {
            state = state * 1664525u + 1013904223u;
            noise[j] = state * (1.0 / 2147483648.0) - 1.0;
            y[j] = b0 * noise[j] - a1 * y1 - a2 * y2;
            y2 = y1;
            y1 = y[j];
        }
    }
    if (twin)
        twinPhase = tp;
    if (rattle)
    {
        rattlePhase = rp;
        const double scale = 1.0 + 0.9 * buzz;
        for (int j = 0; j < count; ++j)
        {
            const double q = 0.5 + 0.5 * cosines[j];
            rattleOut[j] = static_cast<float>((buzz * q * q * q + 1.0 - buzz) * scale);
        }
    }
    else
        std::fill(rattleOut, rattleOut + count, 1.0f);
    if (breath)
    {
        breathNoise = state;
        breathY1 = y1;
        breathY2 = y2;
        for (int j = 0; j < count; ++j)
            breathOut[j] = static_cast<float>((7.0 * y[j] + 0.05 * noise[j]) * amount);
    }
    else
        std::fill(breathOut, breathOut + count, 0.0f);
}

// The second voice's phase moves only on voiced samples.
void SyllablePlayer::twinPhases(const double* frequencies, const float* voiced, int count, double ratio,
                                double* __restrict out)
{
    const double step = kTwoPi / sampleRate * ratio;
    for (int j = 0; j < count; ++j)
    {
        if (voiced[j] != 0.0f)
        {
            twinPhase += step * frequencies[j];
            wrapPhase(twinPhase);
        }
        out[j] = twinPhase;
    }
}

// The rattle's phase moves only on voiced samples; a phasor rotated from
// the exact phase at the chunk start gives its cosines.
void SyllablePlayer::rattleMultipliers(const float* voiced, int count, const model::anatomy::Bird& bird,
                                       float* __restrict out)
{
    const double buzz = bird.params.buzz;
    if (!(buzz > 0.0))
    {
        std::fill(out, out + count, 1.0f);
        return;
    }
    const double step = kTwoPi * bird.rattleHz / sampleRate;
    const double scale = 1.0 + 0.9 * buzz;
    Phasor phasor(rattlePhase + step, step);
    for (int j = 0; j < count; ++j)
    {
        out[j] = 1.0f;
        if (voiced[j] == 0.0f)
            continue;
        rattlePhase += step;
        wrapPhase(rattlePhase);
        const double q = 0.5 + 0.5 * phasor.c;
        out[j] = static_cast<float>((buzz * q * q * q + 1.0 - buzz) * scale);
        phasor.rotate();
    }
}

// Breath noise through its resonator, advancing only on voiced samples.
void SyllablePlayer::breathTerms(const float* voiced, int count, double amount, float* __restrict out)
{
    if (!(amount > 0.0))
    {
        std::fill(out, out + count, 0.0f);
        return;
    }
    for (int j = 0; j < count; ++j)
    {
        out[j] = 0.0f;
        if (voiced[j] == 0.0f)
            continue;
        breathNoise = breathNoise * 1664525u + 1013904223u;
        const double noise = breathNoise * (1.0 / 2147483648.0) - 1.0;
        const double y = breathB0 * noise - breathA1 * breathY1 - breathA2 * breathY2;
        breathY2 = breathY1;
        breathY1 = y;
        out[j] = static_cast<float>((7.0 * y + 0.05 * noise) * amount);
    }
}

} // namespace fenwip::control
