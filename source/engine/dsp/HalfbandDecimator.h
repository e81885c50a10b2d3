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
//   output is reproducible bit for bit. It runs in single precision (the
//   samples come and go as floats): within 1e-6 of the full-precision sum
//   for inputs within +-1.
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

    // Length the Kaiser estimate gives for a stage at this input rate.
    static int tapsForRate(double inRate) noexcept;

private:
    // Inputs are taken in pieces of at most this many.
    static constexpr int kPiece = 256;

    // Polyphase form: the inputs that arrive on an output (phase 1) feed only
    // the centre tap, the others only the odd-offset taps. With the two
    // streams kept apart, consecutive outputs read consecutive values, so
    // each tap runs across a piece's outputs in one vectorisable loop; each
    // output still sums its terms in the same fixed order.
    //   y(n) = 0.5 C(n - q) + sum over p < q of odd(p) (D(n - q + p + 1) + D(n - q - p))
    // with C(n) the input that makes output n, D(n) the input before it and
    // q = centre / 2. Writes the piece's outputs to out.
    void runPiece(int outputs, float* out) const noexcept;

    int taps = 0;
    int phase = 0;  // an output is produced on inputs that find it at 1
    std::vector<double> coeffs;
    // The odd-offset taps, coeffs[c + 1], coeffs[c + 3], ... in run order,
    // in single precision like the samples they weigh.
    std::vector<float> oddTaps;
    // Linear windows (no wrap, no modulo): the centre stream holds the last
    // q phase-1 inputs, the other stream the last 2q phase-0 inputs before
    // the next output plus one pending input when a chunk ended between
    // the two; then room for one piece. They move to the front after it.
    std::vector<float> centreLine;
    std::vector<float> otherLine;
    int otherPending = 0;
};
} // namespace fenwip::dsp
