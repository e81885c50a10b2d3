/*
 * Builds a fixed stereo noise response and runs it as a two-layer partitioned convolution, added
 * onto the dry signal in place. prepare derives the block size P from the response's silent
 * pre-delay. It sets up a short layer for taps P..8P-1 and a long layer for the rest, and sizes a
 * power-of-two input ring; process does nothing until it has run. process writes each input into
 * the ring and mixes the layers' current wet blocks at the smoothed level. At every P-sample
 * boundary it calls completeBlocks, which hands each due layer its window of history through
 * copyWindow, or skips all transforms once the input has stayed silent.
 */
#include "dsp/Room.h"

#include "dsp/Rng.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    // NaN fails both tests, so it falls back to 48000 as well.
    return std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
}

} // namespace

RoomImpulse Room::buildImpulse(double sampleRate)
{
    const double fs = usableRate(sampleRate);
    // At 48 kHz this gives 19200 taps.
    const long n = std::lround(kLengthSeconds * fs);
    // The noise keeps its colour in Hz at every rate, and the amplitude scales
    // with 1 / fs as a sampled continuous response must, so the room sounds
    // equally loud in every band at every rate (and as before at 44.1 kHz).
    const double smoothing = 1.0 - std::pow(1.0 - kReferenceSmoothing, kReferenceRate / fs);

    // A fixed start state makes the response identical on every call. Left takes the first n draws
    // and right the next n, which decorrelates them. At 88.2 kHz the smoothing above is 1 -
    // 0.65^0.5, about 0.194, against 0.35 at 44.1 kHz.
    Rng noise(0xb6568390u, 0x2540cfb3u, 0x943e5c39u, 0x402445bdu);
    std::vector<double> h[2];
    // Counted from zero for each channel; both channels count the same samples, so the right
    // channel's count stands.
    int gap = 0;
    double energy = 0.0;
    for (auto& channel : h) {
        channel.assign(static_cast<std::size_t>(std::max(n, 0L)), 0.0);
        double y = 0.0;
        gap = 0;
        for (long i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / fs;
            // Noise is drawn and filtered through the pre-delay too, so y is already running when
            // the first audible tap is written.
            const double u = noise.uniform();
            y += smoothing * ((2.0 * u - 1.0) - y);
            if (t < kPreDelaySeconds) {
                ++gap;
                continue;
            }
            // exp(-6.91 t / 0.22) falls to about 0.001 at t = 0.22 s, since ln 1000 is about 6.91.
            channel[static_cast<std::size_t>(i)] = std::exp(-6.91 * t / kDecaySeconds) * y;
            energy += channel[static_cast<std::size_t>(i)] * channel[static_cast<std::size_t>(i)];
        }
    }
    // RMS over both channels, including the zero pre-delay taps; an empty response gives 0.
    const double rms = n > 0 ? std::sqrt(energy / (2.0 * static_cast<double>(n))) : 0.0;
    // Scales the RMS to 0.00125 x 44100 / fs; the 0.000125 floor caps the gain at ten times that
    // ratio for a near-silent response.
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

    // The first P taps are never convolved: the block latency stands in for
    // them, which is exact only while they lie inside the silent pre-delay.
    int p = 16;
    // P is the largest power of two not above the gap, starting from 16. At 48 kHz the gap is 192,
    // so P doubles 16, 32, 64, 128 and stops since 256 > 192. A gap under 16 halves it instead,
    // down to 1 for no gap.
    while (2 * p <= impulse.gapSamples)
        p *= 2;
    while (p > impulse.gapSamples && p > 1)
        p /= 2;
    blockSize = p;
    // Blocks after the first, ceil(length / P) - 1: 19199 / 128 = 149 at 48 kHz.
    partitions = std::max(1, (length - 1) / p);

    const int longBlock = kLongBlockFactor * p;
    // With P = 128 the short layer gets (1024 - 128 + 127) / 128 = 7 partitions and the long layer
    // 19199 / 1024 = 18 blocks of 1024.
    layers[0].prepare(p, impulse.left, impulse.right, std::min(length, longBlock));
    layers[1].prepare(longBlock, impulse.left, impulse.right, length);
    // A response no longer than 8P leaves the long layer empty; process then reads zeros from
    // noWet in its place.
    layerCount = layers[1].partitionCount() > 0 ? 2 : 1;

    // 16P is a power of two as P is, so the ring is indexed with a mask and holds the long layer's
    // whole window.
    const std::size_t history = static_cast<std::size_t>(2 * longBlock);
    historyL.assign(history, 0.0f);
    historyR.assign(history, 0.0f);
    windowL.assign(history, 0.0f);
    windowR.assign(history, 0.0f);
    noWet.assign(static_cast<std::size_t>(longBlock), 0.0f);
    // One-pole coefficient with a 20 ms time constant for the wet level.
    levelCoeff = static_cast<float>(1.0 - std::exp(-1.0 / (0.02 * rate)));
    reset();
}

void Room::reset()
{
    std::fill(historyL.begin(), historyL.end(), 0.0f);
    std::fill(historyR.begin(), historyR.end(), 0.0f);
    for (RoomLayer& layer : layers)
        layer.clear();
    layersCleared = true;
    clock = 0;
    // Far in the past, yet clock minus a block size can be compared against it without overflow.
    lastSoundAt = std::numeric_limits<std::int64_t>::min() / 2;
    level = 0.0f;
    // Past the partition count, so tailAlive is false and no transform runs until sound arrives.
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
    // Switched off and faded out: the dry signal passes untouched and the room goes idle. The next
    // call while on resets first, so stale history never plays.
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
    const std::int64_t historyMask = static_cast<std::int64_t>(historyL.size()) - 1;
    const int longBlock = kLongBlockFactor * blockSize;
    int i = 0;
    while (i < n) {
        const int shortPos = static_cast<int>(clock & (blockSize - 1));
        const int longPos = static_cast<int>(clock & (longBlock - 1));
        // A run never crosses a P boundary, so completeBlocks fires exactly when clock reaches a
        // multiple of P. As 8P is a multiple of P, longPos + run stays inside the long wet block
        // too.
        const int run = std::min(n - i, blockSize - shortPos);
        const float* shortL = layers[0].wetLeft() + shortPos;
        const float* shortR = layers[0].wetRight() + shortPos;
        const float* longL = (layerCount > 1 ? layers[1].wetLeft() : noWet.data()) + longPos;
        const float* longR = (layerCount > 1 ? layers[1].wetRight() : noWet.data()) + longPos;
        for (int j = 0; j < run; ++j) {
            level += (target - level) * levelCoeff;
            const float dryL = outL[i + j];
            const float dryR = outR[i + j];
            // A non-finite sample would stay in the delay lines for good.
            const float cleanL = std::isfinite(dryL) ? dryL : 0.0f;
            const float cleanR = std::isfinite(dryR) ? dryR : 0.0f;
            const std::int64_t now = clock + j;
            historyL[static_cast<std::size_t>(now & historyMask)] = cleanL;
            historyR[static_cast<std::size_t>(now & historyMask)] = cleanR;
            // Only non-zero input refreshes lastSoundAt, which drives both the silence counter and
            // each layer's live test.
            lastSoundAt = (cleanL != 0.0f || cleanR != 0.0f) ? now : lastSoundAt;
            // The dry value reaches the output unchanged even when a cleaned zero went into
            // history.
            outL[i + j] = dryL + (shortL[j] + longL[j]) * level;
            outR[i + j] = dryR + (shortR[j] + longR[j]) * level;
        }
        i += run;
        clock += run;
        if ((clock & (blockSize - 1)) == 0)
            completeBlocks();
    }
}

void Room::completeBlocks()
{
    // Silent when no non-zero sample fell in the P samples just finished, clock - P .. clock - 1.
    const bool silent = lastSoundAt < clock - blockSize;
    silentBlocks = silent ? std::min(silentBlocks + 1, partitions + 1) : 0;
    if (silentBlocks > partitions) {
        // Every stored input is older than the response: nothing rings, and
        // nothing is transformed until sound comes back.
        if (!layersCleared) {
            for (RoomLayer& layer : layers)
                layer.clear();
            layersCleared = true;
        }
        return;
    }
    layersCleared = false;
    // The long layer is due only on every eighth P boundary, when clock is a multiple of its own
    // block size.
    for (int l = 0; l < layerCount; ++l) {
        RoomLayer& layer = layers[l];
        const int b = layer.blockSize();
        if ((clock & (b - 1)) != 0)
            continue;
        // A dead window is not copied; the layer marks its row dead without reading the stale
        // buffer.
        const bool live = lastSoundAt >= clock - 2 * b;
        if (live)
            copyWindow(2 * b, windowL.data(), windowR.data());
        layer.complete(windowL.data(), windowR.data(), live);
    }
}

void Room::copyWindow(int windowLength, float* left, float* right) const
{
    const std::size_t size = historyL.size();
    // When clock < windowLength the negative difference wraps as unsigned, and the mask still
    // gives the ring slot because size is a power of two. Example: size 2048, clock 1024, window
    // 2048 gives start 1024 and first 1024, so slots 1024..2047 then 0..1023 are copied.
    const std::size_t start = static_cast<std::size_t>(clock - windowLength) & (size - 1);
    const std::size_t first = std::min(size - start, static_cast<std::size_t>(windowLength));
    std::copy_n(historyL.begin() + static_cast<long>(start), first, left);
    std::copy_n(historyR.begin() + static_cast<long>(start), first, right);
    std::copy_n(historyL.begin(), static_cast<std::size_t>(windowLength) - first, left + first);
    std::copy_n(historyR.begin(), static_cast<std::size_t>(windowLength) - first, right + first);
}

} // namespace fenwip::dsp
