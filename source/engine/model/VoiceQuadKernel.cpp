// The per-sample loop of VoiceQuad: BirdVoice::sourceSample and
// outputSample with one voice per vector lane (the steps are in
// VoiceLaneSteps.h), and the rare per-voice cases run on the voice itself.
#include "model/QuadLanes.h"
#include "model/VoiceLaneSteps.h"
#include "model/VoiceQuad.h"

#include <algorithm>


namespace fenwip
{
using namespace lanes;

// The running state of four voices during a chunk, and the cases that run
// on the voices. A member of VoiceQuad, so it reaches the voices' state.
struct VoiceQuad::Kernel
{
    // Per-lane copies of four voices' filter and oscillator states. load fills them, sourceHalf
    // and outputHalf advance them once per sample, and store writes them back.
    struct State
    {
        V4d envelope;
        V4d noiseL, noiseR; // tension noise filter states
        V4d xL, vL, xR, vR; // lips
        // The x1/y1 pairs of the left and right lip DC blockers.
        V4d dcLx, dcLy, dcRx, dcRy;
        V4d s1, s2; // breath band-pass
        V4d loss;   // windpipe loss filter
        Tract tract;
        V4d outX, outY; // output DC blocker
        // Bit mask with bit l set when lane l's right side is held rather than stepped.
        unsigned rightHeld;
    };

    // What the output half takes from the source half.
    struct Source
    {
        // w is the gate-weighted sum of the blocked lip signals, z the square root of the
        // non-negative envelope, and gates is gL + gR.
        V4d w, z, gates;
    };

    // An output sample of each lane as float (0 where not finite), and
    // where it was finite.
    struct OutputHalf
    {
        V4f sample;
        V4l finite;
    };

    // A sub-stepped or coupled lip step, taken on the voice.
    struct VoiceStep
    {
        // Lip state and both side outputs after the voice's own step. stepOnVoices fills it, and
        // takeVoiceSteps copies it into State.
        double xL, vL, xR, vR, dcLx, dcLy, dcRx, dcRy, left, right;
    };

    static void load(VoiceQuad& quad, State& s) noexcept;
    static void store(VoiceQuad& quad, const State& s, const Lines& lines, unsigned selected, int count) noexcept;
    // The rare cases are calls: their vectors go by reference (a vector
    // passed by value would travel differently in the two copies).
    [[gnu::noinline]] static void wakeRight(VoiceQuad& quad, State& s, unsigned lanes, const V4d& alphaR,
                                            const V4d& tensionR) noexcept;
    [[gnu::noinline]] static void guardLips(VoiceQuad& quad, bool right, V4d& x, V4d& v, unsigned lanes,
                                            const V4d& alpha, const V4d& tension) noexcept;
    [[gnu::noinline]] static void stepOnVoices(VoiceQuad& quad, const State& s, unsigned lanes, unsigned rightOn,
                                               const V4d (&controls)[5], VoiceStep (&out)[4]) noexcept;
    static void takeVoiceSteps(State& s, unsigned lanes, const VoiceStep (&steps)[4], V4d& left, V4d& right) noexcept;
    [[gnu::noinline]] static void runaway(const QuadLanes& q, State& s, V4d& y) noexcept
    {
        y = finishRunaway(q, s.tract, s.outX, s.outY);
    }
    FENWIP_LANE_INLINE static Source sourceHalf(VoiceQuad& quad, const QuadLanes& q, State& s, int i, float t,
                                                unsigned selected) noexcept;
    FENWIP_LANE_INLINE static OutputHalf outputHalf(const QuadLanes& q, State& s, Lines& lines, const Source& in,
                                                    int i) noexcept;
};

// Lane l is read from voice sourceOf[l], while store writes lane l back to voice l.
void VoiceQuad::Kernel::load(VoiceQuad& quad, State& s) noexcept
{
    const int(&from)[4] = quad.lanes->sourceOf;
    // The held mask is rebuilt from scratch, one bit per voice.
    s.rightHeld = 0;
    for (int l = 0; l < 4; ++l)
    {
        const BirdVoice& v = quad.voice(from[l]);
        s.envelope[l] = v.envelope;
        s.noiseL[l] = v.source.noiseLeft.state;
        s.noiseR[l] = v.source.noiseRight.state;
        s.xL[l] = v.source.left.x;
        s.vL[l] = v.source.left.v;
        s.xR[l] = v.source.right.x;
        s.vR[l] = v.source.right.v;
        s.dcLx[l] = v.source.dcLeft.x1;
        s.dcLy[l] = v.source.dcLeft.y1;
        s.dcRx[l] = v.source.dcRight.x1;
        s.dcRy[l] = v.source.dcRight.y1;
        s.s1[l] = v.aspiration.s1;
        s.s2[l] = v.aspiration.s2;
        s.loss[l] = v.trachea.lossState;
        s.tract.u1[l] = v.tract.u1;
        s.tract.p[l] = v.tract.p;
        s.tract.u2[l] = v.tract.u2;
        s.tract.inPrev[l] = v.tract.inPrev;
        s.tract.du2[l] = v.tract.du2;
        s.outX[l] = v.outputBlocker.x1;
        s.outY[l] = v.outputBlocker.y1;
        s.rightHeld |= v.rightHeld ? 1u << l : 0u;
    }
}

void VoiceQuad::Kernel::store(VoiceQuad& quad, const State& s, const Lines& lines, unsigned selected,
                              int count) noexcept
{
    QuadLanes& q = *quad.lanes;
    for (unsigned todo = selected; todo != 0; todo &= todo - 1)
    {
        const int l = __builtin_ctz(todo);
        BirdVoice& v = quad.voice(l);
        v.envelope = s.envelope[l];
        v.source.noiseLeft.state = s.noiseL[l];
        v.source.noiseRight.state = s.noiseR[l];
        v.source.left.x = s.xL[l];
        v.source.left.v = s.vL[l];
        v.source.right.x = s.xR[l];
        v.source.right.v = s.vR[l];
        v.source.dcLeft.x1 = s.dcLx[l];
        v.source.dcLeft.y1 = s.dcLy[l];
        v.source.dcRight.x1 = s.dcRx[l];
        v.source.dcRight.y1 = s.dcRy[l];
        v.rightHeld = (s.rightHeld & (1u << l)) != 0;
        v.aspiration.s1 = s.s1[l];
        v.aspiration.s2 = s.s2[l];
        v.trachea.lossState = s.loss[l];
        // The trachea write position is the lane cursor's offset from the start of its line.
        v.trachea.setWriteIndex((int) (lines.cursor[l] - lines.start[l]));
        v.tract.u1 = s.tract.u1[l];
        v.tract.p = s.tract.p[l];
        v.tract.u2 = s.tract.u2[l];
        v.tract.inPrev = s.tract.inPrev[l];
        v.tract.du2 = s.tract.du2[l];
        // Samples since the last rebuild grow by the chunk part after the lane's sync point,
        // capped at the interval. For example, since 3, sync 10 and count 32 give 25.
        v.tract.sinceRebuild =
            std::min(model::UpperVocalTract::kRebuildInterval, q.since[l] + (count - q.sync[l]));
        v.outputBlocker.x1 = s.outX[l];
        v.outputBlocker.y1 = s.outY[l];
        v.internalCount += (std::uint32_t) count;
    }
    model::UpperVocalTract* tracts[4];
    for (int l = 0; l < 4; ++l)
        tracts[l] = &quad.voice(l).tract;
    // All four tract pointers are passed, but only lanes that are both touched and selected are
    // written.
    q.tract.store(tracts, q.tractTouched & selected);
}

// A closed right side opening starts at the rest point of its controls
// (BirdVoice::stepBothSides).
void VoiceQuad::Kernel::wakeRight(VoiceQuad& quad, State& s, unsigned lanes, const V4d& alphaR,
                                  const V4d& tensionR) noexcept
{
    // The DC blocker is primed at the rest position, and both are copied into the lane state, so
    // this sample's vector step starts from the rest point.
    for (; lanes != 0; lanes &= lanes - 1)
    {
        const int l = __builtin_ctz(lanes);
        model::BilateralSource& lips = quad.voice(l).source;
        lips.right.restAt(alphaR[l], tensionR[l]);
        lips.dcRight.primeAt(lips.right.x);
        s.xR[l] = lips.right.x;
        s.vR[l] = lips.right.v;
        s.dcRx[l] = lips.dcRight.x1;
        s.dcRy[l] = lips.dcRight.y1;
    }
}

// LabialOscillator::guard on the lanes whose lips ran away.
void VoiceQuad::Kernel::guardLips(VoiceQuad& quad, bool right, V4d& x, V4d& v, unsigned lanes, const V4d& alpha,
                                  const V4d& tension) noexcept
{
    // The lane values go into the voice's oscillator, its guard runs, and the corrected values
    // come back into the vectors.
    for (; lanes != 0; lanes &= lanes - 1)
    {
        const int l = __builtin_ctz(lanes);
        model::LabialOscillator& lip = right ? quad.voice(l).source.right : quad.voice(l).source.left;
        lip.x = x[l];
        lip.v = v[l];
        lip.guard(alpha[l], tension[l]);
        x[l] = lip.x;
        v[l] = lip.v;
    }
}

// The lip step of sub-stepped or coupled lanes, run by the voice itself
// from the state before this sample. controls: alphaL, tensionL, alphaR,
// tensionR, k.
void VoiceQuad::Kernel::stepOnVoices(VoiceQuad& quad, const State& s, unsigned lanes, unsigned rightOn,
                                     const V4d (&controls)[5], VoiceStep (&out)[4]) noexcept
{
    // Each voice's lips are first set from the lane state, so the voice steps from the same
    // pre-sample state the vector path uses. The voice's own lip members are changed as a side
    // effect.
    for (; lanes != 0; lanes &= lanes - 1)
    {
        const int l = __builtin_ctz(lanes);
        BirdVoice& v = quad.voice(l);
        model::BilateralSource& lips = v.source;
        lips.left.x = s.xL[l];
        lips.left.v = s.vL[l];
        lips.right.x = s.xR[l];
        lips.right.v = s.vR[l];
        lips.dcLeft.x1 = s.dcLx[l];
        lips.dcLeft.y1 = s.dcLy[l];
        lips.dcRight.x1 = s.dcRx[l];
        lips.dcRight.y1 = s.dcRy[l];
        // The voice's step sees the same held state the lane had before this sample.
        v.rightHeld = (s.rightHeld & (1u << l)) != 0;
        VoiceStep& step = out[l];
        // With the right side off, only the left side steps and the right output is 0.
        if ((rightOn & (1u << l)) == 0)
        {
            step.left = v.stepLeftOnly(controls[0][l], controls[1][l]);
            step.right = 0.0;
        }
        else
        {
            const model::BilateralSource::Output sides =
                v.stepBothSides(controls[0][l], controls[1][l], controls[2][l], controls[3][l], controls[4][l]);
            step.left = sides.left;
            step.right = sides.right;
        }
        step.xL = lips.left.x;
        step.vL = lips.left.v;
        step.xR = lips.right.x;
        step.vR = lips.right.v;
        step.dcLx = lips.dcLeft.x1;
        step.dcLy = lips.dcLeft.y1;
        step.dcRx = lips.dcRight.x1;
        step.dcRy = lips.dcRight.y1;
    }
}

void VoiceQuad::Kernel::takeVoiceSteps(State& s, unsigned lanes, const VoiceStep (&steps)[4], V4d& left,
                                       V4d& right) noexcept
{
    // Overwrites these lanes with the voice results, replacing whatever the vector step computed
    // for them.
    for (; lanes != 0; lanes &= lanes - 1)
    {
        const int l = __builtin_ctz(lanes);
        const VoiceStep& step = steps[l];
        s.xL[l] = step.xL;
        s.vL[l] = step.vL;
        s.xR[l] = step.xR;
        s.vR[l] = step.vR;
        s.dcLx[l] = step.dcLx;
        s.dcLy[l] = step.dcLy;
        s.dcRx[l] = step.dcRx;
        s.dcRy[l] = step.dcRy;
        left[l] = step.left;
        right[l] = step.right;
    }
}

// BirdVoice::sourceSample: breath envelope, tension noise and the lips.
VoiceQuad::Kernel::Source VoiceQuad::Kernel::sourceHalf(VoiceQuad& quad, const QuadLanes& q, State& s, int i,
                                                        float t, unsigned selected) noexcept
{
    const V4f tt = L::splatF(t);
    // Linear ramp of frame parameter r across the chunk: from + delta * t.
    auto ramp = [&](int r) { return L::loadF(q.rampFrom[r]) + L::loadF(q.rampDelta[r]) * tt; };
    const V4d zero = L::splat(0.0);

    // Where the frames stay in range every clamp returns its input, so
    // the clamps are skipped.
    const bool clamp = q.clampFrames;
    const V4d pressure = L::toDouble(ramp(QuadLanes::kPressure));
    const V4d target = clamp ? L::clampLanes(pressure, 0.0, 1.0) : pressure;
    // One-pole smoothing that uses the attack coefficient while rising and the release coefficient
    // otherwise. For example, target 1, envelope 0 and coefficient 0.9 give 0.1.
    const V4d decay = L::select(target > s.envelope, laneValues(q.attackCoeff), laneValues(q.releaseCoeff));
    s.envelope = target + decay * (s.envelope - target);

    // Deviates are interleaved four per sample, one for each lane.
    const V4d devL = L::toDouble(L::loadF(q.deviates[0] + 4 * i));
    const V4d devR = L::toDouble(L::loadF(q.deviates[1] + 4 * i));
    const V4d cL = laneValues(q.noiseCoeffL);
    const V4d cR = laneValues(q.noiseCoeffR);
    // One-pole low-pass of the scaled deviate; a coefficient near 1 moves the state slowly.
    s.noiseL = cL * s.noiseL + (1.0 - cL) * (laneValues(q.noiseNormL) * devL);
    s.noiseR = cR * s.noiseR + (1.0 - cR) * (laneValues(q.noiseNormR) * devR);
    const V4f gateL = ramp(QuadLanes::kGateL), gateR = ramp(QuadLanes::kGateR), sigmaF = ramp(QuadLanes::kSigma);
    const V4d gL = L::toDouble(clamp ? L::clampLanesF(gateL, 0.0f, 1.0f) : gateL);
    const V4d gR = L::toDouble(clamp ? L::clampLanesF(gateR, 0.0f, 1.0f) : gateR);
    const V4d sigma = L::toDouble(clamp ? L::clampLanesF(sigmaF, 0.0f, 0.05f) : sigmaF);
    // Maps an envelope of 0..1 to -0.1..0.45. A fully closed gate (g = 0) then lowers alpha by 0.6
    // more.
    const V4d breath = 0.55 * s.envelope - 0.1;
    const V4d alphaL = breath + L::toDouble(ramp(QuadLanes::kOffsetL)) - 0.6 * (1.0 - gL);
    const V4d alphaR = breath + L::toDouble(ramp(QuadLanes::kOffsetR)) - 0.6 * (1.0 - gR);
    const V4d betaL = L::toDouble(ramp(QuadLanes::kBetaL));
    const V4d betaR = L::toDouble(ramp(QuadLanes::kBetaR));
    // The outer clamp runs even when frame clamping is skipped, because the noise term alone can
    // push tension past -0.5..1.5.
    const V4d tensionL = L::clampLanes((clamp ? L::clampLanes(betaL, -0.3, 1.2) : betaL) + sigma * s.noiseL, -0.5, 1.5);
    const V4d tensionR = L::clampLanes((clamp ? L::clampLanes(betaR, -0.3, 1.2) : betaR) + sigma * s.noiseR, -0.5, 1.5);
    const V4d k = laneValues(q.coupling);
    // The voice steps its right side unless the gate is closed and the
    // sides uncoupled; a held side keeps its state and gives 0.
    const V4l rightMask = q.rightClosed ? V4l {0, 0, 0, 0} : (gR != zero) | (k != zero);
    // The bits stay 0 when the right side is closed for the whole quad.
    const unsigned rightOn = !q.rightClosed && L::anyLane(rightMask) ? L::laneBits(rightMask) : 0u;
    const V4d gamma = laneValues(q.gamma);
    const V4d h = laneValues(q.lipStep);
    const V4d halfH = laneValues(q.lipHalfStep);
    const V4d sixthH = laneValues(q.lipSixthStep);
    // Special lanes are stepped by their voices; plain lanes take the vector path.
    const unsigned special = q.special & selected;
    const unsigned plain = selected & ~special;

    VoiceStep steps[4];
    // Runs before any vector update, so the voices step from the state before this sample.
    if (special != 0)
        stepOnVoices(quad, s, special, rightOn, {alphaL, tensionL, alphaR, tensionR, k}, steps);
    // Right sides that were held and turn on now, on plain lanes only, start from rest.
    if (const unsigned waking = rightOn & s.rightHeld & plain; waking != 0)
        wakeRight(quad, s, waking, alphaR, tensionR);

    // Every lane is stepped, special lanes included; their results are replaced at the
    // takeVoiceSteps call below.
    model::LabialOscillator::rungeKutta(s.xL, s.vL, alphaL, tensionL, gamma, h, halfH, sixthH);
    // Only plain lanes are guarded here; special lanes are guarded by their voices.
    if (const unsigned runaway = runawayLanes(s.xL, s.vL) & plain; runaway != 0)
        guardLips(quad, false, s.xL, s.vL, runaway, alphaL, tensionL);
    V4d left = blockDc(s.xL, s.dcLx, s.dcLy, laneValues(q.dcLeftR));
    V4d right = zero;
    // Skipped when no plain lane needs its right side, leaving right at 0.
    if ((rightOn & ~special) != 0)
    {
        // The pre-step values let lanes outside rightMask keep their old state and output 0.
        const V4d xR = s.xR, vR = s.vR, dcRx = s.dcRx, dcRy = s.dcRy;
        model::LabialOscillator::rungeKutta(s.xR, s.vR, alphaR, tensionR, gamma, h, halfH, sixthH);
        if (const unsigned runaway = runawayLanes(s.xR, s.vR) & rightOn & plain; runaway != 0)
            guardLips(quad, true, s.xR, s.vR, runaway, alphaR, tensionR);
        right = blockDc(s.xR, s.dcRx, s.dcRy, laneValues(q.dcRightR));
        s.xR = L::select(rightMask, s.xR, xR);
        s.vR = L::select(rightMask, s.vR, vR);
        s.dcRx = L::select(rightMask, s.dcRx, dcRx);
        s.dcRy = L::select(rightMask, s.dcRy, dcRy);
        right = L::select(rightMask, right, zero);
    }
    // Comes after the vector step so the voice results win for special lanes.
    if (special != 0)
        takeVoiceSteps(s, special, steps, left, right);
    // Every lane not stepped this sample is held. For example, rightOn 0b0101 gives 0b1010.
    s.rightHeld = ~rightOn & 0xFu;
    return {gL * left + gR * right, L::sqrtLanes(L::maxWith(0.0, s.envelope)), gL + gR};
}

// BirdVoice::outputSample: breath noise, windpipe, tract, output blocker.
// Writes the sample (0 where not finite) and clears `finite` where not.
VoiceQuad::Kernel::OutputHalf VoiceQuad::Kernel::outputHalf(const QuadLanes& q, State& s, Lines& lines,
                                                            const Source& in, int i) noexcept
{
    const V4d a = L::toDouble(L::loadF(q.deviates[2] + 4 * i));
    // A biquad in transposed direct form II: the output uses s1, then s1 and s2 are updated from
    // the input and that output.
    const V4d breathNoise = laneValues(q.b0) * a + s.s1;
    s.s1 = laneValues(q.b1) * a - laneValues(q.a1) * breathNoise + s.s2;
    s.s2 = laneValues(q.b2) * a - laneValues(q.a2) * breathNoise;
    // With the gates adding up to 1 the divisor is exactly 1.
    const V4d drive = q.unitGates ? 4.0 * in.w : 4.0 * in.w / L::maxWith(0.001, in.gates);
    // The factor 0.5 + 0.5 * tanh lies in 0..1 and scales the breath noise by how hard the source
    // drives.
    const V4d x = in.w * in.z + laneValues(q.aspiration) * in.z * (0.5 + 0.5 * fastTanh(drive)) * breathNoise;
    // The blocker state is saved before filtering so that a non-finite result can restart from it.
    const V4d outX = s.outX, outY = s.outY;
    const V4d radiated = throatAndBeak(q, windpipe(q, lines, x, s.loss), s.tract);
    V4d y = blockDc(radiated, s.outX, s.outY, laneValues(q.outputR));
    V4l yFinite = L::finiteLanes(y);
    if (L::anyLane(~yFinite))
    {
        s.outX = outX;
        s.outY = outY;
        // finishRunaway recomputes y from the tract and the restored blocker state. Any lane still
        // not finite outputs 0 below.
        runaway(q, s, y);
        yFinite = L::finiteLanes(y);
    }
    return {L::toFloat(L::select(yFinite, y, L::splat(0.0))), yFinite};
}

// The lanes with per-voice work at the start of internal sample i.
FENWIP_LANE_INLINE unsigned dueLanes(const QuadLanes& q, int i) noexcept
{
    // The periodic table repeats every eight samples; unsettled lanes are due at every sample.
    unsigned due = q.unsettled | q.periodicLanes[i & 7];
    // The per-lane scan is skipped until the earliest rebuild index is reached.
    if (i >= q.nextRebuild)
        for (int l = 0; l < 4; ++l)
            due |= q.rebuildAt[l] <= i ? 1u << l : 0u;
    return due;
}

FENWIP_LANE_INLINE float rampPosition(const QuadLanes& q, int i) noexcept
{
    // Position inside the ramp, fracStart + span * i / denominator, passed as t to the ramps.
    return q.fracStart + q.span * (float) i / q.denominator;
}

FENWIP_WIDE_VECTORS
unsigned VoiceQuad::runLanes(unsigned selected, int count) noexcept
{
    QuadLanes& q = *lanes;
    Kernel::State s;
    Kernel::load(*this, s);
    Lines lines;
    for (int l = 0; l < 4; ++l)
    {
        lines.start[l] = q.line[l];
        lines.length[l] = q.lineLength[l];
        lines.end[l] = q.line[l] + q.lineLength[l];
        // The cursor starts at the voice's stored write index inside its line.
        lines.cursor[l] = q.line[l] + q.lineWrite[l];
    }
    float* buffer = decimators.internalBuffer();
    // Starts with every lane finite and is ANDed each sample, so a lane stays set only if all of
    // its samples were finite.
    V4l finite = ~V4l {0, 0, 0, 0};
    // Collects lanes whose right side stepped at any sample of the chunk.
    unsigned bothSides = 0;
    if (q.splitHalves)
    {
        // Nothing the source half reads changes within the chunk (no
        // smoother moves, no periodic term is stale; the tract's work
        // belongs to the output half), so each half runs as its own loop:
        // shorter loops keep their values in registers and their
        // recurrences overlap better.
        double* halves = sourceHalves.data();
        // All source halves are computed first and stored as three vectors per sample, 12 doubles
        // apart.
        for (int i = 0; i < count; ++i)
        {
            const Kernel::Source in = Kernel::sourceHalf(*this, q, s, i, rampPosition(q, i), selected);
            bothSides |= ~s.rightHeld & 0xFu;
            L::store(halves + 12 * i, in.w);
            L::store(halves + 12 * i + 4, in.z);
            L::store(halves + 12 * i + 8, in.gates);
        }
        for (int i = 0; i < count; ++i)
        {
            // Per-voice events run in the output loop, before that sample's output half.
            if (const unsigned due = dueLanes(q, i); due != 0)
                sampleEvents(due, i, rampPosition(q, i));
            const Kernel::Source in {L::load(halves + 12 * i), L::load(halves + 12 * i + 4),
                                     L::load(halves + 12 * i + 8)};
            const Kernel::OutputHalf out = Kernel::outputHalf(q, s, lines, in, i);
            finite &= out.finite;
            // The internal buffer holds four floats per sample, one per lane.
            L::storeF(buffer + 4 * i, out.sample);
        }
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            const float t = rampPosition(q, i);
            // In the fused loop, events for sample i run before both halves of that sample.
            if (const unsigned due = dueLanes(q, i); due != 0)
                sampleEvents(due, i, t);
            const Kernel::Source in = Kernel::sourceHalf(*this, q, s, i, t, selected);
            bothSides |= ~s.rightHeld & 0xFu;
            const Kernel::OutputHalf out = Kernel::outputHalf(q, s, lines, in, i);
            finite &= out.finite;
            L::storeF(buffer + 4 * i, out.sample);
        }
    }
    // Written back once per chunk, including the advanced line cursors.
    Kernel::store(*this, s, lines, selected, count);
    bothSidesLanes |= bothSides & selected;
    // Bits of the selected lanes whose output stayed finite over the whole chunk.
    return L::laneBits(finite) & selected;
}
} // namespace fenwip
