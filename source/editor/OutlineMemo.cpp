#include "OutlineMemo.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace orvane::ui
{
namespace
{
struct Entry
{
    juce::Path source;
    OutlineRecipe recipe;
    juce::Path result;
    std::uint64_t lastUse = 0;
};

std::uint64_t mix(std::uint64_t h, float v)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    h ^= std::uint64_t { bits } + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

// A hash of what is cheap to read: the source's bounds (the path keeps them)
// and the recipe. Equal paths always land in the same bucket; the full data
// is compared there.
std::uint64_t keyOf(const juce::Path& source, const OutlineRecipe& recipe)
{
    const auto b = source.getBounds();
    std::uint64_t h = static_cast<std::uint64_t>(static_cast<unsigned>(recipe.kind)) * std::uint64_t { 0x100000001b3 };
    for (const float v : { b.getX(), b.getY(), b.getWidth(), b.getHeight() })
        h = mix(h, v);
    for (const float v : recipe.values)
        h = mix(h, v);
    return h;
}

bool sameRecipe(const OutlineRecipe& a, const OutlineRecipe& b)
{
    return a.kind == b.kind && std::memcmp(a.values.data(), b.values.data(), sizeof a.values) == 0;
}

struct Memo
{
    std::unordered_multimap<std::uint64_t, Entry> entries;
    std::uint64_t uses = 0;

    // Drops the older half once the memo is full, so that a figure whose
    // paths change with every paint cannot make it grow without end.
    void trim()
    {
        if (entries.size() <= kOutlineMemoLimit)
            return;
        const std::uint64_t keepFrom = uses - kOutlineMemoLimit / 2;
        for (auto it = entries.begin(); it != entries.end();)
            it = it->second.lastUse < keepFrom ? entries.erase(it) : std::next(it);
    }
};

Memo& memo()
{
    static Memo m;
    return m;
}
} // namespace

const juce::Path& memoisedOutline(const juce::Path& source, const OutlineRecipe& recipe,
                                  const std::function<juce::Path()>& make)
{
    Memo& m = memo();
    const std::uint64_t key = keyOf(source, recipe);
    ++m.uses;
    auto [first, last] = m.entries.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (sameRecipe(it->second.recipe, recipe) && it->second.source == source)
        {
            it->second.lastUse = m.uses;
            return it->second.result;
        }
    m.trim();
    Entry entry { source, recipe, make(), m.uses };
    return m.entries.emplace(key, std::move(entry))->second.result;
}

size_t memoisedOutlineCount()
{
    return memo().entries.size();
}

} // namespace orvane::ui
