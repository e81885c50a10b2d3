#include "model/UpperVocalTract.h"

#include <algorithm>
#include <cmath>

namespace fenwip::model
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kAirDensity = 1.15;

bool changed(double a, double b) noexcept
{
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
    const double s = std::clamp(bodyScale, 0.25, 4.0);
    const double f = std::clamp(oecHz, 300.0, 10000.0);
    const double g = std::clamp(gape, 0.0, 1.0);
    // The inertances depend on body and gape only: a moving cavity
    // frequency (the usual case) reuses them and their reciprocals.
    if (!inertancesValid || s != inertanceScale || g != inertanceGape)
    {
        const double neckRadius = 0.0004 * s;
        M1 = kAirDensity * 0.002 * s / (kPi * (neckRadius * neckRadius));
        // The beak never closes completely: 1e-6 s^2 m^2 at gape 0.
        M2 = kAirDensity * 0.008 * s / ((1e-6 + 1.9e-5 * g) * (s * s));
        Mp = M1 * M2 / (M1 + M2);
        invM1 = 1.0 / M1;
        minusInvM1 = -1.0 / M1;
        invM2 = 1.0 / M2;
        inertanceScale = s;
        inertanceGape = g;
        inertancesValid = true;
    }
    const double omega = 2.0 * kPi * f / s;
    C = 1.0 / (omega * omega * Mp);
    const double z = std::sqrt(Mp / C);
    R1 = z * std::clamp(oecDamping, 0.01, 1.0);
    R2 = z * std::clamp(beakDamping, 0.01, 1.0);

    const double A[9] = {-R1 / M1, minusInvM1, R1 / M1, 1.0 / C, 0.0, -1.0 / C, R1 / M2, invM2, -(R1 + R2) / M2};
    const double d = T / 2.0;
    double B[9];  // I - d A, inverted below
    for (int i = 0; i < 9; ++i)
    {
        const double identity = (i % 4 == 0) ? 1.0 : 0.0;
        F[i] = identity + d * A[i];
        B[i] = identity - d * A[i];
    }
    const double c00 = B[4] * B[8] - B[5] * B[7];
    const double c01 = B[5] * B[6] - B[3] * B[8];
    const double c02 = B[3] * B[7] - B[4] * B[6];
    const double det = B[0] * c00 + B[1] * c01 + B[2] * c02;
    if (!std::isfinite(det) || !(std::fabs(det) > 1e-30))
        return;
    const double inv = 1.0 / det;
    G[0] = c00 * inv;
    G[1] = (B[2] * B[7] - B[1] * B[8]) * inv;
    G[2] = (B[1] * B[5] - B[2] * B[4]) * inv;
    G[3] = c01 * inv;
    G[4] = (B[0] * B[8] - B[2] * B[6]) * inv;
    G[5] = (B[2] * B[3] - B[0] * B[5]) * inv;
    G[6] = c02 * inv;
    G[7] = (B[1] * B[6] - B[0] * B[7]) * inv;
    G[8] = (B[0] * B[4] - B[1] * B[3]) * inv;
    for (int row = 0; row < 3; ++row)
    {
        for (int col = 0; col < 3; ++col)
            H[3 * row + col] =
                G[3 * row] * F[col] + G[3 * row + 1] * F[3 + col] + G[3 * row + 2] * F[6 + col];
        driveGain[row] = G[3 * row] * (halfT * invM1);
    }
}
} // namespace fenwip::model
