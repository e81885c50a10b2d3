/*
 * Resolves each parameter-table row once to the tree's atomic value, then reads those pointers
 * with defaults and clamps. Reads are relaxed loads of independent values, so no ordering holds
 * between rows.
 */
#include "ParamCache.h"

#include <cmath>

ParamCache::ParamCache(juce::AudioProcessorValueTreeState& tree) : pointers(pointersOf(tree))
{
}

ParamCache::Pointers ParamCache::pointersOf(juce::AudioProcessorValueTreeState& tree)
{
    Pointers found {};
    for (size_t k = 0; k < found.size(); ++k)
        found[k] = tree.getRawParameterValue(juce::String(std::string(fenwip::kParamTable[k].id)));
    return found;
}

std::atomic<float>* ParamCache::raw(int row) const noexcept
{
    return row >= 0 && row < fenwip::kNumParams ? pointers[(size_t) row] : nullptr;
}

float ParamCache::value(int row) const noexcept
{
    if (row < 0 || row >= fenwip::kNumParams)
        return 0.0f;
    const auto fallback = (float) fenwip::kParamTable[(size_t) row].defaultValue;
    const auto* p = pointers[(size_t) row];
    if (p == nullptr)
        return fallback;
    const float v = p->load(std::memory_order_relaxed);
    return std::isfinite(v) ? v : fallback;
}

float ParamCache::clamped(int row) const noexcept
{
    if (row < 0 || row >= fenwip::kNumParams)
        return 0.0f;
    const auto& def = fenwip::kParamTable[(size_t) row];
    return juce::jlimit((float) def.min, (float) def.max, value(row));
}

bool ParamCache::isOn(int row) const noexcept
{
    return value(row) >= 0.5f;
}

int ParamCache::choiceIndex(int row, int numChoices) const noexcept
{
    if (raw(row) == nullptr || numChoices <= 0)
        return 0;
    // Uses the default rounding mode: 2.5 becomes 2 and 3.5 becomes 4.
    const double v = std::nearbyint((double) value(row)); // ties to even, as the framework rounds
    return (int) juce::jlimit(0.0, (double) (numChoices - 1), v);
}

std::int64_t ParamCache::integer(int row) const noexcept
{
    if (row < 0 || row >= fenwip::kNumParams)
        return 0;
    const auto& def = fenwip::kParamTable[(size_t) row];
    const double v = std::nearbyint((double) value(row));
    // The clamp is done in double precision, so engine.seed's top of 2147483647 survives the cast
    // to int64.
    return (std::int64_t) juce::jlimit(def.min, def.max, v);
}

int ParamCache::oversamplingFactor() const noexcept
{
    if (raw(fenwip::row::kEngineOversampling) == nullptr)
        return 0;
    const double index = std::nearbyint((double) value(fenwip::row::kEngineOversampling));
    // Indexes outside 0 to 4 fall back to 0, which means automatic, before the five-entry choice
    // table is read.
    if (index < 0.0 || index > 4.0)
        return 0;
    return fenwip::kOversamplingChoiceValues[(size_t) index];
}
