#pragma once

#include "dsp/Fft.h"

#include <cstdint>
#include <vector>

// One uniformly partitioned stereo convolution of the room: blocks of B
// samples, FFT size 2B, covering the response taps [B, endTap). Both channels
// share one complex transform each way (left in the real part, right in the
// imaginary part). The room feeds it windows of its input history at block
// boundaries; the layer keeps the spectra of past windows in a frequency-domain
// delay line and plays its wet block out over the following B samples.
// prepare allocates; clear and complete run on the audio thread without it.

namespace fenwip::dsp {

class RoomLayer
{
public:
    RoomLayer() = default;
    RoomLayer(const RoomLayer&) = delete;
    RoomLayer& operator=(const RoomLayer&) = delete;

    // Taps at or beyond each response's length count as zero.
    void prepare(int blockSize, const std::vector<float>& left, const std::vector<float>& right,
                 int endTap);

    // Forgets every stored spectrum and zeroes the wet block.
    void clear();

    // A block boundary. windowL/windowR: the last 2B input samples, oldest first;
    // windowLive: false when they are all zero (no transform is run for them).
    void complete(const float* windowL, const float* windowR, bool windowLive);

    int blockSize() const { return size; }
    int partitionCount() const { return partitions; }
    const float* wetLeft() const { return outL.data(); }
    const float* wetRight() const { return outR.data(); }

private:
    void storeWindowSpectrum(const float* windowL, const float* windowR);
    bool accumulate();
    void playOut();

    Fft fft;
    int size = 0;       // B
    int bins = 0;       // B + 1
    int partitions = 0; // rows of the delay line
    int writeSlot = 0;
    std::vector<float> irLRe, irLIm, irRRe, irRIm;         // partitions x bins
    std::vector<float> delayLRe, delayLIm, delayRRe, delayRIm; // partitions x bins
    std::vector<std::uint8_t> rowLive;                      // row holds a non-zero spectrum
    std::vector<float> workRe, workIm;                      // 2B
    std::vector<float> accLRe, accLIm, accRRe, accRIm;      // bins
    std::vector<float> outL, outR;                          // B wet samples
};

} // namespace fenwip::dsp
