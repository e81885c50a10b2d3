#pragma once

#include "dsp/Lagrange3.h"

#include <cstdint>
#include <vector>

namespace fenwip::dsp
{
// The windpipe: a fractional delay line with a lossy, reflecting far end.
// The input travels up and back (round trip tracheaDelay samples at 350 m/s);
// the returning wave is low-passed (the loss) and reflected into the line,
// and the output is read half-way, at the one-way delay:
//   a = line[D], h = line[D/2], lossState = (1 - c) a + c lossState,
//   line <- s * inputGain - lossState * reflection, out = (1 - reflection) h.
// So an impulse leaves after D/2 samples and echoes every D samples after.
//
// Contract:
// - prepare(R, maxMm) (message thread, allocates): line long enough for the
//   longest windpipe, cleared.
// - derive(lengthMm, bodyScale, reflection, loss, inputGain) every internal
//   sample with the smoothed values; it recomputes (one power, one
//   exponential, the reader weights) only when an input changed. Values are
//   clamped: length x scale to 1..maxMm, reflection -0.95..0.95, loss 0..1,
//   gain 0..4. A non-finite length or reflection keeps the previous value; a
//   non-finite loss or gain counts as 0. The delay stays within 3..length-4
//   samples, so every read lies inside the line.
// - step(s): one sample; a non-finite input enters as 0. Before prepare it
//   returns 0.
// - prime(): line, loss state and write position cleared.
// Audio thread apart from prepare. Copying is deleted (owns the line).
class Trachea
{
public:
    static constexpr double kSpeedOfSound = 350.0;
    static constexpr double kDefaultMaxMm = 480.0;

    Trachea() = default;
    Trachea(const Trachea&) = delete;
    Trachea& operator=(const Trachea&) = delete;

    void prepare(double rate, double maxMm = kDefaultMaxMm);
    void derive(double lengthMm, double bodyScale, double reflectionValue, double lossValue,
                double inputGainValue) noexcept
    {
        // Settled smoothers hand the same values every sample: nothing to do.
        if (derived && lengthMm == lastLengthMm && bodyScale == lastBodyScale && lossValue == lastLoss
            && reflectionValue == lastReflection && inputGainValue == lastInputGain)
            return;
        deriveChanged(lengthMm, bodyScale, reflectionValue, lossValue, inputGainValue);
    }
    void prime() noexcept;

    double step(double s) noexcept
    {
        if (tracheaLength == 0)
            return 0.0;  // not prepared: no line to run
        if (!std::isfinite(s))
            s = 0.0;
        const double* base = line.data() + tracheaWrite + tracheaLength;
        const double a = roundTrip.read(base);
        const double h = oneWay.read(base);
        lossState = (1.0 - lossCoeff) * a + lossCoeff * lossState;
        const double value = s * inputGain - lossState * reflection;
        line[static_cast<std::size_t>(tracheaWrite)] = value;
        line[static_cast<std::size_t>(tracheaWrite + tracheaLength)] = value;
        if (++tracheaWrite == tracheaLength)
            tracheaWrite = 0;
        return (1.0 - reflection) * h;
    }

    std::int32_t length() const noexcept { return tracheaLength; }

    // For code that steps several windpipes side by side with the same
    // arithmetic as step(): the mirrored line (2 x length() slots), the slot
    // the next sample goes to, and the two readers derive() set.
    double* lineData() noexcept { return line.data(); }
    std::int32_t writeIndex() const noexcept { return tracheaWrite; }
    void setWriteIndex(std::int32_t index) noexcept { tracheaWrite = index; }
    const Lagrange3Weights& roundTripReader() const noexcept { return roundTrip; }
    const Lagrange3Weights& oneWayReader() const noexcept { return oneWay; }

    double tracheaRate = 192000.0;
    double tracheaMaxMm = kDefaultMaxMm;
    double tracheaMm = 33.0;
    double reflection = 0.5;
    double loss = 0.3;
    double inputGain = 1.0;
    double tracheaDelay = 3.0;
    double lossRate = 48000.0;
    double lossCutoffHz = 0.0;
    double lossCoeff = 0.0;
    double lossState = 0.0;

private:
    void deriveChanged(double lengthMm, double bodyScale, double reflectionValue, double lossValue,
                       double inputGainValue) noexcept;
    void updateDelay() noexcept;
    void updateLoss(double value) noexcept;

    // Stored twice in a row (slot i and i + length hold the same value) so
    // the reader's four taps never wrap.
    std::vector<double> line;
    std::int32_t tracheaLength = 0;
    std::int32_t tracheaWrite = 0;
    Lagrange3Weights roundTrip;
    Lagrange3Weights oneWay;
    // Last inputs of derive(), to skip recomputing what did not change.
    double lastLengthMm = -1.0;
    double lastBodyScale = -1.0;
    double lastLoss = -1.0;
    double lastReflection = 0.0;
    double lastInputGain = 0.0;
    bool derived = false;
};
} // namespace fenwip::dsp
