/*
 * Composes the syllables that GestureEngine sings and turns them into curves. A syllable draws its
 * element count and archetypes from weight tables, fills each element's parameters from the
 * archetype's spec with truncated-Gaussian spread, and generateCurves then asks generateArchetype
 * for each element's curves. A motif replay either keeps the stored elements as they are, redraws
 * around the stored values at a fifth of the variation when frozen, or draws fresh parameters for
 * the stored archetypes. lastArchetype and prevArchetype carry the last two archetypes across
 * syllables for the no-three-in-a-row rule. Each generated element takes the next elementSerial,
 * so the order of generation fixes the sound.
 */
#include "control/ArchetypeWeights.h"
#include "control/GestureEngine.h"
#include "control/MovementTable.h"
#include "control/NoteSeed.h"
#include "control/ScaleTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fenwip::control {

namespace {

// Standard deviation of the per-syllable pitch offset at range 1; truncGauss caps it at 2.5 of
// these, about 137 cents.
constexpr double kPitchSpreadCents = 55.0;

// Matches only the exact parameter name "dur".
bool isDuration(const char* name) noexcept
{
    return std::strcmp(name, "dur") == 0;
}

// The trill, buzz and chip shape their own loudness; every other element
// gets a 3 ms rise and an 8 ms fall, whatever its length.
void applyRamps(GestureInstance& element) noexcept
{
    // The 0.1 ms floor keeps the divisions finite. For a 100 ms element the rise covers 0.03 and
    // the fall 0.08 of the curve. A 10 ms element hits the caps, 0.28 and 0.38. The duration here
    // is from before generateCurves divides it by speed, so at speed 2 the rise plays in 1.5 ms.
    const double seconds = std::max(0.0001, element.durationMs / 1000.0);
    const double rise = std::min(0.003 / seconds, 0.28);
    const double fall = std::min(0.008 / seconds, 0.38);
    for (int i = 0; i < kCurvePoints; ++i)
    {
        // t runs from 0 to 1 over the grid points, and the fade overwrites the whole amp curve
        // that generateArchetype produced.
        const double t = static_cast<double>(i) / (kCurvePoints - 1);
        element.curves.amp[static_cast<std::size_t>(i)] = fadeDb(t, rise, fall);
    }
}

// These three keep the amp curves that generateArchetype gave them.
bool shapesOwnLoudness(std::int32_t archetype) noexcept
{
    return archetype == kTrillArchetype || archetype == kBuzzArchetype || archetype == kChipArchetype;
}

} // namespace

// Shifts the two-deep archetype history. Exact replays call it too, so the repeat rule sees what
// was actually sung.
void GestureEngine::noteArchetype(std::int32_t archetype) noexcept
{
    prevArchetype = lastArchetype;
    lastArchetype = archetype;
}

// Returns -1 when the weights have no positive finite total, so callers can fall back. Negative
// weights count as zero in this check.
int GestureEngine::drawIndex(const double* weights, int count) noexcept
{
    double total = 0.0;
    for (int i = 0; i < count; ++i)
        total += std::max(0.0, weights[i]);
    // The negated comparison also catches a NaN total.
    if (!(total > 0.0) || !std::isfinite(total))
        return -1;
    return weightedChoice(weights, count, uniform());
}

void GestureEngine::composeSyllable(SylRec& syllable, bool intro) noexcept
{
    syllable = SylRec{};
    if (intro)
    {
        // Index 0..2 gives 1..3 intro elements. A failed draw gives 0, which the next line raises
        // to 1.
        const int n = drawIndex(kIntroWeights.data(), 3) + 1;
        syllable.count = std::max(1, n);
        for (std::int32_t e = 0; e < syllable.count; ++e)
        {
            noteArchetype(kIntroArchetype);
            fillParams(kIntroArchetype, syllable.elements[static_cast<std::size_t>(e)], nullptr);
        }
        return;
    }
    const std::array<double, 4> countWeights = elementCountWeights(live.motion);
    syllable.count = std::max(1, drawIndex(countWeights.data(), 4) + 1);
    ensureGrammarMove();
    // One copy per syllable: an archetype zeroed by the repeat rule stays zeroed for the rest of
    // this syllable. Below a variation of 0.3 the rule is off.
    ArchetypeWeightTable weights = archetypeWeights(live.motion, live.tone);
    for (std::int32_t e = 0; e < syllable.count; ++e)
    {
        // No archetype three times in a row.
        if (live.variation >= 0.3 && lastArchetype >= 0 && lastArchetype == prevArchetype)
            weights[static_cast<std::size_t>(lastArchetype)] = 0.0;
        const int drawn = drawIndex(weights.data(), kArchetypeCount);
        // An all-zero weight table, for example after the repeat rule, falls back to the whistle.
        const std::int32_t archetype = drawn < 0 ? kWhistleArchetype : drawn;
        noteArchetype(archetype);
        fillParams(archetype, syllable.elements[static_cast<std::size_t>(e)], nullptr);
    }
}

void GestureEngine::replayMotifSyllable() noexcept
{
    // Nothing stored yet: a fresh, unstored syllable instead.
    if (motifCount <= 0)
    {
        composeSyllable(current, false);
        generateCurves(current);
        return;
    }
    current = motif[static_cast<std::size_t>(replayCursor)];
    // Cycles through the stored syllables in order.
    replayCursor = (replayCursor + 1) % motifCount;
    const bool frozen = live.freeze || motifLatched;
    // Exact replay needs no freeze and zero variation. It keeps the stored curves and their pitch
    // offset, and draws nothing.
    const bool exact = !frozen && live.variation <= 0.0;
    for (std::int32_t e = 0; e < std::clamp<std::int32_t>(current.count, 0, 4); ++e)
    {
        Element& element = current.elements[static_cast<std::size_t>(e)];
        noteArchetype(element.archetype);
        if (exact)
            continue;
        // A copy, because fillParams overwrites element.values while it reads the stored values.
        const std::array<double, kMaxArchetypeParams> stored = element.values;
        fillParams(element.archetype, element, frozen ? stored.data() : nullptr);
    }
    if (!exact)
        generateCurves(current);
}

void GestureEngine::fillParams(std::int32_t archetype, Element& element, const double* stored) noexcept
{
    const bool replaying = stored != nullptr;
    const ArchetypeSpec& def = kArchetypes[std::clamp<std::int32_t>(archetype, 0, kArchetypeCount - 1)];
    element.archetype = std::clamp<std::int32_t>(archetype, 0, kArchetypeCount - 1);
    element.paramCount = std::min(def.paramCount, kMaxArchetypeParams);
    // Frozen replays vary at a fifth of the live variation. Variation 0 leaves the values
    // untouched.
    const double spread = live.variation * (replaying ? 0.2 : 1.0);
    for (std::int32_t i = 0; i < element.paramCount; ++i)
    {
        const ParamSpec& p = def.params[i];
        double v = replaying ? stored[i] : p.defaultValue;
        // Fresh draws start the duration at 38% and the pitch excursion at 20% of the way from min
        // to default. For example, min 0 and default 100 give 38 and 20.
        if (!replaying && isDuration(p.name))
            v = p.min + 0.38 * (p.defaultValue - p.min);
        if (!replaying && isPitchExcursion(p.name))
            v = p.min + 0.2 * (p.defaultValue - p.min);
        if (spread > 0.0)
            v += (p.max - p.min) * spread * truncGauss() / 6.0;
        // Applied only to fresh draws; stored values were already scaled when first drawn.
        if (!replaying && isPitchExcursion(p.name))
            v *= live.range;
        // A non-finite value falls back to the default, and the result is always kept within the
        // parameter's range.
        element.values[static_cast<std::size_t>(i)] = std::clamp(std::isfinite(v) ? v : p.defaultValue, p.min, p.max);
    }
}

void GestureEngine::generateCurves(SylRec& syllable) noexcept
{
    // One offset for the whole syllable, so all its elements share one pitch.
    double offset = truncGauss() * kPitchSpreadCents * live.range;
    if (live.snapOn)
        offset = nearestScaleCents(basePitch + offset, live.scale, live.root) - basePitch;
    for (std::int32_t e = 0; e < std::clamp<std::int32_t>(syllable.count, 0, 4); ++e)
    {
        Element& element = syllable.elements[static_cast<std::size_t>(e)];
        const ArchetypeSpec& def = kArchetypes[std::clamp<std::int32_t>(element.archetype, 0, kArchetypeCount - 1)];
        FixedParamBag bag;
        for (std::int32_t i = 0; i < std::min(def.paramCount, element.paramCount); ++i)
            bag.add(def.params[i].name, element.values[static_cast<std::size_t>(i)]);
        // Each element seeds its generator from the note seed and a serial reset at noteOn.
        // Repeated generation therefore differs, yet the same note replays identically.
        element.instance = generateArchetype(def.name, bag, splitmixOutput(seed, 13u + std::uint64_t{elementSerial++}));
        element.instance.basePitchCents = basePitch + offset;
        if (!shapesOwnLoudness(element.archetype))
            applyRamps(element.instance);
        // Scaled by speed after the ramps, with an 8 ms floor.
        element.instance.durationMs = std::max(8.0, element.instance.durationMs / live.speed);
    }
}

} // namespace fenwip::control
