// UpperVocalTract::rebuild with one tract per vector lane: the same
// expressions in the same order, so every lane's circuit and matrices are
// the ones its own rebuild() computes, bit for bit.
#include "model/UpperVocalTract.h"

#include "dsp/LaneVectors.h"

#include <cstdint>
#include <cstring>


namespace fenwip::model
{
namespace
{
using dsp::lanes::V4d;
using dsp::lanes::V4l;
namespace L = dsp::lanes;

// The lane mask of four lane bits.
FENWIP_LANE_INLINE V4l laneMask(unsigned lanes) noexcept
{
    static constexpr std::int64_t kMasks[16][4] = {
        {0, 0, 0, 0},    {-1, 0, 0, 0},    {0, -1, 0, 0},    {-1, -1, 0, 0},    {0, 0, -1, 0},    {-1, 0, -1, 0},
        {0, -1, -1, 0},  {-1, -1, -1, 0},  {0, 0, 0, -1},    {-1, 0, 0, -1},    {0, -1, 0, -1},   {-1, -1, 0, -1},
        {0, 0, -1, -1},  {-1, 0, -1, -1},  {0, -1, -1, -1},  {-1, -1, -1, -1}};
    V4l m;
    std::memcpy(&m, kMasks[lanes & 0xFu], sizeof m);
    return m;
}

} // namespace

// The tract's values that Lanes holds one per lane (T and halfT are only
// read from the tract; store() leaves them).
const UpperVocalTract::Lanes::Field UpperVocalTract::Lanes::kFields[] = {
    {&UpperVocalTract::oecHz, &Lanes::oecHz},
    {&UpperVocalTract::oecDamping, &Lanes::oecDamping},
    {&UpperVocalTract::gape, &Lanes::gape},
    {&UpperVocalTract::beakDamping, &Lanes::beakDamping},
    {&UpperVocalTract::bodyScale, &Lanes::bodyScale},
    {&UpperVocalTract::M1, &Lanes::M1},
    {&UpperVocalTract::M2, &Lanes::M2},
    {&UpperVocalTract::Mp, &Lanes::Mp},
    {&UpperVocalTract::C, &Lanes::C},
    {&UpperVocalTract::R1, &Lanes::R1},
    {&UpperVocalTract::R2, &Lanes::R2},
    {&UpperVocalTract::invM1, &Lanes::invM1},
    {&UpperVocalTract::minusInvM1, &Lanes::minusInvM1},
    {&UpperVocalTract::invM2, &Lanes::invM2},
    {&UpperVocalTract::inertanceScale, &Lanes::inertanceScale},
    {&UpperVocalTract::inertanceGape, &Lanes::inertanceGape},
};

void UpperVocalTract::Lanes::load(const UpperVocalTract* const (&tracts)[kLanes]) noexcept
{
    for (int l = 0; l < kLanes; ++l)
    {
        const UpperVocalTract& t = *tracts[l];
        for (const Field& field : kFields)
            (this->*field.lanes)[l] = t.*field.tract;
        T[l] = t.T;
        halfT[l] = t.halfT;
        pending = t.rebuildPending ? pending | (1u << l) : pending & ~(1u << l);
        inertancesValid[l] = t.inertancesValid;
        for (int i = 0; i < 9; ++i)
        {
            F[i][l] = t.F[i];
            G[i][l] = t.G[i];
            H[i][l] = t.H[i];
        }
        for (int row = 0; row < 3; ++row)
            driveGain[row][l] = t.driveGain[row];
    }
}

void UpperVocalTract::Lanes::store(UpperVocalTract* const (&tracts)[kLanes], unsigned lanes) const noexcept
{
    for (unsigned todo = lanes & 0xFu; todo != 0; todo &= todo - 1)
    {
        const int l = __builtin_ctz(todo);
        UpperVocalTract& t = *tracts[l];
        for (const Field& field : kFields)
            t.*field.tract = (this->*field.lanes)[l];
        t.rebuildPending = (pending & (1u << l)) != 0;
        t.inertancesValid = inertancesValid[l];
        for (int i = 0; i < 9; ++i)
        {
            t.F[i] = F[i][l];
            t.G[i] = G[i][l];
            t.H[i] = H[i][l];
        }
        for (int row = 0; row < 3; ++row)
            t.driveGain[row] = driveGain[row][l];
    }
}

FENWIP_WIDE_VECTORS
unsigned UpperVocalTract::Lanes::setControls(const Values& oec, const Values& oecDampingValue,
                                             const Values& gapeValue, const Values& beakDampingValue,
                                             const Values& bodyScaleValue, unsigned lanes) noexcept
{
    const V4l chosen = laneMask(lanes);
    V4l moved = V4l {0, 0, 0, 0};
    // A non-finite value is ignored; a change of more than 1e-12 (any
    // change of the body scale) marks a rebuild.
    auto take = [&](Values& field, const Values& value, bool exact) {
        const V4d next = L::load(value);
        const V4d now = L::load(field);
        const V4l taken = chosen & L::finiteLanes(next);
        const V4l changed = exact ? (next != now) : (L::absLanes(next - now) > L::splat(1.0e-12));
        moved |= taken & changed;
        L::store(field, L::select(taken, next, now));
    };
    take(oecHz, oec, false);
    take(oecDamping, oecDampingValue, false);
    take(gape, gapeValue, false);
    take(beakDamping, beakDampingValue, false);
    take(bodyScale, bodyScaleValue, true);
    const unsigned bits = L::laneBits(moved);
    pending |= bits;
    return bits;
}

FENWIP_WIDE_VECTORS
void UpperVocalTract::Lanes::rebuild(unsigned lanes) noexcept
{
    lanes &= 0xFu;
    if (lanes == 0)
        return;
    pending &= ~lanes;
    const V4l chosen = laneMask(lanes);
    const V4d s = L::clampLanes(L::load(bodyScale), 0.25, 4.0);
    const V4d f = L::clampLanes(L::load(oecHz), 300.0, 10000.0);
    const V4d g = L::clampLanes(L::load(gape), 0.0, 1.0);
    // The inertances depend on body and gape only: a tract keeps them while
    // those hold, and recomputing gives the very values it keeps.
    const V4l same = (s == L::load(inertanceScale)) & (g == L::load(inertanceGape));
    bool cached = (L::laneBits(same) & lanes) == lanes;
    for (unsigned todo = lanes; todo != 0 && cached; todo &= todo - 1)
        cached = inertancesValid[__builtin_ctz(todo)];
    Inertances<V4d> i;
    if (cached)
    {
        i.m1 = L::load(M1), i.m2 = L::load(M2), i.mp = L::load(Mp);
        i.invM1 = L::load(invM1), i.minusInvM1 = L::load(minusInvM1), i.invM2 = L::load(invM2);
    }
    else
    {
        i = inertancesFor(s, g);
    }
    const V4d omega = 2.0 * kPi * f / s;
    const V4d c = 1.0 / (omega * omega * i.mp);
    const V4d z = L::sqrtLanes(i.mp / c);
    const V4d r1 = z * L::clampLanes(L::load(oecDamping), 0.01, 1.0);
    const V4d r2 = z * L::clampLanes(L::load(beakDamping), 0.01, 1.0);
    StepMatrices<V4d> step;
    stepMatrices(r1, r2, i.m1, i.m2, i.minusInvM1, i.invM2, c, L::load(T) * 0.5, L::load(halfT) * i.invM1, step);
    // A singular matrix keeps the previous inverse and folded step.
    const V4l solvable = chosen & L::finiteLanes(step.det) & (L::absLanes(step.det) > L::splat(1e-30));
    // Every lane's circuit terms, then the matrices where they are good; a
    // plain store where every lane takes the value.
    auto terms = [&](auto put) {
        put(M1, i.m1);
        put(M2, i.m2);
        put(Mp, i.mp);
        put(invM1, i.invM1);
        put(minusInvM1, i.minusInvM1);
        put(invM2, i.invM2);
        put(inertanceScale, s);
        put(inertanceGape, g);
        put(C, c);
        put(R1, r1);
        put(R2, r2);
        for (int e = 0; e < 9; ++e)
            put(F[e], step.F[e]);
    };
    auto matrices = [&](auto put) {
        for (int e = 0; e < 9; ++e)
        {
            put(G[e], step.G[e]);
            put(H[e], step.H[e]);
        }
        for (int row = 0; row < 3; ++row)
            put(driveGain[row], step.driveGain[row]);
    };
    auto everyLane = [](double (&to)[kLanes], const V4d& value) { L::store(to, value); };
    auto someLanes = [](const V4l& mask) {
        return [mask](double (&to)[kLanes], const V4d& value) { L::store(to, L::select(mask, value, L::load(to))); };
    };
    if (lanes == 0xFu)
        terms(everyLane);
    else
        terms(someLanes(chosen));
    if (L::laneBits(solvable) == 0xFu)
        matrices(everyLane);
    else
        matrices(someLanes(solvable));
    for (int l = 0; l < kLanes; ++l)
        inertancesValid[l] = inertancesValid[l] || (lanes & (1u << l)) != 0;
}
} // namespace fenwip::model
