#pragma once

#include "control/SyllableBank.h"

#include <vector>

namespace bankgen {

// Cents on the MIDI scale (6900 = A4 = 440 Hz).
double hzToCents(double hz);
double centsToHz(double cents);

// Rounds to a number of decimals, the precision the documents are written in.
double roundTo(double value, int decimals);

// The four pitch anchors of a contour as written, in cents, rounded to 0.01:
//   rule    the mean weighted by amplitude over [spanLo, spanHi)
//   steady  the mean weighted by stability, 1 / (1 + (slope / 4 cents per ms)^2)
//   landing the plain mean of the last quarter
//   average the plain mean
fenwip::control::RuleValues measureAnchors(const std::vector<double>& fHz, const std::vector<double>& a,
                                           int spanLo, int spanHi); // unrounded
fenwip::control::RuleValues computeAnchors(const std::vector<double>& fHz, const std::vector<double>& a,
                                           int spanLo, int spanHi);

} // namespace bankgen
