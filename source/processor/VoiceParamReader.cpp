/*
 * Builds the physical voice's settings and control frame from the parameter cache, clamping each
 * value to its row's range in the parameter table. The voice's process spec and the performance
 * mode are read from the same cache.
 */
#include "VoiceParamReader.h"

#include <algorithm>

namespace orvane::anatomical
{
namespace
{
// The value widened to double, then clamped to the row's range.
double clampedValue(const ParamCache& params, int row) noexcept
{
    const auto& def = fenwip::kParamTable[(size_t) row];
    // The float is widened before the clamp so the table's double bounds compare as stored; a 0–1
    // row holding 1.2 reads as 1.
    return std::clamp((double) params.value(row), def.min, def.max);
}
} // namespace

fenwip::VoiceSettings readSettings(const ParamCache& params) noexcept
{
    using namespace fenwip::row;
    fenwip::VoiceSettings s;
    s.bodyScale = clampedValue(params, kBodySize);
    s.gamma = clampedValue(params, kSrcGamma);
    s.tracheaLengthMm = clampedValue(params, kTracheaLengthMm);
    s.tracheaReflection = clampedValue(params, kTracheaReflection);
    s.tracheaLoss = clampedValue(params, kTracheaLoss);
    s.tracheaInputGain = clampedValue(params, kTracheaInputGain);
    s.oecDamping = clampedValue(params, kOecDamping);
    s.beakDamping = clampedValue(params, kBeakDamping);
    s.radiation = clampedValue(params, kOutRadiation);
    s.outputGainDb = clampedValue(params, kOutGainDb);
    s.attackMs = clampedValue(params, kRespAttackMs);
    s.releaseMs = clampedValue(params, kRespReleaseMs);
    s.noiseBandwidthHz = clampedValue(params, kNoiseBetaBandwidthHz);
    s.aspiration = clampedValue(params, kNoiseAspiration);
    s.coupling = clampedValue(params, kSrcCoupling);
    // The oversampling factor comes straight from the cache, without a table clamp.
    s.oversampling = params.oversamplingFactor();
    // When the seed row exists it is read as an integer, otherwise it is 1. Any value below 1
    // becomes 0, so 0 or -5 give 0 and 7 gives 7.
    const auto seed = params.raw(kEngineSeed) != nullptr ? params.integer(kEngineSeed) : 1;
    s.seed = seed < 1 ? 0u : (std::uint64_t) seed;
    return s;
}

fenwip::ControlFrame readControlFrame(const ParamCache& params) noexcept
{
    using namespace fenwip::row;
    fenwip::ControlFrame f;
    // Frame fields are clamped in double and then narrowed to float.
    f.pressure = (float) clampedValue(params, kRespPressure);
    f.betaL = (float) clampedValue(params, kSrcLBeta);
    f.betaR = (float) clampedValue(params, kSrcRBeta);
    f.gateL = (float) clampedValue(params, kSrcLGate);
    f.gateR = (float) clampedValue(params, kSrcRGate);
    f.alphaOffsetL = (float) clampedValue(params, kSrcLAlphaOffset);
    f.alphaOffsetR = (float) clampedValue(params, kSrcRAlphaOffset);
    f.oecFreqHz = (float) clampedValue(params, kOecFreqHz);
    f.beakGape = (float) clampedValue(params, kBeakGape);
    f.tensionSigma = (float) clampedValue(params, kNoiseBetaSigma);
    return f;
}

fenwip::ProcessSpec voiceProcessSpec(double hostRate, const ParamCache& params) noexcept
{
    // The 32-sample sub-block matches the allocator's control period.
    return {hostRate, 32, params.oversamplingFactor()};
}

bool physiologyMode(const ParamCache& params) noexcept
{
    // Without the row the mode is off; the index is read among two choices.
    return params.raw(fenwip::row::kPerfMode) != nullptr && params.choiceIndex(fenwip::row::kPerfMode, 2) != 0;
}
} // namespace orvane::anatomical
