/*
 * Runs one uniformly partitioned overlap-save convolution for two channels at once. prepare
 * transforms each B-tap slice of the response into a row of B + 1 bins per channel. complete,
 * called at every block boundary, transforms the newest 2B-sample window into the delay-line row
 * at writeSlot. accumulate then sums every live row times its matching response row, and playOut
 * turns the sum back into B wet samples. The rows form a ring: writeSlot holds the newest window,
 * and the row k slots older meets response partition k.
 */
#include "dsp/RoomLayer.h"

#include "dsp/WideVectors.h"

#include <algorithm>

namespace fenwip::dsp {

namespace {

// acc += delay * ir over one row of bins (complex, split arrays).
void multiplyAdd(float* __restrict accRe, float* __restrict accIm, const float* __restrict dRe,
                 const float* __restrict dIm, const float* __restrict hRe,
                 const float* __restrict hIm, int bins)
{
    // Complex product (dRe + j dIm)(hRe + j hIm), added into the accumulator.
    for (int b = 0; b < bins; ++b) {
        accRe[b] += dRe[b] * hRe[b] - dIm[b] * hIm[b];
        accIm[b] += dRe[b] * hIm[b] + dIm[b] * hRe[b];
    }
}

std::size_t at(int row, int bins)
{
    // Computed in size_t so a row offset cannot overflow int.
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(bins);
}

} // namespace

void RoomLayer::prepare(int blockSize, const std::vector<float>& left,
                        const std::vector<float>& right, int endTap)
{
    size = blockSize;
    // A real signal of 2B samples has B + 1 distinct bins, 0 to B; the rest mirror them.
    bins = blockSize + 1;
    // ceil((endTap - B) / B) rows for taps B up to endTap, e.g. B = 128 and endTap = 1024 give 7.
    // An endTap at or below B leaves the layer empty.
    partitions = endTap > size ? (endTap - size + size - 1) / size : 0;
    writeSlot = 0;
    fft.prepare(2 * size);

    const std::size_t rows = at(partitions, bins);
    for (auto* v : {&irLRe, &irLIm, &irRRe, &irRIm, &delayLRe, &delayLIm, &delayRRe, &delayRIm})
        v->assign(rows, 0.0f);
    rowLive.assign(static_cast<std::size_t>(partitions), 0);
    workRe.assign(static_cast<std::size_t>(2 * size), 0.0f);
    workIm.assign(workRe.size(), 0.0f);
    for (auto* v : {&accLRe, &accLIm, &accRRe, &accRIm})
        v->assign(static_cast<std::size_t>(bins), 0.0f);
    outL.assign(static_cast<std::size_t>(size), 0.0f);
    outR.assign(outL.size(), 0.0f);

    // Partition k holds taps (k + 1) B .. (k + 2) B - 1, zero-padded to 2B.
    for (int k = 0; k < partitions; ++k) {
        for (int c = 0; c < 2; ++c) {
            const std::vector<float>& ir = c == 0 ? left : right;
            // Zeroed for each slice, so the upper B samples are padding and a short last slice
            // keeps no stale taps.
            std::fill(workRe.begin(), workRe.end(), 0.0f);
            std::fill(workIm.begin(), workIm.end(), 0.0f);
            const int first = (k + 1) * size;
            const int last = std::min({first + size, endTap, static_cast<int>(ir.size())});
            for (int tap = first; tap < last; ++tap)
                workRe[static_cast<std::size_t>(tap - first)] = ir[static_cast<std::size_t>(tap)];
            // The imaginary input is zero, so bins above B are conjugates of the B + 1 kept here.
            fft.forward(workRe.data(), workIm.data());
            std::copy_n(workRe.begin(), bins, (c == 0 ? irLRe : irRRe).begin() + static_cast<long>(at(k, bins)));
            std::copy_n(workIm.begin(), bins, (c == 0 ? irLIm : irRIm).begin() + static_cast<long>(at(k, bins)));
        }
    }
}

void RoomLayer::clear()
{
    // Rows are marked dead, not zeroed, because accumulate never reads a dead row.
    std::fill(rowLive.begin(), rowLive.end(), 0);
    std::fill(outL.begin(), outL.end(), 0.0f);
    std::fill(outR.begin(), outR.end(), 0.0f);
    writeSlot = 0;
}

void RoomLayer::complete(const float* windowL, const float* windowR, bool windowLive)
{
    // An empty layer keeps the zero wet block that prepare or clear left.
    if (partitions == 0)
        return;
    // A silent window has an all-zero spectrum: its row is marked dead rather
    // than transformed, and dead rows are skipped in the sum.
    rowLive[static_cast<std::size_t>(writeSlot)] = windowLive ? 1 : 0;
    if (windowLive)
        storeWindowSpectrum(windowL, windowR);
    // With every row dead the sum is zero, so the inverse transform is skipped and the wet block
    // is zeroed directly.
    if (accumulate()) {
        playOut();
    } else {
        std::fill(outL.begin(), outL.end(), 0.0f);
        std::fill(outR.begin(), outR.end(), 0.0f);
    }
    // Advanced last, so during accumulate writeSlot is the row just written.
    writeSlot = writeSlot + 1 == partitions ? 0 : writeSlot + 1;
}

FENWIP_WIDE_VECTORS
void RoomLayer::storeWindowSpectrum(const float* windowL, const float* windowR)
{
    const int n = 2 * size;
    std::copy_n(windowL, n, workRe.begin());
    // Left goes in the real part and right in the imaginary part, so one forward transform serves
    // both.
    std::copy_n(windowR, n, workIm.begin());
    fft.forward(workRe.data(), workIm.data());

    // Both inputs are real: split Z = L + jR into L = (Z[b] + conj Z[-b]) / 2
    // and R = (Z[b] - conj Z[-b]) / 2j.
    const std::size_t row = at(writeSlot, bins);
    for (int b = 0; b < bins; ++b) {
        // Bin n - b; the mask maps b = 0 to 0 when n is a power of two, and b = B maps to itself.
        const std::size_t mirror = static_cast<std::size_t>((n - b) & (n - 1));
        const float zRe = workRe[static_cast<std::size_t>(b)], zIm = workIm[static_cast<std::size_t>(b)];
        const float mRe = workRe[mirror], mIm = workIm[mirror];
        delayLRe[row + static_cast<std::size_t>(b)] = 0.5f * (zRe + mRe);
        delayLIm[row + static_cast<std::size_t>(b)] = 0.5f * (zIm - mIm);
        delayRRe[row + static_cast<std::size_t>(b)] = 0.5f * (zIm + mIm);
        delayRIm[row + static_cast<std::size_t>(b)] = 0.5f * (mRe - zRe);
    }
}

FENWIP_WIDE_VECTORS
bool RoomLayer::accumulate()
{
    for (auto* v : {&accLRe, &accLIm, &accRRe, &accRIm})
        std::fill(v->begin(), v->end(), 0.0f);
    bool any = false;
    for (int k = 0; k < partitions; ++k) {
        // The window k blocks older than the newest sits k rows back in the ring.
        int row = writeSlot - k;
        if (row < 0)
            row += partitions;
        if (!rowLive[static_cast<std::size_t>(row)])
            continue;
        any = true;
        const std::size_t d = at(row, bins), h = at(k, bins);
        multiplyAdd(accLRe.data(), accLIm.data(), delayLRe.data() + d, delayLIm.data() + d,
                    irLRe.data() + h, irLIm.data() + h, bins);
        multiplyAdd(accRRe.data(), accRIm.data(), delayRRe.data() + d, delayRIm.data() + d,
                    irRRe.data() + h, irRIm.data() + h, bins);
    }
    return any;
}

FENWIP_WIDE_VECTORS
void RoomLayer::playOut()
{
    // One inverse transform for both channels: Y = L + jR, where each real
    // signal's upper bins mirror its lower ones as complex conjugates.
    const int n = 2 * size;
    for (int b = 0; b < bins; ++b) {
        const std::size_t i = static_cast<std::size_t>(b);
        workRe[i] = accLRe[i] - accRIm[i];
        workIm[i] = accLIm[i] + accRRe[i];
    }
    // Upper bins are rebuilt from the conjugate symmetry of each real channel.
    for (int b = bins; b < n; ++b) {
        const std::size_t c = static_cast<std::size_t>(n - b);
        workRe[static_cast<std::size_t>(b)] = accLRe[c] + accRIm[c];
        workIm[static_cast<std::size_t>(b)] = accRRe[c] - accLIm[c];
    }
    fft.inverse(workRe.data(), workIm.data());
    // Overlap-save: the first B outputs carry the circular wrap and are dropped; the last B form
    // the wet block.
    std::copy_n(workRe.begin() + size, size, outL.begin());
    std::copy_n(workIm.begin() + size, size, outR.begin());
}

} // namespace fenwip::dsp
