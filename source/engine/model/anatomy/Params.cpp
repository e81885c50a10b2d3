/*
 * Gives index access to the eleven anatomy fields, sanitises a Params by replacing non-finite
 * values with defaults and clamping the rest to kParamRanges, and tests the second-voice
 * threshold.
 */
#include "model/anatomy/Params.h"

#include <algorithm>
#include <cmath>

namespace fenwip::model::anatomy {

double& field(Params& p, int index)
{
    // The order of this table must match kParamRanges; the index is not range-checked, so callers
    // must keep it within 0..kParamCount-1.
    double* const fields[kParamCount] = {&p.size,   &p.trachea_mm, &p.pouch, &p.beak_mm,
                                         &p.gape,   &p.lips,       &p.tuning, &p.twin_st,
                                         &p.buzz,   &p.tremor,     &p.breath};
    return *fields[index];
}

double field(const Params& p, int index)
{
    // The const overload reuses the mutable table and only reads through the reference.
    return field(const_cast<Params&>(p), index);
}

Params sanitised(const Params& p)
{
    Params out = p;
    for (int i = 0; i < kParamCount; ++i) {
        double& v = field(out, i);
        const ParamRange& r = kParamRanges[i];
        // NaN or infinity becomes the default before clamping; for example a size of 3.0 becomes
        // 2.0 and a NaN size becomes 1.0.
        v = std::isfinite(v) ? std::clamp(v, r.min, r.max) : r.defaultValue;
    }
    return out;
}

bool secondVoiceOn(double twinSt)
{
    // The test is strict, so an interval of exactly 0.05 semitones leaves the second voice off.
    return std::abs(twinSt) > 0.05;
}

} // namespace fenwip::model::anatomy
