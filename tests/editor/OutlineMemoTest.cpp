// The memo of derived paths: what it hands out again, what it must not mix
// up, and that it cannot grow without end.
#include "OutlineMemo.h"

#include <gtest/gtest.h>

using namespace orvane::ui;

namespace
{
juce::Path line(float x1, float y1, float x2, float y2)
{
    juce::Path p;
    p.startNewSubPath(x1, y1);
    p.lineTo(x2, y2);
    return p;
}

// A made path that tells which call made it.
juce::Path marker(int serial)
{
    juce::Path p;
    p.addRectangle(static_cast<float>(serial), 0.0f, 1.0f, 1.0f);
    return p;
}
} // namespace

TEST(OutlineMemo, HandsBackWhatItMadeForTheSamePathAndRecipe)
{
    int made = 0;
    auto make = [&made] { return marker(++made); };
    const juce::Path source = line(1.0f, 2.0f, 30.5f, 7.25f);
    const OutlineRecipe recipe { 7, { 1.5f, 0.0f, 2.0f, 0.0f } };
    const juce::Path first = memoisedOutline(source, recipe, make);
    const juce::Path copyOfSource = source; // equal data, another object
    const juce::Path again = memoisedOutline(copyOfSource, recipe, make);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(first == again);
}

TEST(OutlineMemo, NeverMixesUpPathsOrRecipesThatDiffer)
{
    const juce::Path base = line(1.0f, 2.0f, 30.0f, 7.0f);
    const OutlineRecipe recipe { 3, { 1.0f, 1.0f, 1.0f, 1.0f } };
    // The same bounds (and so the same bucket) but other data: a reversed
    // line, and one with a point in the middle.
    juce::Path bent = line(1.0f, 2.0f, 15.0f, 2.0f);
    bent.lineTo(30.0f, 7.0f);
    const struct
    {
        const char* what;
        juce::Path source;
        OutlineRecipe recipe;
    } rows[] = {
        { "another kind", base, { 4, recipe.values } },
        { "another width", base, { 3, { 1.0001f, 1.0f, 1.0f, 1.0f } } },
        { "another pixel scale", base, { 3, { 1.0f, 1.0f, 1.5f, 1.0f } } },
        { "the line reversed", line(30.0f, 7.0f, 1.0f, 2.0f), recipe },
        { "a point more, same bounds", bent, recipe },
        { "moved by a hair", line(1.0f, 2.0f, 30.0f, 7.000001f), recipe },
    };
    int made = 0;
    memoisedOutline(base, recipe, [&made] { return marker(++made); });
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const int before = made;
        const juce::Path got = memoisedOutline(row.source, row.recipe, [&made] { return marker(++made); });
        EXPECT_EQ(made, before + 1);
        EXPECT_TRUE(got == marker(made));
    }
}

TEST(OutlineMemo, StaysBoundedWhenEveryPathIsNew)
{
    for (int i = 0; i < static_cast<int>(3 * kOutlineMemoLimit); ++i)
    {
        const auto x = static_cast<float>(i);
        memoisedOutline(line(x, 0.0f, x + 1.0f, 1.0f), { 1, {} }, [] { return juce::Path(); });
        ASSERT_LE(memoisedOutlineCount(), kOutlineMemoLimit + 1);
    }
    // What was used last is still there.
    int made = 0;
    const auto x = static_cast<float>(3 * kOutlineMemoLimit - 1);
    memoisedOutline(line(x, 0.0f, x + 1.0f, 1.0f), { 1, {} }, [&made] { return marker(++made); });
    EXPECT_EQ(made, 0);
}
