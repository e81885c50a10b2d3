/*
 * Sets up and updates the windpipe's delay line and far-end loss. prepare sizes the mirrored line
 * for the longest windpipe. deriveChanged, reached from derive only when an input changed,
 * refreshes the delay and reader weights through updateDelay and the loss filter through
 * updateLoss, each only when its own inputs moved.
 */
#include "dsp/Trachea.h"

#include <algorithm>
#include <cmath>

namespace fenwip::dsp
{
void Trachea::prepare(double rate, double maxMm)
{
    // A NaN rate fails the test too.
    tracheaRate = rate > 0.0 ? rate : 192000.0;
    lossRate = rate > 0.0 ? rate : 48000.0;
    tracheaMaxMm = std::isfinite(maxMm) && maxMm > 0.0 ? maxMm : kDefaultMaxMm;
    // 480 mm at 192 kHz: 0.96 / 350 x 192000, about 527 slots, plus 4 for the reader.
    const double longest = std::max(10.0, tracheaMaxMm) * 0.001 * 2.0 / kSpeedOfSound * tracheaRate;
    const auto slots = std::max<std::int32_t>(4, static_cast<std::int32_t>(std::ceil(longest)));
    tracheaLength = slots + 4;
    line.assign(static_cast<std::size_t>(2 * tracheaLength), 0.0);
    // Forces the next derive to recompute everything.
    derived = false;
    updateDelay();
    prime();
}

void Trachea::prime() noexcept
{
    std::fill(line.begin(), line.end(), 0.0);
    tracheaWrite = 0;
    lossState = 0.0;
}

void Trachea::deriveChanged(double lengthMm, double bodyScale, double reflectionValue, double lossValue,
                            double inputGainValue) noexcept
{
    lastReflection = reflectionValue;
    lastInputGain = inputGainValue;
    if (!derived || lengthMm != lastLengthMm || bodyScale != lastBodyScale)
    {
        const double scaled = lengthMm * bodyScale;
        if (std::isfinite(scaled))
            tracheaMm = std::clamp(scaled, 1.0, tracheaMaxMm);
        lastLengthMm = lengthMm;
        lastBodyScale = bodyScale;
        updateDelay();
    }
    if (std::isfinite(reflectionValue))
        reflection = std::clamp(reflectionValue, -0.95, 0.95);
    inputGain = std::isfinite(inputGainValue) ? std::clamp(inputGainValue, 0.0, 4.0) : 0.0;
    // Written as !(==), so a NaN loss, never equal to lastLoss, goes through updateLoss and
    // becomes 0.
    if (!derived || !(lossValue == lastLoss))
        updateLoss(lossValue);
    derived = true;
}

void Trachea::updateDelay() noexcept
{
    const double roundTripSamples = 2.0 * tracheaMm * 0.001 / kSpeedOfSound * tracheaRate;
    // 33 mm at 192 kHz: 0.066 / 350 x 192000, about 36.2 samples.
    tracheaDelay = std::min(static_cast<double>(tracheaLength - 4), std::max(3.0, roundTripSamples));
    roundTrip = Lagrange3Weights::forDelay(tracheaDelay);
    oneWay = Lagrange3Weights::forDelay(tracheaDelay / 2.0);
}

void Trachea::updateLoss(double value) noexcept
{
    lastLoss = value;
    loss = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    if (loss > 0.0)
    {
        // 22 kHz at loss 0 down to 3 kHz at loss 1.
        lossCutoffHz = 22000.0 * std::pow(3.0 / 22.0, loss);
        // Loss 1 at 48 kHz: exp(-2π 3000 / 48000), about 0.675; the clamp keeps it below 1.
        lossCoeff = lossCutoffHz > 0.0 && lossRate > 0.0
                        ? std::clamp(std::exp(-2.0 * 3.14159265358979323846 * lossCutoffHz / lossRate), 0.0,
                                     0.999999)
                        : 0.0;
    }
    else
    {
        // Coefficient 0 passes the returning wave straight into lossState.
        lossCutoffHz = 0.0;
        lossCoeff = 0.0;
    }
}
} // namespace fenwip::dsp
