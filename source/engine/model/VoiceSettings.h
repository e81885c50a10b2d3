#pragma once

#include "model/FiniteFields.h"

#include <cmath>
#include <cstdint>

namespace fenwip
{
// A voice's slowly varying parameter block. The defaults are the values read
// when a parameter is missing.
struct VoiceSettings
{
    double bodyScale = 1.0;
    double gamma = 24000.0; // source time scale, 1/s
    double tracheaLengthMm = 33.0;
    double tracheaReflection = 0.5;
    double tracheaLoss = 0.3;
    double tracheaInputGain = 1.0;
    double oecDamping = 0.1;
    double beakDamping = 0.3;
    double radiation = 1.0;
    double outputGainDb = 0.0;
    double attackMs = 8.0;
    double releaseMs = 15.0;
    double noiseBandwidthHz = 300.0;
    double aspiration = 0.02;
    double coupling = 0.0;
    std::int32_t oversampling = 0; // factor 1, 2, 4, 8; 0 = automatic
    std::uint64_t seed = 1;
};

// The fifteen sound values, for code that treats them as a list.
inline constexpr double VoiceSettings::*kVoiceSettingsValues[] = {
    &VoiceSettings::bodyScale,        &VoiceSettings::gamma,       &VoiceSettings::tracheaLengthMm,
    &VoiceSettings::tracheaReflection, &VoiceSettings::tracheaLoss, &VoiceSettings::tracheaInputGain,
    &VoiceSettings::oecDamping,       &VoiceSettings::beakDamping, &VoiceSettings::radiation,
    &VoiceSettings::outputGainDb,     &VoiceSettings::attackMs,    &VoiceSettings::releaseMs,
    &VoiceSettings::noiseBandwidthHz, &VoiceSettings::aspiration,  &VoiceSettings::coupling,
};

// The VoiceSettings with every non-finite value taken from the fallback.
inline VoiceSettings finiteSettings(const VoiceSettings& candidate, const VoiceSettings& fallback) noexcept
{
    return model::withFiniteFields(candidate, fallback, kVoiceSettingsValues);
}
} // namespace fenwip
