#pragma once

#include "control/GestureEngine.h"

#include <cmath>
#include <memory>
#include <vector>

// Runs gesture engines the way the perform chain does (one control period of
// 32 samples at 48 kHz per call) and records what they sing.
namespace performtest {

using fenwip::control::GestureEngine;
using fenwip::control::GestureFrame;

inline constexpr double kControlPeriodS = 32.0 / 48000.0;

// The engine is large (its motif store); keep it off the stack.
inline std::unique_ptr<GestureEngine> makeEngine()
{
    return std::make_unique<GestureEngine>();
}

// The first count syllables the engine starts after its noteOn, in order
// (the caller has already called noteOn). Gives up after maxCalls.
inline std::vector<GestureEngine::SylRec> syllablesSung(GestureEngine& engine, int count,
                                                        int maxCalls = 2000000)
{
    std::vector<GestureEngine::SylRec> sung;
    if (engine.state() == GestureEngine::kElement)
        sung.push_back(engine.currentSyllable());
    for (int call = 0; call < maxCalls && static_cast<int>(sung.size()) < count; ++call)
    {
        const bool wasGap = engine.state() == GestureEngine::kGap;
        engine.next(kControlPeriodS);
        if (wasGap && engine.state() == GestureEngine::kElement)
            sung.push_back(engine.currentSyllable());
        if (engine.state() == GestureEngine::kEnded)
            break;
    }
    return sung;
}

inline std::vector<int> archetypesOf(const GestureEngine::SylRec& syllable)
{
    std::vector<int> numbers;
    for (int e = 0; e < syllable.count; ++e)
        numbers.push_back(syllable.elements[static_cast<std::size_t>(e)].archetype);
    return numbers;
}

inline bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Everything a syllable sings: archetypes, values, durations, pitches, curves.
inline bool sameSyllable(const GestureEngine::SylRec& a, const GestureEngine::SylRec& b)
{
    if (a.count != b.count)
        return false;
    for (int e = 0; e < a.count; ++e)
    {
        const auto& x = a.elements[static_cast<std::size_t>(e)];
        const auto& y = b.elements[static_cast<std::size_t>(e)];
        if (x.archetype != y.archetype || x.paramCount != y.paramCount || x.values != y.values)
            return false;
        const auto& i = x.instance;
        const auto& j = y.instance;
        if (i.durationMs != j.durationMs || i.basePitchCents != j.basePitchCents)
            return false;
        if (i.curves.pitch != j.curves.pitch || i.curves.amp != j.curves.amp || i.curves.tone != j.curves.tone ||
            i.curves.side != j.curves.side)
            return false;
        for (std::size_t k = 0; k < i.extra.size(); ++k)
            if (!sameValue(i.extra[k], j.extra[k]))
                return false;
    }
    return true;
}

inline bool sameFrame(const GestureFrame& a, const GestureFrame& b)
{
    return sameValue(a.pitchCents, b.pitchCents) && sameValue(a.ampDb, b.ampDb) && sameValue(a.tone, b.tone) &&
           sameValue(a.side, b.side) && a.active == b.active && sameValue(a.extra[0], b.extra[0]) &&
           sameValue(a.extra[1], b.extra[1]) && sameValue(a.extra[2], b.extra[2]);
}

} // namespace performtest
