/*
 * Runs two LabialOscillator sides as one coupled system, with a DC filter and an AspirationNoise
 * source for each side. Each step advances both sides together with fourth-order Runge–Kutta and
 * adds a spring force, k times gamma squared times their difference, equal and opposite on the two
 * sides. Each side then guards its own state. prepare sets every rate-dependent part and copies
 * the step dt from the left side. restAt and resetNoise set the starting state.
 */
#include "model/BilateralSource.h"

#include "dsp/Rng.h"

namespace fenwip::model
{
void BilateralSource::prepare(double rate) noexcept
{
    left.prepare(rate);
    right.prepare(rate);
    // Both sides were prepared at the same rate, so the left side's dt serves for both.
    dt = left.dt;
    dcLeft.prepare(kDcCornerHz, rate);
    dcRight.prepare(kDcCornerHz, rate);
    noiseLeft.prepare(rate);
    noiseRight.prepare(rate);
}

void BilateralSource::resetNoise(std::uint64_t seed) noexcept
{
    constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;
    const std::uint64_t s = seed == 0 ? 1 : seed;
    // Seed 0 counts as 1. Offsetting by one and two golden-ratio steps gives each side its own
    // noise stream from one seed.
    noiseLeft.reseed(dsp::mix64(s + kGolden));
    noiseRight.reseed(dsp::mix64(s + 2 * kGolden));
}

void BilateralSource::restAt(double alphaL, double betaL, double alphaR, double betaR) noexcept
{
    left.restAt(alphaL, betaL);
    right.restAt(alphaR, betaR);
    // Each DC filter is primed at its side's rest position.
    dcLeft.primeAt(left.x);
    dcRight.primeAt(right.x);
}

void BilateralSource::stepCoupled(double alphaL, double betaL, double alphaR, double betaR, double gamma,
                                  double k) noexcept
{
    integrateCoupled(alphaL, betaL, alphaR, betaR, gamma, k, dt);
    // Guarding runs only after the full coupled step, so it never sees a half-updated pair.
    left.guard(alphaL, betaL);
    right.guard(alphaR, betaR);
}

void BilateralSource::stepCoupledSubdivided(double alphaL, double betaL, double alphaR, double betaR, double gamma,
                                            double k, int substeps) noexcept
{
    // A count of 0, 1 or a negative value takes a single step of dt, the same as stepCoupled.
    if (substeps <= 1)
    {
        stepCoupled(alphaL, betaL, alphaR, betaR, gamma, k);
        return;
    }
    // With 4 substeps each covers dt / 4, and both sides are guarded after every one.
    const double h = dt / substeps;
    for (int i = 0; i < substeps; ++i)
    {
        integrateCoupled(alphaL, betaL, alphaR, betaR, gamma, k, h);
        left.guard(alphaL, betaL);
        right.guard(alphaR, betaR);
    }
}

void BilateralSource::integrateCoupled(double alphaL, double betaL, double alphaR, double betaR, double gamma,
                                       double k, double h) noexcept
{
    // Every stage couples each side to the other side's value at that stage.
    const double spring = k * gamma * gamma;
    auto accelL = [&](double xl, double vl, double xr) {
        return LabialOscillator::acceleration(xl, vl, alphaL, betaL, gamma) + spring * (xr - xl);
    };
    auto accelR = [&](double xr, double vr, double xl) {
        return LabialOscillator::acceleration(xr, vr, alphaR, betaR, gamma) + spring * (xl - xr);
    };
    const double halfH = 0.5 * h;
    // The start state is copied so every stage reads both sides from the same point, keeping the
    // update simultaneous rather than left-then-right.
    const double xl1 = left.x, vl1 = left.v, xr1 = right.x, vr1 = right.v;
    const double al1 = accelL(xl1, vl1, xr1), ar1 = accelR(xr1, vr1, xl1);
    const double xl2 = xl1 + halfH * vl1, vl2 = vl1 + halfH * al1;
    const double xr2 = xr1 + halfH * vr1, vr2 = vr1 + halfH * ar1;
    const double al2 = accelL(xl2, vl2, xr2), ar2 = accelR(xr2, vr2, xl2);
    const double xl3 = xl1 + halfH * vl2, vl3 = vl1 + halfH * al2;
    const double xr3 = xr1 + halfH * vr2, vr3 = vr1 + halfH * ar2;
    const double al3 = accelL(xl3, vl3, xr3), ar3 = accelR(xr3, vr3, xl3);
    // The last stage takes a full step h from the start state using the stage-three slopes.
    const double xl4 = xl1 + h * vl3, vl4 = vl1 + h * al3;
    const double xr4 = xr1 + h * vr3, vr4 = vr1 + h * ar3;
    const double al4 = accelL(xl4, vl4, xr4), ar4 = accelR(xr4, vr4, xl4);
    const double sixthH = h / 6.0;
    // The stages are weighted 1, 2, 2 and 1 over h / 6, giving fourth-order accuracy per step.
    left.x = xl1 + sixthH * (vl1 + 2.0 * vl2 + 2.0 * vl3 + vl4);
    left.v = vl1 + sixthH * (al1 + 2.0 * al2 + 2.0 * al3 + al4);
    right.x = xr1 + sixthH * (vr1 + 2.0 * vr2 + 2.0 * vr3 + vr4);
    right.v = vr1 + sixthH * (ar1 + 2.0 * ar2 + 2.0 * ar3 + ar4);
}
} // namespace fenwip::model
