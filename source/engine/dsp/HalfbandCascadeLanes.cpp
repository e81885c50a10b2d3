/*
 * Runs the halfband stages of a HalfbandDecimatorCascade on four interleaved lanes at once.
 * prepare() copies each stage's centre and odd taps from the scalar design. run() passes the
 * internal buffer through the stages, using the two scratch buffers in turn, and then
 * de-interleaves the result into out. decimate() wraps run() in a save and restore, through
 * resting, of the history of every lane left out of the mask.
 */
#include "dsp/HalfbandCascadeLanes.h"

#include "dsp/LaneVectors.h"

#include <algorithm>


namespace fenwip::dsp
{
using lanes::V4d;

void HalfbandCascadeLanes::prepare(double hostRate, int maxBlock, int oversampling)
{
    design.prepare(hostRate, maxBlock, oversampling);
    stages.assign(static_cast<std::size_t>(design.stageCount()), Stage {});
    for (int s = 0; s < design.stageCount(); ++s)
    {
        const HalfbandDecimator& source = design.stage(s);
        Stage& stage = stages[static_cast<std::size_t>(s)];
        stage.centre = source.centre();
        stage.oddTaps = source.oddCoefficients();
        // Example: a stage with centre 18 holds (36 + 256) x 4 = 1168 doubles.
        stage.history.assign(static_cast<std::size_t>((2 * stage.centre + kPiece) * kLanes), 0.0);
    }
    // resting holds, for each lane, the 2 centre entries of every stage back to back in stage
    // order, the same walk keepLane makes.
    std::size_t history = 0;
    for (const Stage& stage : stages)
        history += static_cast<std::size_t>(2 * stage.centre);
    resting.assign(history * kLanes, 0.0);
    // The buffers are interleaved, so they are four times capacity(); each scratch buffer is as
    // large as the input, though a stage writes at most half its input.
    const std::size_t size = static_cast<std::size_t>(design.capacity() * kLanes);
    internal.assign(size, 0.0f);
    scratchA.assign(size, 0.0f);
    scratchB.assign(size, 0.0f);
}

void HalfbandCascadeLanes::reset() noexcept
{
    // Only the histories carry state between calls; internal, scratch and resting are written
    // before they are read.
    for (Stage& stage : stages)
        std::fill(stage.history.begin(), stage.history.end(), 0.0);
}

void HalfbandCascadeLanes::resetLane(int lane) noexcept
{
    if (lane < 0 || lane >= kLanes)
        return;
    for (Stage& stage : stages)
        for (std::size_t i = static_cast<std::size_t>(lane); i < stage.history.size(); i += kLanes)
            stage.history[i] = 0.0;
}

void HalfbandCascadeLanes::keepLane(int lane, bool restore) noexcept
{
    double* scratch = resting.data() + static_cast<std::size_t>(lane) * (resting.size() / kLanes);
    for (Stage& stage : stages)
    {
        // The first 2 centre entries are all the state a stage carries: runStage moves the newest
        // inputs there after each piece and refills the rest before reading it.
        const int entries = 2 * stage.centre;
        for (int i = 0; i < entries; ++i)
        {
            double& slot = stage.history[static_cast<std::size_t>(kLanes * i + lane)];
            if (restore)
                slot = scratch[i];
            else
                scratch[i] = slot;
        }
        scratch += entries;
    }
}

void HalfbandCascadeLanes::decimate(int count, float* const (&out)[kLanes], unsigned lanes) noexcept
{
    // All four lanes are still computed together; a masked-out lane's history is saved before the
    // run and put back after it, so its state is left as it was.
    for (int l = 0; l < kLanes; ++l)
        if ((lanes & (1u << l)) == 0)
            keepLane(l, false);
    run(count, out);
    for (int l = 0; l < kLanes; ++l)
        if ((lanes & (1u << l)) == 0)
            keepLane(l, true);
}

FENWIP_WIDE_VECTORS
void HalfbandCascadeLanes::run(int count, float* const (&out)[kLanes]) noexcept
{
    const int f = design.factor();
    // Example: factor 4 and count 1003 keep 1000; stage 0 then leaves 500 and stage 1 leaves 250
    // per lane.
    count = std::min(std::max(0, count), design.capacity());
    count -= count % f;
    const float* source = internal.data();
    const int last = static_cast<int>(stages.size()) - 1;
    for (int s = 0; s <= last; ++s)
    {
        float* target = s % 2 == 0 ? scratchA.data() : scratchB.data();
        runStage(stages[static_cast<std::size_t>(s)], source, count, target);
        count /= 2;
        source = target;
    }
    // With factor 1 there are no stages, so the internal samples are de-interleaved unchanged.
    for (int i = 0; i < count; ++i)
        for (int l = 0; l < kLanes; ++l)
            if (out[l] != nullptr)
                out[l][i] = source[kLanes * i + l];
}

// Every stage sees an even count from a decimate() call (count = factor x m),
// so each call starts on an input that produces no output, as a reset
// stage does: no phase is kept between calls.
FENWIP_WIDE_VECTORS
void HalfbandCascadeLanes::runStage(Stage& stage, const float* in, int count, float* out) noexcept
{
    const int c = stage.centre;
    const int kept = 2 * c;
    const int pairs = static_cast<int>(stage.oddTaps.size());
    const double* odd = stage.oddTaps.data();
    double* line = stage.history.data();
    while (count > 0)
    {
        // count is even here and kPiece is even, so each piece ends on an input that gives an
        // output, and the next piece starts on one that gives none.
        const int piece = count < kPiece ? count : kPiece;
        for (int i = 0; i < piece; ++i)
            lanes::store(line + kLanes * (kept + i), lanes::toDouble(lanes::loadF(in + kLanes * i)));
        // Outputs on the second input of each pair, centred c inputs back.
        // Two outputs at a time share each tap's load; each sums in the
        // same order as ever.
        int i = 1;
        for (; i + 2 < piece; i += 4)
        {
            // midA is the centre for input i, c inputs back from it; midB is the centre for input
            // i + 2, the next output. Taps read mid ± (2p + 1), all inside the kept inputs and
            // this piece.
            const double* midA = line + kLanes * (kept + i - c);
            const double* midB = midA + 2 * kLanes;
            V4d yA = 0.5 * lanes::load(midA);
            V4d yB = 0.5 * lanes::load(midB);
            for (int p = 0; p < pairs; ++p)
            {
                const int k = kLanes * (2 * p + 1);
                yA += odd[p] * (lanes::load(midA + k) + lanes::load(midA - k));
                yB += odd[p] * (lanes::load(midB + k) + lanes::load(midB - k));
            }
            lanes::storeF(out + kLanes * (i / 2), lanes::toFloat(yA));
            lanes::storeF(out + kLanes * (i / 2 + 1), lanes::toFloat(yB));
        }
        for (; i < piece; i += 2)
        {
            const double* mid = line + kLanes * (kept + i - c);
            V4d y = 0.5 * lanes::load(mid);
            for (int p = 0; p < pairs; ++p)
            {
                const int k = kLanes * (2 * p + 1);
                y += odd[p] * (lanes::load(mid + k) + lanes::load(mid - k));
            }
            lanes::storeF(out + kLanes * (i / 2), lanes::toFloat(y));
        }
        // The last 2 centre inputs of the piece move to the front, the state that the next piece,
        // the next call and keepLane use.
        std::copy(line + kLanes * piece, line + kLanes * (piece + kept), line);
        in += kLanes * piece;
        out += kLanes * (piece / 2);
        count -= piece;
    }
}
} // namespace fenwip::dsp
