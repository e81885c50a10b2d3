#pragma once

#include "dsp/DcBlocker.h"
#include "model/LabialOscillator.h"
#include "model/TensionNoise.h"

#include <cstdint>

namespace fenwip::model
{
// The two sides of the vocal organ: a lip oscillator per side, the 20 Hz DC
// blocker that turns each side's displacement into its source signal, each
// side's tension noise, and the optional elastic coupling between the sides.
//
// Contract (all at the voice's internal rate R):
// - prepare(R): both oscillators prepared (rest at alpha -0.1, beta 0.3),
//   dt from the left one, blockers at 20 Hz with cleared state, both noises
//   prepared. Message thread.
// - resetNoise(seed): left noise seeded with the first, right with the second
//   splitmix64 value of seed (0 counts as 1).
// - restAt(aL, bL, aR, bR): each side at the rest point of its controls,
//   v = 0, each blocker primed on its side's displacement (no step, no
//   click). Use restAlpha() for the activation a side has at zero breath:
//   resting at any other activation makes the first samples move.
// - process(): one internal sample. k > 0 integrates both sides jointly with
//   coupling; otherwise the left side steps, then the right. `substeps`
//   (from LabialOscillator::substepsFor(gamma, dt)) subdivides the step when
//   gamma * dt is too large; 1 reproduces the plain step exactly. Returns the
//   two DC-blocked source signals.
// Audio thread apart from prepare: no allocation, no locks.
class BilateralSource
{
public:
    struct Output
    {
        double left = 0.0;
        double right = 0.0;
    };

    static constexpr double kDcCornerHz = 20.0;

    // Activation of a side at zero breath: -0.1 plus its offset, and a closed
    // gate (0) lowers it by 0.6. The gate is clamped to 0..1.
    static double restAlpha(double alphaOffset, double gate) noexcept
    {
        const double g = gate > 0.0 ? (gate < 1.0 ? gate : 1.0) : 0.0;
        return -0.1 + alphaOffset - 0.6 * (1.0 - g);
    }

    void prepare(double rate) noexcept;
    void resetNoise(std::uint64_t seed) noexcept;
    void restAt(double alphaL, double betaL, double alphaR, double betaR) noexcept;

    // One joint Runge-Kutta step (plus the per-side guard) with coupling
    // force k gamma^2 (x_other - x_self) on each side.
    void stepCoupled(double alphaL, double betaL, double alphaR, double betaR, double gamma, double k) noexcept;
    void stepCoupledSubdivided(double alphaL, double betaL, double alphaR, double betaR, double gamma, double k,
                               int substeps) noexcept;

    Output process(double alphaL, double betaL, double alphaR, double betaR, double gamma, double k,
                   int substeps = 1) noexcept
    {
        if (k > 0.0)
        {
            stepCoupledSubdivided(alphaL, betaL, alphaR, betaR, gamma, k, substeps);
        }
        else
        {
            LabialOscillator::stepPair(left, alphaL, betaL, right, alphaR, betaR, gamma, substeps);
        }
        return {dcLeft.process(left.x), dcRight.process(right.x)};
    }

    LabialOscillator left;
    LabialOscillator right;
    dsp::DcBlocker dcLeft;
    dsp::DcBlocker dcRight;
    TensionNoise noiseLeft;
    TensionNoise noiseRight;
    double dt = 1.0 / 192000.0;

private:
    void integrateCoupled(double alphaL, double betaL, double alphaR, double betaR, double gamma, double k,
                          double h) noexcept;
};
} // namespace fenwip::model
