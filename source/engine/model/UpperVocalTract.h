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

    // The controls and circuit terms of four tracts, one per vector lane,
    // for code that runs four tracts side by side. load() takes them from
    // the tracts (a tract may fill several lanes); setControls() and
    // rebuild() act on the lanes set in `lanes` exactly as each tract's own
    // setControls() and rebuild() would; store() hands the lanes set back
    // to their tracts, which then hold what their own calls would have
    // left (the rebuild timing, sinceRebuild, is the caller's). Between
    // load() and store() the tracts' own values are stale.
    struct Lanes
    {
        static constexpr int kLanes = 4;
        using Values = double[kLanes];

        void load(const UpperVocalTract* const (&tracts)[kLanes]) noexcept;
        // Returns the lanes whose controls moved (their rebuild is pending).
        unsigned setControls(const Values& oec, const Values& oecDampingValue, const Values& gapeValue,
                             const Values& beakDampingValue, const Values& bodyScaleValue, unsigned lanes) noexcept;
        void rebuild(unsigned lanes) noexcept;
        void store(UpperVocalTract* const (&tracts)[kLanes], unsigned lanes) const noexcept;

        alignas(32) double oecHz[kLanes], oecDamping[kLanes], gape[kLanes], beakDamping[kLanes];
        alignas(32) double bodyScale[kLanes], T[kLanes], halfT[kLanes];
        unsigned pending = 0; // rebuildPending, one bit per lane

        alignas(32) double M1[kLanes], M2[kLanes], Mp[kLanes], C[kLanes], R1[kLanes], R2[kLanes];
        alignas(32) double invM1[kLanes], minusInvM1[kLanes], invM2[kLanes];
        alignas(32) double inertanceScale[kLanes], inertanceGape[kLanes];
        alignas(32) double F[9][kLanes], G[9][kLanes], H[9][kLanes], driveGain[3][kLanes];
        bool inertancesValid[kLanes] = {};

    private:
        struct Field
        {
            double UpperVocalTract::*tract;
            double (Lanes::*lanes)[kLanes];
        };
        static const Field kFields[];
    };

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
    static constexpr double kPi = 3.14159265358979323846;
    static constexpr double kAirDensity = 1.15;

    // rebuild()'s arithmetic for T a double or a vector of lanes (Lanes'):
    // each lane does exactly the double's operations, in the same order.
    template <typename T>
    struct Inertances
    {
        T m1, m2, mp, invM1, minusInvM1, invM2;
    };

    template <typename T>
    struct StepMatrices
    {
        T F[9], G[9], H[9], driveGain[3], det;
    };

    // The neck's and beak's inertances for a clamped body scale s and gape g.
    template <typename T>
    [[gnu::always_inline]] static Inertances<T> inertancesFor(const T& s, const T& g) noexcept
    {
        Inertances<T> i;
        const T neckRadius = 0.0004 * s;
        i.m1 = kAirDensity * 0.002 * s / (kPi * (neckRadius * neckRadius));
        // The beak never closes completely: 1e-6 s^2 m^2 at gape 0.
        i.m2 = kAirDensity * 0.008 * s / ((1e-6 + 1.9e-5 * g) * (s * s));
        i.mp = i.m1 * i.m2 / (i.m1 + i.m2);
        i.invM1 = 1.0 / i.m1;
        i.minusInvM1 = -i.invM1; // -1 / m1: a quotient's sign is its operands'
        i.invM2 = 1.0 / i.m2;
        return i;
    }

    // The trapezoidal step's matrices F = I + d A and G = (I - d A)^-1 (by
    // cofactors; det is the determinant, G is only good where it is finite
    // and above 1e-30), the folded step H = G F and the drive's column of G
    // times T/2 / m1 (driveScale).
    template <typename T>
    [[gnu::always_inline]] static void stepMatrices(const T& r1, const T& r2, const T& m1, const T& m2,
                                                    const T& minusInvM1, const T& invM2, const T& c, const T& d,
                                                    const T& driveScale, StepMatrices<T>& out) noexcept
    {
        // -r1 / m1 and -1 / c are the negated quotients exactly.
        const T r1m1 = r1 / m1;
        const T invC = 1.0 / c;
        const T zero {};
        const T a[9] = {-r1m1, minusInvM1, r1m1, invC, zero, -invC, r1 / m2, invM2, -(r1 + r2) / m2};
        T b[9]; // I - d A
        for (int i = 0; i < 9; ++i)
        {
            const double identity = (i % 4 == 0) ? 1.0 : 0.0;
            out.F[i] = identity + d * a[i];
            b[i] = identity - d * a[i];
        }
        const T c00 = b[4] * b[8] - b[5] * b[7];
        const T c01 = b[5] * b[6] - b[3] * b[8];
        const T c02 = b[3] * b[7] - b[4] * b[6];
        out.det = b[0] * c00 + b[1] * c01 + b[2] * c02;
        const T inv = 1.0 / out.det;
        T* g = out.G;
        g[0] = c00 * inv;
        g[1] = (b[2] * b[7] - b[1] * b[8]) * inv;
        g[2] = (b[1] * b[5] - b[2] * b[4]) * inv;
        g[3] = c01 * inv;
        g[4] = (b[0] * b[8] - b[2] * b[6]) * inv;
        g[5] = (b[2] * b[3] - b[0] * b[5]) * inv;
        g[6] = c02 * inv;
        g[7] = (b[1] * b[6] - b[0] * b[7]) * inv;
        g[8] = (b[0] * b[4] - b[1] * b[3]) * inv;
        for (int row = 0; row < 3; ++row)
        {
            for (int col = 0; col < 3; ++col)
                out.H[3 * row + col] =
                    g[3 * row] * out.F[col] + g[3 * row + 1] * out.F[3 + col] + g[3 * row + 2] * out.F[6 + col];
            out.driveGain[row] = g[3 * row] * driveScale;
        }
    }

    double halfT = 0.5 / 192000.0;
    // Cache of the body- and gape-only terms of rebuild().
    bool inertancesValid = false;
    double inertanceScale = 0.0;
    double inertanceGape = 0.0;
    double minusInvM1 = 0.0;
    double invM2 = 0.0;
};
} // namespace fenwip::model
