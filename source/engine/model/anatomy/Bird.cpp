#include "model/anatomy/Bird.h"

#include <algorithm>
#include <cmath>

namespace fenwip::model::anatomy {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRhoC2 = 140874.99999999997; // air density 1.15 times (350 m/s)^2
constexpr double kSpeedOfSound = 350.0;
constexpr double kThroatInertance = 4575.704613891991;
constexpr double kReferenceHz = 3685.0;
// Normalises the harmonic series so the default lips give a norm of 1.
constexpr double kDefaultSeriesPower = 1.0020006132074177;

// Minimal complex arithmetic: std::complex without -ffast-math checks every
// product for NaN through a library call, and this runs per chunk and player.
struct Cx
{
    double re;
    double im;
};

Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
Cx operator*(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
double norm(Cx a) { return a.re * a.re + a.im * a.im; }

double harmonicLift(double lips)
{
    const double k = lips <= 0.0 ? 18.0 : 30.0;
    return std::pow(10.0, k * lips / 20.0);
}

bool nearDefaults(const Params& p)
{
    for (int i = 0; i < kParamCount; ++i)
        if (std::abs(field(p, i) - kParamRanges[i].defaultValue) > 1e-9)
            return false;
    return true;
}

} // namespace

Bird::Bird()
{
    set(Params{});
}

void Bird::set(const Params& raw)
{
    params = sanitised(raw);

    const double lift = harmonicLift(params.lips);
    double power = 1.0;
    for (double base : kHarmonicBase)
        power += (lift * base) * (lift * base);
    harmonicNorm = std::pow(power / kDefaultSeriesPower, -0.35);
    for (int k = 0; k < 9; ++k)
        harmonicWeight[k] = kHarmonicBase[k] * lift * harmonicNorm;

    // Undo 45% of the filter's average loudness change over the finch's notes.
    double logSum = 0.0;
    for (double f : kMakeupNotes)
        logSum += std::log(ratio(f, currentState(f), referenceState(f)));
    makeupGain = std::clamp(std::exp(logSum * -0.45 / 7.0), 0.125, 8.0);

    pitchFactor = 1.0 / params.size;
    rattleHz = 150.0 / params.size;
    twinRatio = secondVoiceOn(params.twin_st) ? std::pow(2.0, params.twin_st / 12.0) : 0.0;
    tremorDepth = 0.13 * params.tremor * params.tremor + 0.012 * params.tremor;
    tremorHz = 14.0 + 34.0 * params.tremor;
    nonNeutral = !nearDefaults(params);
}

State Bird::currentState(double frequencyHz) const
{
    return stateOf(params, frequencyHz);
}

State Bird::referenceState(double frequencyHz) const
{
    return stateOf(Params{}, frequencyHz);
}

State Bird::stateOf(const Params& p, double f) const
{
    State s;
    // The beak opens wider for higher notes.
    s.effectiveGape = std::clamp(0.35 * std::log2(f / kReferenceHz) + p.gape, 0.03, 1.0);
    s.beakInertance = (p.beak_mm * 0.001 * 1.15) / ((19.0 * s.effectiveGape + 1.0) * 1e-6);
    const double m = s.beakInertance * kThroatInertance / (s.beakInertance + kThroatInertance);

    // The volume that would resonate at f, as far as the pouch can follow it.
    const double w = 2.0 * kPi * f;
    const double matching = kRhoC2 / (w * w * m);
    const double followed = std::clamp(matching, p.pouch * minVolume, p.pouch * maxVolume);
    const double resting = p.pouch * restVolume;
    // Geometric blend of followed and resting volume; the two ends (the
    // reference bird always follows) skip the logarithms.
    if (p.tuning == 1.0)
        s.cavityVolume = followed;
    else if (p.tuning == 0.0)
        s.cavityVolume = resting;
    else
        s.cavityVolume = std::exp(p.tuning * std::log(followed) + (1.0 - p.tuning) * std::log(resting));

    s.compliance = s.cavityVolume / kRhoC2;
    const double impedance = std::sqrt(m / s.compliance);
    s.resistanceA = 0.1 * impedance;
    s.resistanceB = 0.3 * impedance;
    s.resonanceHz = 1.0 / (2.0 * kPi * std::sqrt(s.compliance * m));
    s.tracheaDelay = 2.0 * p.trachea_mm * 0.001 / kSpeedOfSound;
    return s;
}

double Bird::response(double f, const State& s) const
{
    const double phase = 2.0 * kPi * f * s.tracheaDelay;
    return responseWithEcho(f, s, std::cos(phase), -std::sin(phase));
}

void Bird::harmonicResponses(double f0, const State& s, int count, double* out) const
{
    const double phase = 2.0 * kPi * f0 * s.tracheaDelay;
    const Cx step{std::cos(phase), -std::sin(phase)};
    Cx echo = step;
    for (int k = 1; k <= count; ++k) {
        out[k - 1] = responseWithEcho(k * f0, s, echo.re, echo.im);
        echo = echo * step;
    }
}

double Bird::responseWithEcho(double f, const State& s, double echoRe, double echoIm) const
{
    // 0.5 w |Z1| / (T |Z| |Z1 + Z2|) with
    //   windpipe T = |1 + 0.5 L e^(-j w delay)|, L = 1 / (1 + jx): half the wave
    //     returns through a first-order low-pass, so T = |1 + jx + 0.5 e^(-j w delay)| / |1 + jx|;
    //   Z = Z1 Z2 / (Z1 + Z2) + j w X, so |Z| |Z1 + Z2| = |Z1 Z2 + j w X (Z1 + Z2)|.
    // Folded into one square root and one division: this runs per chunk and player.
    const double w = 2.0 * kPi * f;
    const double x = f / tracheaCornerHz;
    const Cx windpipe{1.0 + 0.5 * echoRe, x + 0.5 * echoIm};

    const Cx z1{s.resistanceA, -1.0 / (w * s.compliance)}; // pouch branch
    const Cx z2{s.resistanceB, w * s.beakInertance};       // beak branch
    const Cx sum = z1 + z2;
    const Cx parallel = z1 * z2 + Cx{0.0, w * kThroatInertance} * sum;
    const double numerator = norm(z1) * (1.0 + x * x);
    return 0.5 * w * std::sqrt(numerator / (norm(windpipe) * norm(parallel)));
}

double Bird::ratio(double f, const State& a, const State& b) const
{
    const double q = response(f, a) / response(f, b);
    if (std::isnan(q))
        return 1.0;
    return std::clamp(q, 0.03, 8.0);
}

} // namespace fenwip::model::anatomy
