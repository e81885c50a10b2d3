#include "dsp/Room.h"

#include "dsp/Rng.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace fenwip::dsp {

namespace {

constexpr double kLengthSeconds = 0.4;
constexpr double kPreDelaySeconds = 0.004;
constexpr double kDecaySeconds = 0.22; // to -60 dB
constexpr double kReferenceRate = 44100.0;
// Noise smoothing per sample at the reference rate; other rates use the
// coefficient that keeps the same corner in Hz.
constexpr double kReferenceSmoothing = 0.35;

double usableRate(double sampleRate)
{
    return std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
}

bool allZero(const std::vector<float>& block)
{
    for (float v : block)
        if (v != 0.0f)
            return false;
    return true;
}

// acc += delay * ir over one row of bins (complex, split arrays).
void multiplyAdd(float* __restrict accRe, float* __restrict accIm, const float* __restrict dRe,
                 const float* __restrict dIm, const float* __restrict hRe,
                 const float* __restrict hIm, int bins)
{
    for (int b = 0; b < bins; ++b) {
        accRe[b] += dRe[b] * hRe[b] - dIm[b] * hIm[b];
        accIm[b] += dRe[b] * hIm[b] + dIm[b] * hRe[b];
    }
}

} // namespace

RoomImpulse Room::buildImpulse(double sampleRate)
{
    const double fs = usableRate(sampleRate);
    const long n = std::lround(kLengthSeconds * fs);
    // The noise keeps its colour in Hz at every rate, and the amplitude scales
    // with 1 / fs as a sampled continuous response must, so the room sounds
    // equally loud in every band at every rate (and as before at 44.1 kHz).
    const double smoothing = 1.0 - std::pow(1.0 - kReferenceSmoothing, kReferenceRate / fs);

    Rng noise(0xb6568390u, 0x2540cfb3u, 0x943e5c39u, 0x402445bdu);
    std::vector<double> h[2];
    int gap = 0;
    double energy = 0.0;
    for (auto& channel : h) {
        channel.assign(static_cast<std::size_t>(std::max(n, 0L)), 0.0);
        double y = 0.0;
        gap = 0;
        for (long i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / fs;
            const double u = noise.uniform();
            y += smoothing * ((2.0 * u - 1.0) - y);
            if (t < kPreDelaySeconds) {
                ++gap;
                continue;
            }
            channel[static_cast<std::size_t>(i)] = std::exp(-6.91 * t / kDecaySeconds) * y;
            energy += channel[static_cast<std::size_t>(i)] * channel[static_cast<std::size_t>(i)];
        }
    }
    const double rms = n > 0 ? std::sqrt(energy / (2.0 * static_cast<double>(n))) : 0.0;
    const double gain = (kReferenceRate / fs) * 0.00125 / std::max(rms, 0.000125);

    RoomImpulse out;
    out.gapSamples = gap;
    for (int c = 0; c < 2; ++c) {
        auto& dest = c == 0 ? out.left : out.right;
        dest.resize(h[c].size());
        for (std::size_t i = 0; i < h[c].size(); ++i)
            dest[i] = static_cast<float>(h[c][i] * gain);
    }
    return out;
}

void Room::prepare(double sampleRate)
{
    rate = usableRate(sampleRate);
    const RoomImpulse impulse = buildImpulse(rate);
    const int length = static_cast<int>(impulse.left.size());

    // The first partition is never convolved: the block latency stands in for
    // it, which is exact only while it lies inside the silent pre-delay.
    int p = 16;
    while (2 * p <= impulse.gapSamples)
        p *= 2;
    while (p > impulse.gapSamples && p > 1)
        p /= 2;
    blockSize = p;
    bins = p + 1;
    partitions = std::max(1, (length - 1) / p);
    if (partitions < 2)
        partitions = 1;

    fft.prepare(2 * p);
    workRe.assign(static_cast<std::size_t>(2 * p), 0.0f);
    workIm.assign(static_cast<std::size_t>(2 * p), 0.0f);
    accRe.assign(static_cast<std::size_t>(bins), 0.0f);
    accIm.assign(static_cast<std::size_t>(bins), 0.0f);
    prepareChannel(channels[0], impulse.left);
    prepareChannel(channels[1], impulse.right);
    levelCoeff = static_cast<float>(1.0 - std::exp(-1.0 / (0.02 * rate)));
    reset();
}

void Room::prepareChannel(Channel& c, const std::vector<float>& impulse)
{
    const std::size_t p = static_cast<std::size_t>(blockSize);
    const std::size_t rows = static_cast<std::size_t>(partitions) * static_cast<std::size_t>(bins);
    c.irRe.assign(rows, 0.0f);
    c.irIm.assign(rows, 0.0f);
    c.delayRe.assign(rows, 0.0f);
    c.delayIm.assign(rows, 0.0f);
    c.rowLive.assign(static_cast<std::size_t>(partitions), 0);
    c.inBlock.assign(p, 0.0f);
    c.prevBlock.assign(p, 0.0f);
    c.outBlock.assign(p, 0.0f);

    for (std::size_t k = 0; k < static_cast<std::size_t>(partitions); ++k) {
        std::fill(workRe.begin(), workRe.end(), 0.0f);
        std::fill(workIm.begin(), workIm.end(), 0.0f);
        const std::size_t first = (k + 1) * p;
        for (std::size_t j = 0; j < p && first + j < impulse.size(); ++j)
            workRe[j] = impulse[first + j];
        fft.forward(workRe.data(), workIm.data());
        std::copy_n(workRe.begin(), bins, c.irRe.begin() + static_cast<long>(k * bins));
        std::copy_n(workIm.begin(), bins, c.irIm.begin() + static_cast<long>(k * bins));
    }
}

void Room::reset()
{
    for (Channel& c : channels) {
        std::fill(c.delayRe.begin(), c.delayRe.end(), 0.0f);
        std::fill(c.delayIm.begin(), c.delayIm.end(), 0.0f);
        std::fill(c.rowLive.begin(), c.rowLive.end(), 0);
        std::fill(c.inBlock.begin(), c.inBlock.end(), 0.0f);
        std::fill(c.prevBlock.begin(), c.prevBlock.end(), 0.0f);
        std::fill(c.outBlock.begin(), c.outBlock.end(), 0.0f);
    }
    blockPos = 0;
    writeSlot = 0;
    level = 0.0f;
    silentBlocks = partitions + 1;
    idle = false;
}

bool Room::tailAlive() const
{
    return blockSize > 0 && silentBlocks <= partitions && !idle;
}

void Room::process(float* outL, float* outR, int n, bool on)
{
    if (blockSize == 0)
        return;
    if (!on && level < 1e-6f) {
        level = 0.0f;
        idle = true;
        return;
    }
    if (idle)
        reset();
    if (n < 1)
        return;

    const float target = on ? kWetLevel : 0.0f;
    Channel& left = channels[0];
    Channel& right = channels[1];
    int i = 0;
    while (i < n) {
        const int run = std::min(n - i, blockSize - blockPos);
        float* inL = left.inBlock.data() + blockPos;
        float* inR = right.inBlock.data() + blockPos;
        const float* wetL = left.outBlock.data() + blockPos;
        const float* wetR = right.outBlock.data() + blockPos;
        for (int j = 0; j < run; ++j) {
            level += (target - level) * levelCoeff;
            const float dryL = outL[i + j];
            const float dryR = outR[i + j];
            // A non-finite sample would stay in the delay line for good.
            inL[j] = std::isfinite(dryL) ? dryL : 0.0f;
            inR[j] = std::isfinite(dryR) ? dryR : 0.0f;
            outL[i + j] = dryL + wetL[j] * level;
            outR[i + j] = dryR + wetR[j] * level;
        }
        i += run;
        blockPos += run;
        if (blockPos == blockSize) {
            blockPos = 0;
            completeBlock();
        }
    }
}

void Room::completeBlock()
{
    const bool silentL = allZero(channels[0].inBlock);
    const bool silentR = allZero(channels[1].inBlock);
    silentBlocks = silentL && silentR ? std::min(silentBlocks + 1, partitions + 1) : 0;
    if (silentBlocks > partitions) {
        for (Channel& c : channels) {
            std::fill(c.outBlock.begin(), c.outBlock.end(), 0.0f);
            std::fill(c.prevBlock.begin(), c.prevBlock.end(), 0.0f);
        }
        return;
    }
    convolve(channels[0]);
    convolve(channels[1]);
    writeSlot = writeSlot + 1 == partitions ? 0 : writeSlot + 1;
}

void Room::convolve(Channel& c)
{
    storeInputSpectrum(c);
    accumulate(c);

    const int p = blockSize;
    const int size = 2 * p;
    std::copy_n(accRe.begin(), bins, workRe.begin());
    std::copy_n(accIm.begin(), bins, workIm.begin());
    // The input is real, so the upper half of the spectrum mirrors the lower.
    for (int b = p + 1; b < size; ++b) {
        workRe[static_cast<std::size_t>(b)] = accRe[static_cast<std::size_t>(size - b)];
        workIm[static_cast<std::size_t>(b)] = -accIm[static_cast<std::size_t>(size - b)];
    }
    fft.inverse(workRe.data(), workIm.data());
    std::copy_n(workRe.begin() + p, p, c.outBlock.begin());
    std::swap(c.prevBlock, c.inBlock);
}

void Room::storeInputSpectrum(Channel& c)
{
    // A block whose two halves are silent has an all-zero spectrum: mark the
    // row dead instead of transforming zeros, and skip it in the sum.
    const std::size_t slot = static_cast<std::size_t>(writeSlot);
    const bool live = !(allZero(c.inBlock) && allZero(c.prevBlock));
    c.rowLive[slot] = live ? 1 : 0;
    if (!live)
        return;
    const int p = blockSize;
    std::copy(c.prevBlock.begin(), c.prevBlock.end(), workRe.begin());
    std::copy(c.inBlock.begin(), c.inBlock.end(), workRe.begin() + p);
    std::fill(workIm.begin(), workIm.end(), 0.0f);
    fft.forward(workRe.data(), workIm.data());
    const long row = static_cast<long>(slot) * bins;
    std::copy_n(workRe.begin(), bins, c.delayRe.begin() + row);
    std::copy_n(workIm.begin(), bins, c.delayIm.begin() + row);
}

void Room::accumulate(const Channel& c)
{
    std::fill(accRe.begin(), accRe.end(), 0.0f);
    std::fill(accIm.begin(), accIm.end(), 0.0f);
    for (int k = 0; k < partitions; ++k) {
        int row = writeSlot - k;
        if (row < 0)
            row += partitions;
        if (!c.rowLive[static_cast<std::size_t>(row)])
            continue;
        const std::size_t delayAt = static_cast<std::size_t>(row) * static_cast<std::size_t>(bins);
        const std::size_t irAt = static_cast<std::size_t>(k) * static_cast<std::size_t>(bins);
        multiplyAdd(accRe.data(), accIm.data(), c.delayRe.data() + delayAt,
                    c.delayIm.data() + delayAt, c.irRe.data() + irAt, c.irIm.data() + irAt, bins);
    }
}

} // namespace fenwip::dsp
