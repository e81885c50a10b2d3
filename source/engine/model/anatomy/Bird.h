#pragma once

#include "model/anatomy/Params.h"
#include "model/anatomy/State.h"

// The acoustic colouring of the whistle by the bird's anatomy: harmonic
// weights, the throat/beak filter relative to a reference bird, a make-up
// gain that keeps the loudness steady, and the pitch, second-voice, rattle
// and tremor terms. Pure double arithmetic: no allocation, no failure, safe
// on the audio thread. The processor and the editor each own their own Bird.

namespace fenwip::model::anatomy {

// Notes a finch sings most, over which the make-up gain averages the filter.
inline constexpr double kMakeupNotes[7] = {2300, 2800, 3300, 3685, 4200, 4800, 5500};

// Base weights of harmonics 2..10: about -30 dB, -33 dB, then 0.708 times the previous.
inline constexpr double kHarmonicBase[9] = {
    0.0316, 0.0224, 0.0158592, 0.0112283136, 0.0079496460288, 0.0056283493883904,
    0.003984871366980403, 0.002821288927822125, 0.0019974725608980642};

class Bird
{
public:
    // Starts as the default bird (set with default Params).
    Bird();

    // Sanitises and clamps p, then derives every term below.
    void set(const Params& p);

    State currentState(double frequencyHz) const;
    State referenceState(double frequencyHz) const;

    // Response magnitude of windpipe, pouch and beak at f for state s.
    double response(double frequencyHz, const State& s) const;
    // response(k * f0, s) for k = 1..count into out[0..count-1], sharing one
    // sine and cosine of the windpipe echo: the syllable players need the
    // fundamental and nine harmonics per chunk. Equal to response within
    // rounding; out[0] equals response(f0, s) exactly.
    void harmonicResponses(double f0, const State& s, int count, double* out) const;

    // response(f, a) / response(f, b) clamped to 0.03..8; 1 when the quotient
    // is not a number (a frequency of 0 or a non-finite one).
    double ratio(double frequencyHz, const State& a, const State& b) const;

    // Pouch volumes at pouch factor 1; the rest volume resonates at 3685 Hz
    // with the default beak. Every owner uses these same four values.
    double minVolume = 1.6483768969320495e-7;
    double maxVolume = 6.445965233527704e-7;
    double restVolume = 3.573470400942573e-7;
    double tracheaCornerHz = 12101.306281823734;

    Params params;                // the clamped values
    double harmonicNorm = 1.0;    // loudness normaliser of the harmonic series
    double harmonicWeight[9] = {}; // weights of harmonics 2..10
    double makeupGain = 1.0;      // 0.125..8; 1 for the default bird
    double pitchFactor = 1.0;     // 1 / size
    double twinRatio = 0.0;       // frequency ratio of the second voice; 0 = off
    double rattleHz = 150.0;      // 150 / size
    double tremorDepth = 0.0;     // in natural-log frequency units
    double tremorHz = 14.0;
    bool nonNeutral = false;      // false only when every value is (nearly) its default

private:
    State stateOf(const Params& p, double frequencyHz) const;
    // echo = e^(-j w delay) of the windpipe at f.
    double responseWithEcho(double f, const State& s, double echoRe, double echoIm) const;
};

} // namespace fenwip::model::anatomy
