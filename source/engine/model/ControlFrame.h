#pragma once

#include "model/FiniteFields.h"

#include <cmath>

namespace fenwip
{
// The ten control values a voice ramps between at the start and the end of a
// control sub-block. The defaults are the values read when a parameter is
// missing.
struct ControlFrame
{
    float pressure = 0.0f;
    float betaL = 0.3f;
    float betaR = 0.3f;
    float gateL = 1.0f;
    float gateR = 0.0f;
    float alphaOffsetL = 0.0f;
    float alphaOffsetR = 0.0f;
    float oecFreqHz = 3000.0f;
    float beakGape = 0.5f;
    float tensionSigma = 0.005f;

};

// Every field, for code that treats the frame as a list of values.
inline constexpr float ControlFrame::*kControlFrameFields[] = {
    &ControlFrame::pressure,     &ControlFrame::betaL,     &ControlFrame::betaR,    &ControlFrame::gateL,
    &ControlFrame::gateR,        &ControlFrame::alphaOffsetL, &ControlFrame::alphaOffsetR,
    &ControlFrame::oecFreqHz,    &ControlFrame::beakGape,  &ControlFrame::tensionSigma,
};

// The ControlFrame with every non-finite value taken from the fallback.
inline ControlFrame finiteFrame(const ControlFrame& candidate, const ControlFrame& fallback) noexcept
{
    return model::withFiniteFields(candidate, fallback, kControlFrameFields);
}
} // namespace fenwip
