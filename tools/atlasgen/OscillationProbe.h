#pragma once

namespace atlasgen {

// How the labial oscillator is run to decide whether (alpha, beta) sounds and
// at which frequency: the lips start a little off their rest point, settle,
// then x is watched over a window.
struct ProbeSettings
{
    double internalRate = 192000.0; // the voice's automatic rate at a 48 kHz host
    double gamma = 24000.0;         // the voice's default time scale, body size 1
    double startOffset = 0.01;      // displacement added to the rest point
    int settleSamples = 3000;
    int windowSamples = 3000;
    double minSwing = 0.1;          // peak-to-peak of x that counts as sounding
    int minCrossings = 4;           // upward mid-level crossings in the window
};

struct Oscillation
{
    bool sounding = false;
    double nu = 0.0;    // 2 pi f / gamma; meaningful only when sounding
    double swing = 0.0; // peak-to-peak of x in the window
    int crossings = 0;
};

// Runs one oscillator with the step the voice uses and measures it. A run
// with any blow-up reset never counts as sounding.
Oscillation probeOscillation(double alpha, double beta, const ProbeSettings& settings);

} // namespace atlasgen
