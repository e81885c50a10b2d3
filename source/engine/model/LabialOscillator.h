#pragma once

#include <cmath>
#include <cstdint>

namespace fenwip::model
{
// Stable rest displacement of the lips for an activation and a tension: the
// largest root of x^3 - x^2 + beta x + alpha = 0 with positive damping
// (x (x + 1) > 0) and a stable spring (3x^2 - 2x + beta > 0); 0 when there is
// none or an input is not finite. Costly (cube roots, trigonometry, Newton):
// call it on reset, priming or a blow-up, never per sample.
double restDisplacement(double alpha, double beta) noexcept;

// One side of the vocal organ: a nonlinear lip oscillator,
//   dx/dt = v
//   dv/dt = gamma^2 (-alpha - beta x + x^2 - x^3) - gamma x (1 + x) v,
// integrated by classic fourth-order Runge-Kutta at the internal rate. The
// weighted sum of the stages is scaled by h/6 (one multiply, no division on
// the step's critical path): within an ulp or two of h * sum / 6 per step.
// alpha is the air-sac activation (oscillates above the rest region), beta
// the tension (sets the pitch), gamma the time scale in 1/s.
//
// Contract:
// - prepare(rate) sets dt (rate not positive: 1/192000), rests the lips at
//   (alpha -0.1, beta 0.3) and clears resetCount.
// - step() advances one internal sample; stepSubdivided(..., n) covers the
//   same time in n smaller steps, for when gamma * dt is too large for the
//   step to stay stable (see substepsFor). n = 1 equals step() bit for bit.
// - Blow-up guard after every step: a non-finite state or |x| > 10 restarts
//   the side at the rest point of that step's controls with v = 0 and counts
//   in resetCount. No NaN ever stays in x or v.
// - restAt() places the side at rest without counting a reset.
// Audio thread: no allocation, no locks.
class LabialOscillator
{
public:
    // Largest gamma * dt a single step is trusted with. Beyond it the lips
    // freeze or blow up; automatic oversampling stays below it for every body
    // size, low fixed factors with a small body do not.
    static constexpr double kMaxGammaDt = 0.6;
    static constexpr int kMaxSubsteps = 16;
    static constexpr double kRunawayDisplacement = 10.0;

    void prepare(double sampleRate) noexcept
    {
        dt = sampleRate > 0.0 ? 1.0 / sampleRate : 1.0 / 192000.0;
        restAt(-0.1, 0.3);
        resetCount = 0;
    }

    void restAt(double alpha, double beta) noexcept
    {
        x = restDisplacement(alpha, beta);
        v = 0.0;
    }

    // How many sub-steps keep gamma * dt / n within kMaxGammaDt (1 to
    // kMaxSubsteps; 1 for a non-finite or non-positive product).
    static int substepsFor(double gamma, double stepSeconds) noexcept
    {
        const double product = gamma * stepSeconds;
        if (!(product > kMaxGammaDt))
            return 1;
        if (!(product < kMaxGammaDt * kMaxSubsteps))
            return kMaxSubsteps;
        return static_cast<int>(std::ceil(product / kMaxGammaDt));
    }

    void step(double alpha, double beta, double gamma) noexcept
    {
        integrate(alpha, beta, gamma, dt);
        guard(alpha, beta);
    }

    void stepSubdivided(double alpha, double beta, double gamma, int substeps) noexcept
    {
        if (substeps <= 1)
        {
            step(alpha, beta, gamma);
            return;
        }
        const double h = dt / substeps;
        for (int i = 0; i < substeps; ++i)
        {
            integrate(alpha, beta, gamma, h);
            guard(alpha, beta);
        }
    }

    // Steps two independent sides in one pass (their chains interleave, which
    // is faster than two calls); each side's result is exactly its own
    // stepSubdivided(). Both sides must share dt.
    static void stepPair(LabialOscillator& a, double alphaA, double betaA, LabialOscillator& b, double alphaB,
                         double betaB, double gamma, int substeps) noexcept
    {
        const int n = substeps > 1 ? substeps : 1;
        const double h = n > 1 ? a.dt / n : a.dt;
        for (int i = 0; i < n; ++i)
        {
            integratePair(a, alphaA, betaA, b, alphaB, betaB, gamma, h);
            a.guard(alphaA, betaA);
            b.guard(alphaB, betaB);
        }
    }

    // Acceleration of the lips at (px, pv): the right-hand side for v.
    static double acceleration(double px, double pv, double alpha, double beta, double gamma) noexcept
    {
        return accelerationOf(px, pv, alpha, beta, gamma);
    }

    // The same for T a double or a vector of lanes (a VoiceQuad's): each
    // lane does exactly the double's operations, in the same order. Always
    // inlined (a vector must not be passed by value between calls).
    template <typename T>
    [[gnu::always_inline]] static T accelerationOf(const T& px, const T& pv, const T& alpha, const T& beta,
                                                   const T& gamma) noexcept
    {
        return gamma * gamma * (-alpha - beta * px + px * px - px * px * px) - gamma * px * (1.0 + px) * pv;
    }

    // One classic Runge-Kutta step of length h of (x, v), given halfH =
    // 0.5 h and sixthH = h / 6; T as for accelerationOf.
    template <typename T>
    [[gnu::always_inline]] static void rungeKutta(T& x, T& v, const T& alpha, const T& beta, const T& gamma,
                                                  const T& h, const T& halfH, const T& sixthH) noexcept
    {
        const T k1x = v;
        const T k1v = accelerationOf(x, v, alpha, beta, gamma);
        const T x2 = x + halfH * k1x;
        const T v2 = v + halfH * k1v;
        const T k2x = v2;
        const T k2v = accelerationOf(x2, v2, alpha, beta, gamma);
        const T x3 = x + halfH * k2x;
        const T v3 = v + halfH * k2v;
        const T k3x = v3;
        const T k3v = accelerationOf(x3, v3, alpha, beta, gamma);
        const T x4 = x + h * k3x;
        const T v4 = v + h * k3v;
        const T k4x = v4;
        const T k4v = accelerationOf(x4, v4, alpha, beta, gamma);
        x += sixthH * (k1x + 2.0 * k2x + 2.0 * k3x + k4x);
        v += sixthH * (k1v + 2.0 * k2v + 2.0 * k3v + k4v);
    }

    // Restarts at rest when the state ran away; true when it did.
    bool guard(double alpha, double beta) noexcept
    {
        if (std::isfinite(x) && std::isfinite(v) && std::fabs(x) <= kRunawayDisplacement)
            return false;
        restAt(alpha, beta);
        ++resetCount;
        return true;
    }

    double dt = 1.0 / 192000.0;
    double x = 0.0;
    double v = 0.0;
    std::int32_t resetCount = 0;

private:
    static void integratePair(LabialOscillator& a, double alphaA, double betaA, LabialOscillator& b, double alphaB,
                              double betaB, double gamma, double h) noexcept
    {
        const double halfH = 0.5 * h;
        const double ak1x = a.v, bk1x = b.v;
        const double ak1v = acceleration(a.x, a.v, alphaA, betaA, gamma);
        const double bk1v = acceleration(b.x, b.v, alphaB, betaB, gamma);
        const double ax2 = a.x + halfH * ak1x, bx2 = b.x + halfH * bk1x;
        const double av2 = a.v + halfH * ak1v, bv2 = b.v + halfH * bk1v;
        const double ak2v = acceleration(ax2, av2, alphaA, betaA, gamma);
        const double bk2v = acceleration(bx2, bv2, alphaB, betaB, gamma);
        const double ax3 = a.x + halfH * av2, bx3 = b.x + halfH * bv2;
        const double av3 = a.v + halfH * ak2v, bv3 = b.v + halfH * bk2v;
        const double ak3v = acceleration(ax3, av3, alphaA, betaA, gamma);
        const double bk3v = acceleration(bx3, bv3, alphaB, betaB, gamma);
        const double ax4 = a.x + h * av3, bx4 = b.x + h * bv3;
        const double av4 = a.v + h * ak3v, bv4 = b.v + h * bk3v;
        const double ak4v = acceleration(ax4, av4, alphaA, betaA, gamma);
        const double bk4v = acceleration(bx4, bv4, alphaB, betaB, gamma);
        const double sixthH = h / 6.0;
        a.x += sixthH * (ak1x + 2.0 * av2 + 2.0 * av3 + av4);
        b.x += sixthH * (bk1x + 2.0 * bv2 + 2.0 * bv3 + bv4);
        a.v += sixthH * (ak1v + 2.0 * ak2v + 2.0 * ak3v + ak4v);
        b.v += sixthH * (bk1v + 2.0 * bk2v + 2.0 * bk3v + bk4v);
    }

    void integrate(double alpha, double beta, double gamma, double h) noexcept
    {
        rungeKutta(x, v, alpha, beta, gamma, h, 0.5 * h, h / 6.0);
    }
};
} // namespace fenwip::model
