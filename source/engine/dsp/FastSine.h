#pragma once

namespace fenwip::dsp {

// sin and cos together for the oscillators' phases (0 .. a few turns),
// without a library call: quadrant reduction, then polynomials on
// [-pi/4, pi/4]. Error below 2e-9, under the float output's resolution.
// Branch-free, so loops over arrays of phases vectorize.
inline void sinCos(double x, double& s, double& c) noexcept
{
    constexpr double twoOverPi = 0.6366197723675814;
    constexpr double halfPiHigh = 1.5707963267341256; // pi/2 split so q * high is exact
    constexpr double halfPiLow = 6.077100506506192e-11;
    constexpr double roundMagic = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const double q = (x * twoOverPi + roundMagic) - roundMagic;
    const double r = (x - q * halfPiHigh) - q * halfPiLow;
    const double r2 = r * r;
    const double sr = r * (1.0 + r2 * (-1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040 + r2 * (1.0 / 362880)))));
    const double cr = 1.0 + r2 * (-0.5 + r2 * (1.0 / 24 + r2 * (-1.0 / 720 + r2 * (1.0 / 40320 + r2 * (-1.0 / 3628800)))));
    const int n = static_cast<int>(q);
    const double swap = static_cast<double>(n & 1);
    const double sinSign = static_cast<double>(1 - 2 * ((n >> 1) & 1));
    const double cosSign = static_cast<double>(1 - 2 * (((n + 1) >> 1) & 1));
    s = sinSign * (sr + swap * (cr - sr));
    c = cosSign * (cr + swap * (sr - cr));
}

// The same in single precision for the harmonic series, for phases already
// wrapped into [0, 2 pi): the float phase is off by at most 2.4e-7 rad, the
// size of the output's own rounding. Everything runs four lanes wide.
inline void sinCosFloat(double x, float& s, float& c) noexcept
{
    constexpr float twoOverPi = 0.63661977f;
    constexpr float halfPiHigh = 1.5703125f;             // few bits, so q * high is exact
    constexpr float halfPiLow = 4.8382679e-4f;           // pi/2 - halfPiHigh
    constexpr float roundMagic = 12582912.0f;            // 1.5 * 2^23: adding it rounds to an integer
    const float xf = static_cast<float>(x);
    const float q = (xf * twoOverPi + roundMagic) - roundMagic;
    const float r = (xf - q * halfPiHigh) - q * halfPiLow;
    const float r2 = r * r;
    const float sr = r * (1.0f + r2 * (-1.0f / 6 + r2 * (1.0f / 120 + r2 * (-1.0f / 5040 + r2 * (1.0f / 362880)))));
    const float cr = 1.0f + r2 * (-0.5f + r2 * (1.0f / 24 + r2 * (-1.0f / 720 + r2 * (1.0f / 40320))));
    const int n = static_cast<int>(q);
    const float swap = static_cast<float>(n & 1);
    const float sinSign = static_cast<float>(1 - 2 * ((n >> 1) & 1));
    const float cosSign = static_cast<float>(1 - 2 * (((n + 1) >> 1) & 1));
    s = sinSign * (sr + swap * (cr - sr));
    c = cosSign * (cr + swap * (sr - cr));
}

// e^x for the small exponents of the tremor (|x| <= 0.15): Taylor to x^8.
inline double expSmall(double x) noexcept
{
    return 1.0 + x * (1.0 + x * (1.0 / 2 + x * (1.0 / 6 + x * (1.0 / 24 + x * (1.0 / 120 + x * (1.0 / 720 + x * (1.0 / 5040 + x * (1.0 / 40320))))))));
}

} // namespace fenwip::dsp
