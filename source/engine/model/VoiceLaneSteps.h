#pragma once

// The per-sample steps of a BirdVoice with one voice per vector lane. Each
// keeps the scalar unit's operands and order (named in its comment), so a
// lane computes exactly what that unit computes for its voice. Only for
// code compiled with FENWIP_WIDE_VECTORS (the helpers inline into it).
#include "dsp/LaneVectors.h"
#include "model/LabialOscillator.h"
#include "model/QuadLanes.h"
#include "model/UpperVocalTract.h"

namespace fenwip::lanes
{
using dsp::lanes::V4d;
using dsp::lanes::V4f;
using dsp::lanes::V4l;
namespace L = dsp::lanes;

FENWIP_LANE_INLINE V4d laneValues(const double* v) noexcept
{
    return L::load(v);
}

// Lanes LabialOscillator::guard restarts: a non-finite state or |x| > 10.
FENWIP_LANE_INLINE unsigned runawayLanes(V4d x, V4d v) noexcept
{
    const V4l fine = L::finiteLanes(x) & L::finiteLanes(v)
                     & (L::absLanes(x) <= L::splat(model::LabialOscillator::kRunawayDisplacement));
    return L::anyLane(~fine) ? L::laneBits(~fine) : 0u;
}

// DcBlocker::process on a finite input.
FENWIP_LANE_INLINE V4d blockDc(V4d x, V4d& x1, V4d& y1, V4d r) noexcept
{
    V4d y = (x - x1) + r * y1;
    y = L::select(L::absLanes(y) < L::splat(1.0e-30), L::splat(0.0), y);
    x1 = x;
    y1 = y;
    return y;
}

// BirdVoice's fastTanh (its clamp order differs, its values do not).
FENWIP_LANE_INLINE V4d fastTanh(V4d x) noexcept
{
    const V4d x2 = x * x;
    const V4d num = x * (34459425.0 + x2 * (4729725.0 + x2 * (135135.0 + x2 * (990.0 + x2))));
    const V4d den = 34459425.0 + x2 * (16216200.0 + x2 * (945945.0 + x2 * (13860.0 + x2 * 45.0)));
    const V4d r = L::clampLanes(num / den, -1.0, 1.0);
    const V4d saturated = L::select(x > L::splat(0.0), L::splat(1.0), L::splat(-1.0));
    return L::select(L::absLanes(x) < L::splat(10.0), r, saturated);
}

// The four windpipes' lines during a chunk: each lane's slot to write next
// (a line is stored twice over, so reads never wrap).
struct Lines
{
    double* cursor[4];
    double* start[4];
    double* end[4];
    int length[4];
};

// Lagrange3Weights::read on every lane's line: the four taps of each lane
// are one contiguous load, turned into one vector per tap.
FENWIP_LANE_INLINE V4d readLines(const Lines& lines, const double (&w)[4][4], const int (&taps)[4]) noexcept
{
    V4d rows[4];
    for (int l = 0; l < 4; ++l)
        rows[l] = L::load(lines.cursor[l] + taps[l]);
    // rows[l] = {y(first + 3), y(first + 2), y(first + 1), y(first)} of lane l.
    using Index = long __attribute__((vector_size(32)));
    const V4d t0 = __builtin_shuffle(rows[0], rows[1], Index {0, 4, 2, 6});
    const V4d t1 = __builtin_shuffle(rows[0], rows[1], Index {1, 5, 3, 7});
    const V4d t2 = __builtin_shuffle(rows[2], rows[3], Index {0, 4, 2, 6});
    const V4d t3 = __builtin_shuffle(rows[2], rows[3], Index {1, 5, 3, 7});
    const V4d tap3 = __builtin_shuffle(t0, t2, Index {0, 1, 4, 5});
    const V4d tap1 = __builtin_shuffle(t0, t2, Index {2, 3, 6, 7});
    const V4d tap2 = __builtin_shuffle(t1, t3, Index {0, 1, 4, 5});
    const V4d tap0 = __builtin_shuffle(t1, t3, Index {2, 3, 6, 7});
    return L::load(w[0]) * tap0 + L::load(w[1]) * tap1 + L::load(w[2]) * tap2 + L::load(w[3]) * tap3;
}

// Trachea::step.
FENWIP_LANE_INLINE V4d windpipe(const QuadLanes& q, Lines& lines, V4d s, V4d& loss) noexcept
{
    s = L::select(L::finiteLanes(s), s, L::splat(0.0));
    const V4d a = readLines(lines, q.roundTripW, q.roundTripTaps);
    const V4d h = readLines(lines, q.oneWayW, q.oneWayTaps);
    const V4d c = laneValues(q.lossCoeff);
    const V4d reflection = laneValues(q.reflection);
    loss = (1.0 - c) * a + c * loss;
    const V4d value = s * laneValues(q.inputGain) - loss * reflection;
    for (int l = 0; l < 4; ++l)
    {
        double* slot = lines.cursor[l];
        slot[0] = value[l];
        slot[lines.length[l]] = value[l];
        lines.cursor[l] = slot + 1 == lines.end[l] ? lines.start[l] : slot + 1;
    }
    return (1.0 - reflection) * h;
}

// The tract's state during a chunk.
struct Tract
{
    V4d u1, p, u2, inPrev, du2;
};

// The radiation of UpperVocalTract::process from the new state.
FENWIP_LANE_INLINE V4d radiate(const QuadLanes& q, const Tract& s) noexcept
{
    const V4d zero = L::splat(0.0);
    const V4d radiation = laneValues(q.radiation);
    const V4d a = L::select(radiation > zero, L::select(radiation < L::splat(1.0), radiation, L::splat(1.0)), zero);
    return (1.0 - a) * model::UpperVocalTract::kFlowGain * s.u2 + a * model::UpperVocalTract::kDerivativeGain * s.du2;
}

// UpperVocalTract::process without its rebuild (which runs as per-voice
// work before the sample) and without its clearState() of a state that ran
// away: the radiated sample is then not finite, and the caller redoes the
// sample's end (finishRunaway below).
FENWIP_LANE_INLINE V4d throatAndBeak(const QuadLanes& q, V4d in, Tract& s) noexcept
{
    in = L::select(L::finiteLanes(in), in, L::splat(0.0));
    const model::UpperVocalTract::Lanes& t = q.tract;
    const V4d drive = s.inPrev + in;
    const V4d n1 = laneValues(t.H[0]) * s.u1 + laneValues(t.H[1]) * s.p + laneValues(t.H[2]) * s.u2
                   + laneValues(t.driveGain[0]) * drive;
    const V4d n2 = laneValues(t.H[3]) * s.u1 + laneValues(t.H[4]) * s.p + laneValues(t.H[5]) * s.u2
                   + laneValues(t.driveGain[1]) * drive;
    const V4d n3 = laneValues(t.H[6]) * s.u1 + laneValues(t.H[7]) * s.p + laneValues(t.H[8]) * s.u2
                   + laneValues(t.driveGain[2]) * drive;
    s.u1 = n1;
    s.p = n2;
    s.u2 = n3;
    s.inPrev = in;
    const V4d r1 = laneValues(t.R1);
    s.du2 = (s.p + r1 * s.u1 - (r1 + laneValues(t.R2)) * s.u2) / laneValues(t.M2);
    return radiate(q, s);
}

// The end of a sample whose output turned non-finite in some lane, as the
// voice runs it: the tract's clearState() where its state ran away (which
// always makes the radiated sample non-finite), the radiation again, and
// the output blocker from where it stood (x1, y1), which passes a
// non-finite sample untouched and keeps its state.
FENWIP_LANE_INLINE V4d finishRunaway(const QuadLanes& q, Tract& s, V4d& x1, V4d& y1) noexcept
{
    const V4d zero = L::splat(0.0);
    const V4l fine = L::finiteLanes(s.du2);
    s.u1 = L::select(fine, s.u1, zero);
    s.p = L::select(fine, s.p, zero);
    s.u2 = L::select(fine, s.u2, zero);
    s.inPrev = L::select(fine, s.inPrev, zero);
    s.du2 = L::select(fine, s.du2, zero);
    const V4d radiated = radiate(q, s);
    const V4l passes = L::finiteLanes(radiated);
    V4d nextX = x1, nextY = y1;
    const V4d blocked = blockDc(radiated, nextX, nextY, laneValues(q.outputR));
    x1 = L::select(passes, nextX, x1);
    y1 = L::select(passes, nextY, y1);
    return L::select(passes, blocked, radiated);
}
} // namespace fenwip::lanes
