#include "model/BirdVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fenwip
{
namespace
{
constexpr double kSmoothingSeconds = 0.02;
constexpr double kBodySmoothingSeconds = 0.05;
constexpr double kDefaultGamma = 24000.0;
constexpr double kOutputCornerHz = 20.0;

double clampD(double v, double lo, double hi) noexcept
{
    return v < lo ? lo : (v > hi ? hi : v);
}

float clampF(float v, float lo, float hi) noexcept
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Breath time in seconds from milliseconds: at least 1 ms, at most maxMs.
double breathSeconds(double ms, double maxMs) noexcept
{
    return ms < 1.0 ? 0.001 : std::min(ms, maxMs) / 1000.0;
}

double decayCoefficient(double dt, double tau) noexcept
{
    return tau > 0.0 && dt > 0.0 ? std::exp(-dt / tau) : 0.0;
}

// tanh by its 9/8 Pade approximant, clamped to +-1: within 7e-6 of tanh
// everywhere (the largest error is where the clamp takes over, near 6.3).
// It only shapes the breath noise's envelope, and std::tanh there cost a
// sixth of the voice.
double fastTanh(double x) noexcept
{
    if (!(std::fabs(x) < 10.0))
        return x > 0.0 ? 1.0 : -1.0;
    const double x2 = x * x;
    const double num = x * (34459425.0 + x2 * (4729725.0 + x2 * (135135.0 + x2 * (990.0 + x2))));
    const double den = 34459425.0 + x2 * (16216200.0 + x2 * (945945.0 + x2 * (13860.0 + x2 * 45.0)));
    const double r = num / den;
    return r > 1.0 ? 1.0 : (r < -1.0 ? -1.0 : r);
}
} // namespace

// Start value and slope of one control across a chunk, in single precision:
// v(i) = from + (to - from) (fracStart + span i / count).
struct BirdVoice::Ramp
{
    float from, delta;
    float at(float t) const noexcept { return from + delta * t; }
};

void BirdVoice::prepare(const ProcessSpec& processSpec)
{
    currentSpec = processSpec;
    if (!(currentSpec.sampleRate > 0.0) || !std::isfinite(currentSpec.sampleRate))
        currentSpec.sampleRate = 48000.0;
    if (currentSpec.maximumBlock < 1)
        currentSpec.maximumBlock = 512;
    hostRate = currentSpec.sampleRate;
    oversampling.prepare(hostRate, currentSpec.maximumBlock, currentSpec.oversampling);
    internalRateHz = oversampling.internalRate();

    source.prepare(internalRateHz);
    trachea.prepare(internalRateHz);
    tract.prepare(internalRateHz);
    outputBlocker.prepare(kOutputCornerHz, internalRateHz);
    envelopeDt = 1.0 / internalRateHz;
    envelopeCoefficientsValid = false; // the step changed
    envelope = 0.0;
    aspiration.prepare(internalRateHz);
    deviates.assign(3 * (size_t) oversampling.capacity(), 0.0f);
    sourceHalves.assign(3 * (size_t) oversampling.capacity(), 0.0);
    for (int i = 0; i < kNumSmoothed; ++i)
        smoothers[(size_t) i].prepare(internalRateHz, i == kBodyScale ? kBodySmoothingSeconds : kSmoothingSeconds);
    outputGain.prepare(hostRate, kSmoothingSeconds);
    substepGamma = -1.0;
    prepared = true;
    reset(settings.seed);
}

double BirdVoice::blockValue(int which) const noexcept
{
    switch (which)
    {
        case kTracheaLength: return settings.tracheaLengthMm;
        case kTracheaReflection: return settings.tracheaReflection;
        case kTracheaLoss: return settings.tracheaLoss;
        case kTracheaInputGain: return settings.tracheaInputGain;
        case kOecDamping: return settings.oecDamping;
        case kBeakDamping: return settings.beakDamping;
        case kRadiation: return settings.radiation;
        case kAspiration: return settings.aspiration;
        case kCoupling: return settings.coupling;
        case kBodyScale: return settings.bodyScale;
        default: return settings.gamma;
    }
}

namespace
{
// Bit for bit: a zero of the other sign is a change (a smoother keeps it).
bool sameBits(double a, double b) noexcept
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameSettings(const VoiceSettings& a, const VoiceSettings& b) noexcept
{
    for (auto field : kVoiceSettingsValues)
        if (!sameBits(a.*field, b.*field))
            return false;
    return a.oversampling == b.oversampling && a.seed == b.seed;
}
} // namespace

void BirdVoice::applySettings(const VoiceSettings& newSettings) noexcept
{
    const VoiceSettings next = finiteSettings(newSettings, settings);
    // Perform mode applies every slot's settings every sub-block; unchanged
    // ones would only unsettle the smoothers and send the periodic terms
    // round again to the values they already hold.
    if (sameSettings(next, settings))
        return;
    settings = next;
    outputGain.setTarget(settings.outputGainDb);
    for (int i = 0; i < kNumSmoothed; ++i)
        smoothers[(size_t) i].setTarget(blockValue(i));
    smoothersSettled = false;
    periodicStale = true;
    setEnvelopeTimes(settings.attackMs, settings.releaseMs);
}

void BirdVoice::setEnvelopeTimes(double attackMs, double releaseMs) noexcept
{
    // The exponentials are cached: recomputed only when a time changes.
    const double attack = breathSeconds(attackMs, 100.0);
    const double release = breathSeconds(releaseMs, 200.0);
    if (attack != attackSec || !envelopeCoefficientsValid)
        attackCoeff = decayCoefficient(envelopeDt, attack);
    if (release != releaseSec || !envelopeCoefficientsValid)
        releaseCoeff = decayCoefficient(envelopeDt, release);
    attackSec = attack;
    releaseSec = release;
    envelopeCoefficientsValid = true;
}

void BirdVoice::jumpSmoothers() noexcept
{
    for (int i = 0; i < kNumSmoothed; ++i)
        smoothers[(size_t) i].jump(blockValue(i));
    outputGain.jump(settings.outputGainDb);
    smoothersSettled = false;
    periodicStale = true;
}

void BirdVoice::jumpOutputGain(float db) noexcept
{
    outputGain.jump(db);
}

void BirdVoice::reset(std::uint64_t seed) noexcept
{
    settings.seed = seed;
    const double bandwidth = std::max(1.0, settings.noiseBandwidthHz);
    source.noiseLeft.setBandwidth(bandwidth);
    source.noiseRight.setBandwidth(bandwidth);
    source.resetNoise(seed);
    // Zero breath, left gate open and right gate closed.
    source.restAt(-0.1, 0.3, -0.7, 0.3);
    rightHeld = false;
    aspiration.reseed(seed);
    setEnvelopeTimes(settings.attackMs, settings.releaseMs);
    envelope = 0.0;
    jumpSmoothers();
    internalCount = 0;
    primeFilters();
    oversampling.reset();
    ++decimatorResets;
    // Ready means prepared: rendering an unprepared voice would divide by a
    // zero rate and write past empty buffers.
    ready = prepared;
}

void BirdVoice::primeLabial(const ControlFrame& frame) noexcept
{
    frameFrom = finiteFrame(frame, frameFrom);
    safeFrame = frameFrom;
    // Each side rests at its own activation at zero breath, gate included, so
    // the first samples start from where the lips would settle.
    const double alphaL = model::BilateralSource::restAlpha(frameFrom.alphaOffsetL, frameFrom.gateL);
    const double alphaR = model::BilateralSource::restAlpha(frameFrom.alphaOffsetR, frameFrom.gateR);
    source.restAt(alphaL, clampD(frameFrom.betaL, -0.3, 1.2), alphaR, clampD(frameFrom.betaR, -0.3, 1.2));
    rightHeld = false;
    envelope = 0.0;
    for (int i : {kTracheaLength, kTracheaReflection, kTracheaLoss, kTracheaInputGain, kOecDamping, kBeakDamping,
                  kRadiation})
        smoothers[(size_t) i].jump(blockValue(i));
    smoothersSettled = false;
    periodicStale = true;
    primeFilters();
}

void BirdVoice::primeFilters() noexcept
{
    deriveContinuous();
    derivePeriodic();
    trachea.prime();
    tract.prime(frameFrom.oecFreqHz, oecDamping, frameFrom.beakGape, beakDamping, bodyScale);
    outputBlocker.x1 = 0.0;
    outputBlocker.y1 = 0.0;
}

void BirdVoice::restart(const ControlFrame& frame) noexcept
{
    aspiration.s1 = aspiration.s2 = 0.0;
    source.noiseLeft.state = source.noiseRight.state = 0.0;
    primeLabial(frame);
    oversampling.reset();
    ++decimatorResets;
}

void BirdVoice::recoverFromFault() noexcept
{
    ++recoveries;
    jumpSmoothers();
    restart(safeFrame);
}

void BirdVoice::deriveContinuous() noexcept
{
    bodyScale = clampD(smoothers[kBodyScale].current, 0.25, 4.0);
    const double gamma = smoothers[kGamma].current;
    gammaEff = (gamma > 0.0 ? gamma : kDefaultGamma) / bodyScale;
    if (gammaEff != substepGamma)
    {
        substepGamma = gammaEff;
        substeps = model::LabialOscillator::substepsFor(gammaEff, source.dt);
    }
    trachea.derive(smoothers[kTracheaLength].current, bodyScale, smoothers[kTracheaReflection].current,
                   smoothers[kTracheaLoss].current, smoothers[kTracheaInputGain].current);
    oecDamping = smoothers[kOecDamping].current;
    beakDamping = smoothers[kBeakDamping].current;
    radiation = smoothers[kRadiation].current;
    aspirationLevel = smoothers[kAspiration].current;
    coupling = smoothers[kCoupling].current;
}

void BirdVoice::derivePeriodic() noexcept
{
    const double bandwidth = std::max(1.0, settings.noiseBandwidthHz / bodyScale);
    source.noiseLeft.setBandwidth(bandwidth);
    source.noiseRight.setBandwidth(bandwidth);
    aspiration.setCentre(std::min(aspiration.maxCentreHz(), model::AspirationNoise::kMaxCentreHz / bodyScale));
    // A larger bird breathes more slowly.
    const double root = std::sqrt(bodyScale);
    setEnvelopeTimes(root * settings.attackMs, root * settings.releaseMs);
}

void BirdVoice::tickSmoothers() noexcept
{
    bool settled = true;
    for (auto& s : smoothers)
    {
        s.tick();
        settled = settled && s.settled();
    }
    deriveContinuous();
    smoothersSettled = settled;
}

void BirdVoice::sanitiseControls() noexcept
{
    frameFrom = finiteFrame(frameFrom, safeFrame);
    frameTo = finiteFrame(frameTo, frameFrom);
    safeFrame = frameTo;
    if (!std::isfinite(outGainDbFrom))
        outGainDbFrom = safeGainDb;
    if (!std::isfinite(outGainDbTo))
        outGainDbTo = outGainDbFrom;
    safeGainDb = outGainDbTo;
}

void BirdVoice::render(int n, float* out) noexcept
{
    if (out == nullptr || n <= 0)
        return;
    if (!ready)
    {
        std::fill(out, out + n, 0.0f);
        return;
    }
    sanitiseControls();
    const int chunkLimit = oversampling.maxBlock();
    const int f = oversampling.factor();
    for (int k = 0; k < n;)
    {
        const int m = std::min(chunkLimit, n - k);
        const float fracStart = (float) k / (float) n;
        const float fracEnd = (float) (k + m) / (float) n;
        bool finite = processLabial(f * m, fracStart, fracEnd);
        oversampling.decimate(f * m, out + k);
        finite = applyOutputGain(out + k, m, fracStart, fracEnd) && finite;
        if (!finite)
            recoverFromFault();
        k += m;
    }
}

bool BirdVoice::applyOutputGain(float* out, int m, float fracStart, float fracEnd) noexcept
{
    bool finite = true;
    const float span = fracEnd - fracStart;
    const float delta = outGainDbTo - outGainDbFrom;
    if (delta == 0.0f && outputGain.settled() && outputGain.target == outGainDbTo
        && outputGainDbApplied == outputGain.current)
    {
        // A held gain that has arrived: every tick would return it unchanged.
        for (int j = 0; j < m; ++j)
        {
            const float y = out[j] * outputGainLinear;
            finite = finite && std::isfinite(y);
            out[j] = std::isfinite(y) ? y : 0.0f;
        }
        return finite;
    }
    for (int j = 0; j < m; ++j)
    {
        outputGain.setTarget(outGainDbFrom + delta * (fracStart + span * (float) j / (float) std::max(1, m)));
        const float db = outputGain.tick();
        if (db != outputGainDbApplied)
        {
            outputGainDbApplied = db;
            outputGainLinear = std::pow(10.0f, db / 20.0f);
        }
        const float y = out[j] * outputGainLinear;
        if (!std::isfinite(y))
        {
            out[j] = 0.0f;
            finite = false;
        }
        else
        {
            out[j] = y;
        }
    }
    return finite;
}

model::BilateralSource::Output BirdVoice::stepBothSides(double alphaL, double betaL, double alphaR, double betaR,
                                                        double k) noexcept
{
    if (rightHeld)
    {
        source.right.restAt(alphaR, betaR);
        source.dcRight.primeAt(source.right.x);
        rightHeld = false;
    }
    return source.process(alphaL, betaL, alphaR, betaR, gammaEff, k, substeps);
}

// One chunk's ramps and drawn deviates, shared by the two halves of a sample.
struct BirdVoice::Chunk
{
    Ramp pressure, betaL, betaR, gateL, gateR, offsetL, offsetR, oecHz, gape, sigma;
    float fracStart, span, denominator;
    const float* deviatesL;
    const float* deviatesR;
    const float* deviatesBreath;

    float at(int i) const noexcept { return fracStart + span * (float) i / denominator; }
};

// The source half of internal sample i: breath envelope, tension noise and
// the lips. Runs the smoothers and the periodic derivation. Both halves are
// forced inline: called per internal sample, a call costs what the split
// gains.
[[gnu::always_inline]] inline BirdVoice::SourceSample BirdVoice::sourceSample(const Chunk& c, int i) noexcept
{
    const float t = c.at(i);
    // Settled smoothers tick to the same value and derive the same terms,
    // so the work is skipped until a new target arrives.
    if (!smoothersSettled)
        tickSmoothers();
    // Once the smoothers have settled and it has run on their values, it
    // would only find every value unchanged.
    if (internalCount % kPeriodicInterval == 0 && periodicStale)
    {
        derivePeriodic();
        periodicStale = !smoothersSettled;
    }
    ++internalCount;

    const double target = clampD(c.pressure.at(t), 0.0, 1.0);
    const double decay = target > envelope ? attackCoeff : releaseCoeff;
    envelope = target + decay * (envelope - target);

    const double noiseL = source.noiseLeft.filter(c.deviatesL[i]);
    const double noiseR = source.noiseRight.filter(c.deviatesR[i]);
    const double gL = clampF(c.gateL.at(t), 0.0f, 1.0f);
    const double gR = clampF(c.gateR.at(t), 0.0f, 1.0f);
    const double s = clampF(c.sigma.at(t), 0.0f, 0.05f);
    const double breath = 0.55 * envelope - 0.1;
    const double alphaL = breath + c.offsetL.at(t) - 0.6 * (1.0 - gL);
    const double alphaR = breath + c.offsetR.at(t) - 0.6 * (1.0 - gR);
    const double tensionL = clampD(clampD(c.betaL.at(t), -0.3, 1.2) + s * noiseL, -0.5, 1.5);
    const double tensionR = clampD(clampD(c.betaR.at(t), -0.3, 1.2) + s * noiseR, -0.5, 1.5);
    const double k = coupling > 0.0f ? (double) coupling : 0.0;
    model::BilateralSource::Output lips;
    if (gR == 0.0 && k == 0.0)
        lips = {stepLeftOnly(alphaL, tensionL), 0.0};
    else
        lips = stepBothSides(alphaL, tensionL, alphaR, tensionR, k);
    return {gL * lips.left + gR * lips.right, std::sqrt(std::max(0.0, envelope)), gL + gR};
}

// The output half of internal sample i (its position in the voice's count
// is sampleCount): breath noise, windpipe, tract, DC blocker. False when the
// sample turned non-finite (written as 0).
[[gnu::always_inline]] inline bool BirdVoice::outputSample(const Chunk& c, int i, std::uint32_t sampleCount,
                                                           const SourceSample& in, float* buffer) noexcept
{
    const double breathNoise = aspiration.filter(c.deviatesBreath[i]);
    // The breath noise follows the lips' own motion: louder while the gated
    // source is positive.
    const double x = in.w * in.z
                     + aspirationLevel * in.z * (0.5 + 0.5 * fastTanh(4.0 * in.w / std::max(0.001, in.gates)))
                           * breathNoise;
    const double windpipe = trachea.step(x);
    if (sampleCount % kPeriodicInterval == 0)
    {
        const float t = c.at(i);
        tract.setControls(c.oecHz.at(t), oecDamping, c.gape.at(t), beakDamping, bodyScale);
    }
    const double radiated = tract.process(windpipe, radiation);
    const double y = std::isfinite(radiated) ? outputBlocker.process(radiated) : radiated;
    if (std::isfinite(y))
    {
        buffer[i] = (float) y;
        return true;
    }
    buffer[i] = 0.0f;
    return false;
}

bool BirdVoice::processLabial(int count, float fracStart, float fracEnd) noexcept
{
    const ControlFrame& a = frameFrom;
    const ControlFrame& b = frameTo;
    auto ramp = [](float from, float to) { return Ramp {from, to - from}; };
    count = std::min(count, oversampling.capacity());
    Chunk c {ramp(a.pressure, b.pressure), ramp(a.betaL, b.betaL), ramp(a.betaR, b.betaR),
             ramp(a.gateL, b.gateL), ramp(a.gateR, b.gateR), ramp(a.alphaOffsetL, b.alphaOffsetL),
             ramp(a.alphaOffsetR, b.alphaOffsetR), ramp(a.oecFreqHz, b.oecFreqHz), ramp(a.beakGape, b.beakGape),
             ramp(a.tensionSigma, b.tensionSigma), fracStart, fracEnd - fracStart, (float) std::max(1, count),
             deviates.data(), deviates.data() + oversampling.capacity(),
             deviates.data() + 2 * oversampling.capacity()};
    // The three generators are independent of each other and of the voice's
    // state, so their draws come out the same when taken ahead in one pass.
    source.noiseLeft.rng.fillGaussian(deviates.data(), count);
    source.noiseRight.rng.fillGaussian(deviates.data() + oversampling.capacity(), count);
    aspiration.rng.fillGaussian(deviates.data() + 2 * oversampling.capacity(), count);
    float* buffer = oversampling.internalBuffer();
    bool finite = true;
    const std::uint32_t firstCount = internalCount;
    if (smoothersSettled && !periodicStale)
    {
        // Nothing the output half reads changes within the chunk, so the
        // halves run as two loops: each loop's recurrences then overlap
        // better than the whole sample's do (about 5% faster), same values.
        double* w = sourceHalves.data();
        double* z = w + oversampling.capacity();
        double* gates = z + oversampling.capacity();
        for (int i = 0; i < count; ++i)
        {
            const SourceSample in = sourceSample(c, i);
            w[i] = in.w;
            z[i] = in.z;
            gates[i] = in.gates;
        }
        for (int i = 0; i < count; ++i)
            finite = outputSample(c, i, firstCount + (std::uint32_t) i, {w[i], z[i], gates[i]}, buffer) && finite;
        return finite;
    }
    for (int i = 0; i < count; ++i)
    {
        const SourceSample in = sourceSample(c, i);
        finite = outputSample(c, i, firstCount + (std::uint32_t) i, in, buffer) && finite;
    }
    return finite;
}
} // namespace fenwip
