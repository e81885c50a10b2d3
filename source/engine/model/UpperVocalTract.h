#pragma once

#include <cmath>
#include <cstdint>

namespace fenwip::model
{
// The throat cavity (OEC) and the beak as a lumped acoustic circuit, plus the
// radiation from the beak. Neck inertance M1 feeds the cavity compliance C,
// which drains through the beak inertance M2; the cavity resonates with the
// parallel inertance at oecHz / bodyScale. Integrated by the trapezoidal rule
// (stable at any rate) over the state (u1 neck flow, p cavity pressure,
// u2 beak flow).
//
// Contract:
// - prepare(R) (rate not positive: 192000): rebuild, state cleared.
// - setControls(oecHz, oecDamping, gape, beakDamping, bodyScale): the voice
//   calls it on every 8th internal sample with the interpolated frame values
//   and the smoothed dampings. A change (more than 1e-12, or any body-scale
//   change) marks a rebuild; rebuilds run at most every 8 samples and a
//   change is never lost. Non-finite values are ignored.
// - prime(...): takes the controls, rebuilds at once, clears the state.
// - process(in, radiation): one sample; returns the radiated output
//   (1 - a) 34729499 u2 + a 2077.911 du2/dt with a = radiation clamped to
//   0..1 (a non-finite a counts as 0). A non-finite input enters as 0 and a
//   state that runs away to non-finite values is cleared.
// Controls are clamped in rebuild: oecHz 300..10000, gape 0..1, dampings
// 0.01..1, body scale 0.25..4. A singular matrix keeps the previous inverse.
// Audio thread apart from prepare: no allocation, no locks.
class UpperVocalTract
{
public:
    static constexpr int kRebuildInterval = 8;

    void prepare(double rate) noexcept;
    void setControls(double oecHzValue, double oecDampingValue, double gapeValue, double beakDampingValue,
                     double bodyScaleValue) noexcept;
    void prime(double oecHzValue, double oecDampingValue, double gapeValue, double beakDampingValue,
               double bodyScaleValue) noexcept;
    void rebuild() noexcept;

    double process(double in, double radiation) noexcept
    {
        if (rebuildPending && sinceRebuild >= kRebuildInterval)
        {
            rebuild();
            rebuildPending = false;
            sinceRebuild = 0;
        }
        if (!std::isfinite(in))
            in = 0.0;
        // The trapezoidal step (I - dA)^-1 ((I + dA) s + drive) with both
        // matrices folded into one (H = G F) and the drive's column of G.
        const double drive = inPrev + in;
        const double n1 = H[0] * u1 + H[1] * p + H[2] * u2 + driveGain[0] * drive;
        const double n2 = H[3] * u1 + H[4] * p + H[5] * u2 + driveGain[1] * drive;
        const double n3 = H[6] * u1 + H[7] * p + H[8] * u2 + driveGain[2] * drive;
        u1 = n1;
        p = n2;
        u2 = n3;
        inPrev = in;
        du2 = (p + R1 * u1 - (R1 + R2) * u2) / M2;
        if (!std::isfinite(du2))
            clearState();
        if (sinceRebuild < kRebuildInterval)
            ++sinceRebuild;
        const double a = radiation > 0.0 ? (radiation < 1.0 ? radiation : 1.0) : 0.0;
        return (1.0 - a) * kFlowGain * u2 + a * kDerivativeGain * du2;
    }

    void clearState() noexcept { u1 = p = u2 = inPrev = du2 = 0.0; }

    // Gains that bring the beak flow and its derivative to a like level.
    static constexpr double kFlowGain = 34729499.0;
    static constexpr double kDerivativeGain = 2077.911;

    double sampleRate = 192000.0;
    double T = 1.0 / 192000.0;
    double oecHz = 3000.0;
    double oecDamping = 0.1;
    double gape = 0.5;
    double beakDamping = 0.3;
    double bodyScale = 1.0;
    double M1 = 0.0, M2 = 0.0, Mp = 0.0, C = 0.0, R1 = 0.0, R2 = 0.0;
    double F[9] = {};
    double G[9] = {};
    double invM1 = 0.0;
    // G F, and G's first column times T/2 / M1: one matrix step per sample
    // instead of two (within 1e-12 relative of the two-step form).
    double H[9] = {};
    double driveGain[3] = {};

    double u1 = 0.0, p = 0.0, u2 = 0.0, inPrev = 0.0, du2 = 0.0;
    std::int32_t sinceRebuild = kRebuildInterval;
    bool rebuildPending = true;

private:
    double halfT = 0.5 / 192000.0;
    // Cache of the body- and gape-only terms of rebuild().
    bool inertancesValid = false;
    double inertanceScale = 0.0;
    double inertanceGape = 0.0;
    double minusInvM1 = 0.0;
    double invM2 = 0.0;
};
} // namespace fenwip::model
