#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

namespace fenwip::dsp
{
// One halfband FIR stage that halves the rate: a Kaiser-windowed (90 dB)
// half-band low-pass whose even-offset taps are zero, so only the odd-offset
// taps are multiplied, pairwise on symmetric inputs, and only on the inputs
// that produce an output (about taps/4 multiplies per input).
//
// Contract:
// - design(inRate) sizes and fills the stage (message thread, allocates) and
//   leaves it reset. The length is always 1 more than a multiple of 4.
// - process(in, count, out) consumes `count` inputs and writes one output for
//   every second input, starting with the second after a reset (so an even
//   count gives exactly count/2 outputs). Audio thread, no allocation.
// - The centre input is weighed by exactly 0.5 (not the normalised centre
//   tap), and the sum runs from the centre outward in a fixed order, so the
//   output is reproducible bit for bit.
class HalfbandDecimator
{
public:
    HalfbandDecimator() = default;

    // Message thread. A rate that is not positive counts as 96000.
    void design(double inRate);

    // Clears the history and the output phase without redesigning.
    void reset() noexcept;

    // Audio thread. Returns the number of outputs written.
    int process(const float* in, int count, float* out) noexcept;

    int tapCount() const noexcept { return taps; }
    // Group delay in input samples: (taps - 1) / 2.
    int centre() const noexcept { return (taps - 1) / 2; }
    const std::vector<double>& coefficients() const noexcept { return coeffs; }
    // coeffs[c + 1], coeffs[c + 3], ...: the only taps the sum needs besides the centre.
    const std::vector<double>& oddCoefficients() const noexcept { return oddTaps; }

    // Length the Kaiser estimate gives for a stage at this input rate.
    static int tapsForRate(double inRate) noexcept;

private:
    // Inputs are taken in pieces of at most this many.
    static constexpr int kPiece = 256;

    // Outputs for the piece's inputs at `newest` positions of `line`.
    void runPiece(const double* line, const int* newest, int outputs, float* out) const noexcept;

    int taps = 0;
    int phase = 0;  // an output is produced on inputs that find it at 1
    std::vector<double> coeffs;
    // A linear window: the last taps - 1 inputs, then room for one piece, so
    // every read is contiguous (no wrap, no modulo). After each piece the
    // newest taps - 1 inputs move to the front.
    std::vector<double> history;
    // The odd-offset taps, coeffs[c + 1], coeffs[c + 3], ... in run order.
    std::vector<double> oddTaps;
};
} // namespace fenwip::dsp
