#pragma once

#include "ProcessSpec.h"
#include "dsp/DcBlocker.h"
#include "dsp/HalfbandDecimatorCascade.h"
#include "dsp/Smoother.h"
#include "dsp/Trachea.h"
#include "model/AspirationNoise.h"
#include "model/BilateralSource.h"
#include "model/ControlFrame.h"
#include "model/UpperVocalTract.h"
#include "model/VoiceSettings.h"

#include <array>
#include <cstdint>
#include <vector>

namespace fenwip
{
class VoiceQuad;

// One physical-model voice: the two-sided labial source driven by a breath
// envelope, tension noise and aspiration, then the windpipe, the throat
// cavity and beak, the radiation and a DC blocker, all at an oversampled
// internal rate, brought back to the host rate by the halfband cascade and
// given its smoothed output gain.
//
// Contract:
// - prepare(processSpec) (message thread, allocates) sizes and designs everything
//   for the host rate and oversampling and ends with reset(settings seed).
//   Until prepared the voice is not ready; reset() never makes an
//   unprepared voice ready.
// - applySettings() sets the smoothers' targets; nothing jumps. Applying
//   the settings already held does nothing (a caller may apply them every
//   sub-block at no cost). reset(seed)
//   jumps every smoother, reseeds the noises (the voice's noise is a pure
//   function of its seed; 0 counts as 1) and primes every filter.
//   primeLabial(frame) rests both lips at the frame's activation at zero
//   breath and primes the filters, so the first samples do not click.
// - Before each control sub-block the caller writes frameFrom, frameTo,
//   outGainDbFrom and outGainDbTo; render(n, out) ramps every control across
//   the n samples and writes n samples (silence when not ready).
// - Non-finite settings and frame values never enter the state (the last
//   finite value is kept); a sample that still turns non-finite is written
//   as 0 and the voice re-primes itself at rest.
// - The lips are sub-stepped whenever gamma x dt would be too large for one
//   step (a small body at a low fixed factor), so the factor still sets the
//   latency while the integration stays stable.
// - While the right gate is closed and the sides are uncoupled the right lip
//   is held at rest, not integrated (it is silent then); when the gate opens
//   it starts from the rest point of its controls of that moment.
// Audio thread for render and per-block settings; never allocates there.
// Copying is deleted: the voice owns audio buffers.
// A VoiceQuad renders four voices side by side with the same per-sample
// code in vector lanes; it works on their state directly.
class BirdVoice
{
    friend class VoiceQuad;

public:
    BirdVoice() = default;
    BirdVoice(const BirdVoice&) = delete;
    BirdVoice& operator=(const BirdVoice&) = delete;

    void prepare(const ProcessSpec& processSpec);
    void applySettings(const VoiceSettings& newSettings) noexcept;
    void reset(std::uint64_t seed) noexcept;
    void primeLabial(const ControlFrame& frame) noexcept;
    // primeLabial plus cleared noise filters and decimators: silence at once,
    // with nothing left of an earlier sound. Noise generators run on.
    void restart(const ControlFrame& frame) noexcept;
    // Output gain straight to the value, without the 20 ms ramp.
    void jumpOutputGain(float db) noexcept;

    void render(int n, float* out) noexcept;

    bool isReady() const noexcept { return ready; }
    int latency() const noexcept { return oversampling.latency(); }
    int factor() const noexcept { return oversampling.factor(); }
    double internalRate() const noexcept { return internalRateHz; }
    const ProcessSpec& processSpec() const noexcept { return currentSpec; }
    const VoiceSettings& currentSettings() const noexcept { return settings; }
    // Lip runaways caught by the oscillators' guard since prepare.
    int lipResets() const noexcept { return source.left.resetCount + source.right.resetCount; }
    // Times the voice re-primed itself after a non-finite sample.
    int faultRecoveries() const noexcept { return recoveries; }
    int lipSubsteps() const noexcept { return substeps; }
    double envelopeValue() const noexcept { return envelope; }
    const model::BilateralSource& lips() const noexcept { return source; }

    ControlFrame frameFrom;
    ControlFrame frameTo;
    float outGainDbFrom = 0.0f;
    float outGainDbTo = 0.0f;

private:
    enum SmoothedValue
    {
        kTracheaLength,
        kTracheaReflection,
        kTracheaLoss,
        kTracheaInputGain,
        kOecDamping,
        kBeakDamping,
        kRadiation,
        kAspiration,
        kCoupling,
        kBodyScale,
        kGamma,
        kNumSmoothed
    };

    struct Ramp;  // a frame's start value and slope across a chunk
    struct Chunk; // a chunk's ramps and drawn deviates
    // What the output half of a sample takes from its source half.
    struct SourceSample
    {
        double w = 0.0;     // the gated lips' signal
        double z = 0.0;     // square root of the breath envelope
        double gates = 0.0; // the two gates' sum
    };

    static constexpr int kPeriodicInterval = 8;

    double blockValue(int which) const noexcept;
    void jumpSmoothers() noexcept;
    void tickSmoothers() noexcept;
    void deriveContinuous() noexcept;
    void derivePeriodic() noexcept;
    void setEnvelopeTimes(double attackMs, double releaseMs) noexcept;
    void primeFilters() noexcept;
    void recoverFromFault() noexcept;
    void sanitiseControls() noexcept;
    // A closed, uncoupled right side is weighed 0 and moves nothing else, so
    // it is held at rest rather than integrated (a third of the voice's
    // work); it restarts from the rest point of its controls when its gate
    // opens. Its tension noise is drawn either way, so the noise does not
    // depend on the gate. Inline: it runs for every internal sample.
    double stepLeftOnly(double alphaL, double betaL) noexcept
    {
        source.left.stepSubdivided(alphaL, betaL, gammaEff, substeps);
        rightHeld = true;
        return source.dcLeft.process(source.left.x);
    }
    model::BilateralSource::Output stepBothSides(double alphaL, double betaL, double alphaR, double betaR,
                                                 double k) noexcept;
    // Renders count internal samples; false when one turned non-finite.
    bool processLabial(int count, float fracStart, float fracEnd) noexcept;
    inline SourceSample sourceSample(const Chunk& c, int i) noexcept;
    inline bool outputSample(const Chunk& c, int i, std::uint32_t sampleCount, const SourceSample& in,
                      float* buffer) noexcept;
    bool applyOutputGain(float* out, int m, float fracStart, float fracEnd) noexcept;

    ProcessSpec currentSpec { 48000.0, 512, 0 };
    VoiceSettings settings;
    ControlFrame safeFrame; // the last finite frame, fallback for NaN values
    float safeGainDb = 0.0f;

    dsp::HalfbandDecimatorCascade oversampling;
    double hostRate = 48000.0;
    double internalRateHz = 192000.0;

    dsp::Smoother outputGain;
    float outputGainDbApplied = 0.0f;
    float outputGainLinear = 1.0f;
    dsp::DcBlocker outputBlocker;
    std::array<dsp::Smoother, kNumSmoothed> smoothers {};
    bool smoothersSettled = false;
    // derivePeriodic() has inputs it has not yet seen (settings, a moving
    // smoother, a reset).
    bool periodicStale = true;

    model::BilateralSource source;
    int substeps = 1;
    bool rightHeld = false; // the right side rests while its gate is closed
    double substepGamma = -1.0;

    double envelopeDt = 1.0 / 192000.0;
    double attackSec = 0.008;
    double releaseSec = 0.015;
    double attackCoeff = 0.0;  // exp(-envelopeDt / attackSec), cached
    double releaseCoeff = 0.0; // exp(-envelopeDt / releaseSec), cached
    bool envelopeCoefficientsValid = false;
    double envelope = 0.0;

    model::AspirationNoise aspiration;
    // A chunk's Gaussian draws, taken ahead of the sample loop: left
    // tension, right tension, breath (one capacity() each).
    std::vector<float> deviates;
    // A chunk's source halves (w, then z, then gates), when the two halves
    // run as separate loops.
    std::vector<double> sourceHalves;
    dsp::Trachea trachea;
    model::UpperVocalTract tract;

    double bodyScale = 1.0;
    double gammaEff = 24000.0;
    float oecDamping = 0.1f;
    float beakDamping = 0.3f;
    float radiation = 1.0f;
    float aspirationLevel = 0.02f;
    float coupling = 0.0f;

    std::uint32_t internalCount = 0;
    // Counts the resets of the decimators, so a VoiceQuad holding this
    // voice's decimator state knows when to clear it.
    std::uint32_t decimatorResets = 0;
    bool prepared = false;
    bool ready = false;
    int recoveries = 0;
};
} // namespace fenwip
