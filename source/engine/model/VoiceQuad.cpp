/*
 * Renders up to four BirdVoices in one vector pass. render() picks the lanes that share the quad's
 * set-up and cuts the sub-block into chunks of at most maximumBlock output samples. For each
 * chunk, loadLanes() copies every lane's ramps, coefficients and tract into the shared QuadLanes,
 * drawDeviates() fills the noise, and runLanes() runs the internal samples into the laned
 * decimators. Inside a chunk, sampleEvents() hands smoother, periodic and rebuild work back to
 * each voice. After decimation each voice applies its own output gain and recovers when its chunk
 * went non-finite.
 */
#include "model/VoiceQuad.h"

#include "model/QuadLanes.h"

#include <algorithm>

namespace fenwip
{
namespace
{
constexpr int kStreams = 3; // left tension, right tension, breath

bool sameSpec(const ProcessSpec& a, const ProcessSpec& b) noexcept
{
    return a.sampleRate == b.sampleRate && a.maximumBlock == b.maximumBlock && a.oversampling == b.oversampling;
}

// Index of the lowest set bit, which is undefined for zero; loadLanes only calls it after render
// has found at least one selected lane.
int lowestLane(unsigned lanes) noexcept
{
    return __builtin_ctz(lanes);
}
} // namespace

// The QuadLanes block is allocated once here, so render never allocates it.
VoiceQuad::VoiceQuad() : lanes(std::make_unique<QuadLanes>()) {}

VoiceQuad::~VoiceQuad() = default;

void VoiceQuad::prepare(const ProcessSpec& processSpec)
{
    for (BirdVoice& v : voices)
        v.prepare(processSpec);
    // The spec is read back from voice 0 after its own prepare, so sameSpec later compares against
    // what a voice actually holds.
    quadSpec = voices[0].processSpec();
    decimators.prepare(quadSpec.sampleRate, quadSpec.maximumBlock, quadSpec.oversampling);
    const int capacity = decimators.capacity();
    gaussians.prepare(capacity);
    // Sized for the largest chunk: each of the three streams holds kLanes deviates per internal
    // sample.
    deviates.assign(static_cast<std::size_t>(kStreams * kLanes * capacity), 0.0f);
    sourceHalves.assign(static_cast<std::size_t>(3 * kLanes * capacity), 0.0);
    // Twice the line length because a windpipe line is stored twice over; lanes that do not render
    // write here.
    spareLine.assign(static_cast<std::size_t>(2 * voices[0].trachea.length()), 0.0);
    // Records each voice's reset count, so syncDecimator reacts only to resets made after prepare.
    for (int l = 0; l < kLanes; ++l)
        decimatorResetsSeen[static_cast<std::size_t>(l)] = voice(l).decimatorResets;
    prepared = true;
}

void VoiceQuad::syncDecimator(int lane) noexcept
{
    auto& seen = decimatorResetsSeen[static_cast<std::size_t>(lane)];
    // The decimator state lives in the quad, so a bumped voice counter is mirrored by clearing
    // that lane. Example: 2 seen, voice now at 3, so the lane is reset and 3 is recorded.
    if (seen != voice(lane).decimatorResets)
    {
        decimators.resetLane(lane);
        seen = voice(lane).decimatorResets;
    }
}

unsigned VoiceQuad::laneSelection(int n, float* const (&out)[kLanes], unsigned activeLanes) noexcept
{
    unsigned selected = 0;
    for (int l = 0; l < kLanes; ++l)
    {
        // Lanes not asked for, or with nowhere to write, are left untouched and do not advance.
        if ((activeLanes & (1u << l)) == 0 || out[l] == nullptr)
            continue;
        BirdVoice& v = voice(l);
        if (!v.ready)
        {
            std::fill(out[l], out[l] + n, 0.0f);
            continue;
        }
        // An unprepared quad, or a voice whose spec differs from quadSpec, falls back to the
        // voice's own scalar render.
        if (!prepared || !sameSpec(v.processSpec(), quadSpec))
        {
            v.render(n, out[l]);
            continue;
        }
        // A reset the voice made since the last chunk is applied to its decimator lane before it
        // joins the vector pass.
        syncDecimator(l);
        v.sanitiseControls();
        selected |= 1u << l;
    }
    return selected;
}

void VoiceQuad::render(int n, float* const (&out)[kLanes], unsigned activeLanes) noexcept
{
    // Cleared first, so a call that renders nothing reports no two-sided lanes.
    bothSidesLanes = 0;
    if (n <= 0)
        return;
    const unsigned selected = laneSelection(n, out, activeLanes);
    if (selected == 0)
        return;
    const int chunkLimit = quadSpec.maximumBlock;
    const int f = decimators.factor();
    // Chunks are counted in output samples, and each runs f times as many internal samples.
    // Example: n = 300 with maximumBlock = 128 gives chunks of 128, 128 and 44; the second spans
    // 128/300 to 256/300.
    for (int k = 0; k < n;)
    {
        const int m = std::min(chunkLimit, n - k);
        const float fracStart = (float) k / (float) n;
        const float fracEnd = (float) (k + m) / (float) n;
        const unsigned finite = renderChunk(selected, f * m, fracStart, fracEnd);
        float* chunkOut[kLanes];
        // Unselected lanes get null, so the decimators write only the lanes that rendered.
        for (int l = 0; l < kLanes; ++l)
            chunkOut[l] = (selected & (1u << l)) != 0 ? out[l] + k : nullptr;
        decimators.decimate(f * m, chunkOut, selected);
        for (int l = 0; l < kLanes; ++l)
        {
            if ((selected & (1u << l)) == 0)
                continue;
            BirdVoice& v = voice(l);
            const bool gainFinite = v.applyOutputGain(chunkOut[l], m, fracStart, fracEnd);
            // A lane is recovered when its gain step or any internal sample went non-finite.
            // Recovery may reset the voice's decimator, so the lane is synced right after.
            if (!gainFinite || (finite & (1u << l)) == 0)
            {
                v.recoverFromFault();
                syncDecimator(l);
            }
        }
        k += m;
    }
}

unsigned VoiceQuad::renderChunk(unsigned selected, int count, float fracStart, float fracEnd) noexcept
{
    // Keeps the internal count within what the deviate and decimator buffers were sized for in
    // prepare.
    count = std::min(count, decimators.capacity());
    loadLanes(selected, count, fracStart, fracEnd);
    drawDeviates(selected, count);
    return runLanes(selected, count);
}

void VoiceQuad::loadLanes(unsigned selected, int count, float fracStart, float fracEnd) noexcept
{
    QuadLanes& q = *lanes;
    q.lanes = selected;
    q.fracStart = fracStart;
    q.span = fracEnd - fracStart;
    // At least 1, so the ramp time in classifyFrames never divides by zero.
    q.denominator = (float) std::max(1, count);
    q.special = 0;
    q.unsettled = 0;
    std::fill(std::begin(q.periodicLanes), std::end(q.periodicLanes), 0u);
    q.nextRebuild = QuadLanes::kNever;
    q.splitHalves = true;
    // Unselected lanes take every value from the lowest selected lane, which keeps their
    // arithmetic on real numbers; their output reaches no buffer.
    const int mirror = lowestLane(selected);
    for (int l = 0; l < kLanes; ++l)
    {
        const unsigned bit = 1u << l;
        const bool renders = (selected & bit) != 0;
        const int from = renders ? l : mirror;
        q.sourceOf[l] = from;
        BirdVoice& v = voice(from);
        for (int r = 0; r < QuadLanes::kRamps; ++r)
        {
            const float from0 = v.frameFrom.*kControlFrameFields[r];
            q.rampFrom[r][l] = from0;
            q.rampDelta[r][l] = v.frameTo.*kControlFrameFields[r] - from0;
        }
        loadParameters(l, from);
        // Unselected lanes write the spare line, so the mirrored voice's trachea is not written
        // twice.
        q.line[l] = renders ? v.trachea.lineData() : spareLine.data();
        q.lineLength[l] = v.trachea.length();
        q.lineWrite[l] = v.trachea.writeIndex();
        q.countStart[l] = v.internalCount;
        q.since[l] = v.tract.sinceRebuild;
        q.sync[l] = 0;
        q.rebuildAt[l] = QuadLanes::kNever;
        // Unselected lanes point at the mirror's tract, so q.tract.load reads four valid tracts.
        q.tracts[l] = &v.tract;
        if (!renders)
            continue;
        if (!v.smoothersSettled)
            q.unsettled |= bit;
        // Split halves stay on only while every rendering lane is settled and has fresh periodic
        // terms.
        q.splitHalves = q.splitHalves && v.smoothersSettled && !v.periodicStale;
        // This is the slot (i & 7) at which the voice's internal count next reaches a multiple of
        // 8. Example: count 13 gives (8 - 5) % 8 = 3, and sample i = 3 is count 16. Count 16 gives
        // slot 0.
        q.periodicLanes[(8u - v.internalCount % 8u) % 8u] |= bit;
    }
    q.tract.load(q.tracts);
    q.tractTouched = 0;
    // Rebuilds already pending when the chunk starts are scheduled from sample 0.
    scheduleRebuilds(0);
    classifyFrames(count);
}

namespace
{
bool within(float v, double lo, double hi) noexcept
{
    return (double) v >= lo && (double) v <= hi;
}
} // namespace

void VoiceQuad::classifyFrames(int count) noexcept
{
    QuadLanes& q = *lanes;
    // A ramp from + delta t is monotonic in t, and t in the sample index,
    // in floating point as in exact arithmetic: its first and last samples
    // bound all the others.
    const float tFirst = q.fracStart;
    // With count = 1 the span term is zero and tLast equals tFirst.
    const float tLast = q.fracStart + q.span * (float) (count - 1) / q.denominator;
    bool inside = true;
    bool unit = true;
    // Coupling moves only with unsettled smoothers.
    bool closed = q.unsettled == 0;
    for (int l = 0; l < kLanes; ++l)
    {
        auto value = [&](int r, float t) { return q.rampFrom[r][l] + q.rampDelta[r][l] * t; };
        for (float t : {tFirst, tLast})
        {
            // One end point outside these ranges, in any lane, sets clampFrames for the whole
            // chunk.
            inside = inside && within(value(QuadLanes::kPressure, t), 0.0, 1.0)
                     && within(value(QuadLanes::kGateL, t), 0.0, 1.0) && within(value(QuadLanes::kGateR, t), 0.0, 1.0)
                     && within(value(QuadLanes::kSigma, t), 0.0, 0.05f) && within(value(QuadLanes::kBetaL, t), -0.3, 1.2)
                     && within(value(QuadLanes::kBetaR, t), -0.3, 1.2);
        }
        const float gateL = q.rampFrom[QuadLanes::kGateL][l];
        const float gateR = q.rampFrom[QuadLanes::kGateR][l];
        const bool held = q.rampDelta[QuadLanes::kGateL][l] == 0.0f && q.rampDelta[QuadLanes::kGateR][l] == 0.0f;
        // Unit gates need both gates held constant, with exactly one of them fully open, in every
        // lane.
        unit = unit && held && ((gateL == 1.0f && gateR == 0.0f) || (gateL == 0.0f && gateR == 1.0f));
        // Right is closed only if its gate is 0 and held and the sides are uncoupled in all four
        // lanes.
        closed = closed && gateR == 0.0f && q.rampDelta[QuadLanes::kGateR][l] == 0.0f && q.coupling[l] == 0.0;
    }
    q.clampFrames = !inside;
    q.unitGates = unit;
    q.rightClosed = closed;
}

void VoiceQuad::loadParameters(int l, int from) noexcept
{
    QuadLanes& q = *lanes;
    const BirdVoice& v = voice(from);
    q.attackCoeff[l] = v.attackCoeff;
    q.releaseCoeff[l] = v.releaseCoeff;
    q.noiseCoeffL[l] = v.source.noiseLeft.coeff;
    q.noiseNormL[l] = v.source.noiseLeft.norm;
    q.noiseCoeffR[l] = v.source.noiseRight.coeff;
    q.noiseNormR[l] = v.source.noiseRight.norm;
    // Negative coupling is stored as 0, so only a positive value can mark the lane special.
    q.coupling[l] = v.coupling > 0.0f ? (double) v.coupling : 0.0;
    q.gamma[l] = v.gammaEff;
    const double h = v.source.left.dt;
    q.lipStep[l] = h;
    q.lipHalfStep[l] = 0.5 * h;
    q.lipSixthStep[l] = h / 6.0;
    q.dcLeftR[l] = v.source.dcLeft.r;
    q.dcRightR[l] = v.source.dcRight.r;
    q.b0[l] = v.aspiration.b0;
    q.b1[l] = v.aspiration.b1;
    q.b2[l] = v.aspiration.b2;
    q.a1[l] = v.aspiration.a1;
    q.a2[l] = v.aspiration.a2;
    q.aspiration[l] = (double) v.aspirationLevel;
    const dsp::Lagrange3Weights& roundTrip = v.trachea.roundTripReader();
    const dsp::Lagrange3Weights& oneWay = v.trachea.oneWayReader();
    for (int w = 0; w < 4; ++w)
    {
        q.roundTripW[w][l] = roundTrip.w[w];
        q.oneWayW[w][l] = oneWay.w[w];
    }
    // Offset from the write cursor where readLines' four-sample load starts, holding y(first + 3)
    // down to y(first). Example: length 100 and first 10 give 87.
    q.roundTripTaps[l] = v.trachea.length() - roundTrip.first - 3;
    q.oneWayTaps[l] = v.trachea.length() - oneWay.first - 3;
    q.lossCoeff[l] = v.trachea.lossCoeff;
    q.reflection[l] = v.trachea.reflection;
    q.inputGain[l] = v.trachea.inputGain;
    q.radiation[l] = (double) v.radiation;
    q.tractOecDamping[l] = (double) v.oecDamping;
    q.tractBeakDamping[l] = (double) v.beakDamping;
    q.tractBodyScale[l] = v.bodyScale;
    q.outputR[l] = v.outputBlocker.r;
    const unsigned bit = 1u << l;
    // Sub-stepped or coupled lip steps run on the voice itself; only rendering lanes are marked.
    const bool special = (v.substeps > 1 || q.coupling[l] > 0.0) && (q.lanes & bit) != 0;
    q.special = special ? (q.special | bit) : (q.special & ~bit);
}

void VoiceQuad::drawDeviates(unsigned selected, int count) noexcept
{
    QuadLanes& q = *lanes;
    const int capacity = decimators.capacity();
    dsp::Rng* rngs[kStreams * kLanes];
    float* outs[kStreams * kLanes];
    for (int stream = 0; stream < kStreams; ++stream)
    {
        // One block of kLanes * capacity floats per stream, with lane l's deviates starting at
        // offset l and interleaved at a stride of kLanes.
        float* interleaved = deviates.data() + (std::size_t) (stream * kLanes * capacity);
        q.deviates[stream] = interleaved;
        for (int l = 0; l < kLanes; ++l)
        {
            BirdVoice& v = voice(l);
            dsp::Rng* own = stream == 0 ? &v.source.noiseLeft.rng
                                        : (stream == 1 ? &v.source.noiseRight.rng : &v.aspiration.rng);
            // A lane that does not render draws from a spare generator, so
            // its voice's noise does not advance.
            rngs[stream * kLanes + l] = (selected & (1u << l)) != 0 ? own : &spareRng;
            outs[stream * kLanes + l] = interleaved + l;
        }
    }
    // All twelve generators fill count deviates each in one call.
    gaussians.fill(rngs, outs, kStreams * kLanes, count, kLanes);
}

void VoiceQuad::scheduleRebuilds(int i) noexcept
{
    QuadLanes& q = *lanes;
    // A pending rebuild waits until 8 samples have passed since the last.
    q.nextRebuild = QuadLanes::kNever;
    for (int l = 0; l < kLanes; ++l)
    {
        const bool waits = (q.tract.pending & q.lanes & (1u << l)) != 0;
        // Example with an interval of 8: since = 3 at i = 10 puts the rebuild at 15. Lanes with
        // nothing pending, or not rendering, get kNever.
        q.rebuildAt[l] = waits ? i + (model::UpperVocalTract::kRebuildInterval - q.since[l]) : QuadLanes::kNever;
        q.nextRebuild = std::min(q.nextRebuild, q.rebuildAt[l]);
    }
}

void VoiceQuad::sampleEvents(unsigned due, int i, float t) noexcept
{
    QuadLanes& q = *lanes;
    // The periodic lanes are the due ones whose aligned slot matches this sample's i & 7.
    const unsigned periodic = due & q.periodicLanes[i & 7];
    unsigned derived = 0;
    for (unsigned work = due & (q.unsettled | periodic); work != 0; work &= work - 1)
    {
        const int l = __builtin_ctz(work);
        const unsigned bit = 1u << l;
        BirdVoice& v = voice(l);
        if (!v.smoothersSettled)
        {
            v.tickSmoothers();
            derived |= bit;
            if (v.smoothersSettled)
                q.unsettled &= ~bit;
        }
        if ((periodic & bit) != 0 && v.periodicStale)
        {
            v.derivePeriodic();
            // Terms derived while smoothers still move stay stale, so the next periodic sample
            // derives them again.
            v.periodicStale = !v.smoothersSettled;
            derived |= bit;
        }
    }
    // Each lane whose voice changed reloads its terms from that same voice.
    for (unsigned work = derived; work != 0; work &= work - 1)
        loadParameters(__builtin_ctz(work), __builtin_ctz(work));
    if (periodic != 0)
    {
        // The voice hands its tract the frame's cavity and gape on its
        // periodic samples.
        double oecHz[kLanes], gape[kLanes];
        for (int l = 0; l < kLanes; ++l)
        {
            oecHz[l] = q.rampFrom[QuadLanes::kOecHz][l] + q.rampDelta[QuadLanes::kOecHz][l] * t;
            gape[l] = q.rampFrom[QuadLanes::kGape][l] + q.rampDelta[QuadLanes::kGape][l] * t;
        }
        // setControls marks a pending rebuild only for the lanes whose values actually moved.
        q.tract.setControls(oecHz, q.tractOecDamping, gape, q.tractBeakDamping, q.tractBodyScale, periodic);
        q.tractTouched |= periodic;
    }
    unsigned rebuilt = 0;
    for (unsigned work = due; work != 0; work &= work - 1)
    {
        const int l = __builtin_ctz(work);
        // Adds the samples since this lane was last synced, capped at the interval. Example: since
        // 5, synced at 2, now i = 6 gives min(8, 9) = 8.
        q.since[l] = std::min(model::UpperVocalTract::kRebuildInterval, q.since[l] + (i - q.sync[l]));
        q.sync[l] = i;
        if ((q.tract.pending & (1u << l)) != 0 && q.since[l] >= model::UpperVocalTract::kRebuildInterval)
        {
            q.since[l] = 0;
            rebuilt |= 1u << l;
        }
    }
    // One vector call rebuilds every due lane whose wait is over; an empty set returns at once.
    q.tract.rebuild(rebuilt);
    q.tractTouched |= rebuilt;
    // Usually every change is rebuilt at once and nothing waits.
    if ((q.tract.pending & q.lanes) != 0 || q.nextRebuild != QuadLanes::kNever)
        scheduleRebuilds(i);
}

} // namespace fenwip
