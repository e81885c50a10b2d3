/*
 * Sets up and retunes the tract's circuit. prepare and prime build the step matrices at once and
 * clear the state, while setControls only stores finite controls and marks a rebuild that
 * process() performs once sinceRebuild reaches kRebuildInterval. rebuild turns the clamped
 * controls into inertances, compliance, resistances and the folded trapezoidal step.
 */
#include "model/UpperVocalTract.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace fenwip::model
{
namespace
{
bool changed(double a, double b) noexcept
{
    // Absolute tolerance: a control that moves by 1e-12 or less does not mark a rebuild, though
    // take still stores the new value.
    return std::fabs(a - b) > 1.0e-12;
}
} // namespace

void UpperVocalTract::prepare(double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 192000.0;
    T = 1.0 / sampleRate;
    halfT = T / 2.0;
    rebuild();
    clearState();
    rebuildPending = false;
    // Starts the rebuild clock as full, so the first change after preparing rebuilds on the next
    // process() call without an 8-sample wait.
    sinceRebuild = kRebuildInterval;
}

void UpperVocalTract::setControls(double oecHzValue, double oecDampingValue, double gapeValue,
                                  double beakDampingValue, double bodyScaleValue) noexcept
{
    bool any = false;
    auto take = [&any](double& field, double value, bool moved) {
        if (!std::isfinite(value))
            return;
        any = any || moved;
        field = value;
    };
    take(oecHz, oecHzValue, changed(oecHzValue, oecHz));
    take(oecDamping, oecDampingValue, changed(oecDampingValue, oecDamping));
    take(gape, gapeValue, changed(gapeValue, gape));
    take(beakDamping, beakDampingValue, changed(beakDampingValue, beakDamping));
    take(bodyScale, bodyScaleValue, bodyScaleValue != bodyScale);
    if (any)
        rebuildPending = true;
}

void UpperVocalTract::prime(double oecHzValue, double oecDampingValue, double gapeValue, double beakDampingValue,
                            double bodyScaleValue) noexcept
{
    setControls(oecHzValue, oecDampingValue, gapeValue, beakDampingValue, bodyScaleValue);
    rebuild();
    clearState();
    rebuildPending = false;
    sinceRebuild = kRebuildInterval;
}

void UpperVocalTract::rebuild() noexcept
{
    // The fields keep the raw values, so setControls compares against what the caller sent; only
    // the circuit sees the clamped ones.
    const double s = std::clamp(bodyScale, 0.25, 4.0);
    const double f = std::clamp(oecHz, 300.0, 10000.0);
    const double g = std::clamp(gape, 0.0, 1.0);
    // The inertances depend on body and gape only: a moving cavity
    // frequency (the usual case) reuses them and their reciprocals.
    if (!inertancesValid || s != inertanceScale || g != inertanceGape)
    {
        const Inertances<double> i = inertancesFor(s, g);
        M1 = i.m1;
        M2 = i.m2;
        Mp = i.mp;
        invM1 = i.invM1;
        minusInvM1 = i.minusInvM1;
        invM2 = i.invM2;
        inertanceScale = s;
        inertanceGape = g;
        inertancesValid = true;
    }
    // The resonance is divided by body scale (3000 Hz at scale 2 gives 1500 Hz), and C is chosen
    // so that 1 / sqrt(Mp C) equals omega; z = sqrt(Mp / C) = omega Mp then scales both
    // resistances.
    const double omega = 2.0 * kPi * f / s;
    C = 1.0 / (omega * omega * Mp);
    const double z = std::sqrt(Mp / C);
    R1 = z * std::clamp(oecDamping, 0.01, 1.0);
    R2 = z * std::clamp(beakDamping, 0.01, 1.0);

    StepMatrices<double> step;
    stepMatrices(R1, R2, M1, M2, minusInvM1, invM2, C, T * 0.5, halfT * invM1, step);
    std::copy(std::begin(step.F), std::end(step.F), F);
    // A singular matrix keeps the previous inverse and folded step.
    if (!std::isfinite(step.det) || !(std::fabs(step.det) > 1e-30))
        return;
    std::copy(std::begin(step.G), std::end(step.G), G);
    std::copy(std::begin(step.H), std::end(step.H), H);
    std::copy(std::begin(step.driveGain), std::end(step.driveGain), driveGain);
}
} // namespace fenwip::model
