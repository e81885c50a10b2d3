// Lettering: embedded faces, layout cache, anchors and colours.
#include "OrvaneFonts.h"
#include "Typography.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

using namespace orvane::ui;

namespace
{
// The eleven roles that the per-role tests loop over.
const Type kAllTypes[] = { Type::Title, Type::Subtitle, Type::Heading, Type::Caption, Type::CaptionMark, Type::Label,
                           Type::Note,  Type::Small,    Type::Scale,   Type::Button,  Type::Roman };

// One embedded font file: a name for the trace, its bytes and their count, as FreeType loads it
// from memory.
struct Embedded
{
    const char* name;
    const char* data;
    int size;
};

// The five embedded faces whose character coverage is checked.
const Embedded kFaces[] = {
    { "OldStandard-Regular", OrvaneFonts::OldStandardRegular_ttf, OrvaneFonts::OldStandardRegular_ttfSize },
    { "LinLibertine_R", OrvaneFonts::LinLibertine_R_otf, OrvaneFonts::LinLibertine_R_otfSize },
    { "LinLibertine_RI", OrvaneFonts::LinLibertine_RI_otf, OrvaneFonts::LinLibertine_RI_otfSize },
    { "LinLibertine_RZ", OrvaneFonts::LinLibertine_RZ_otf, OrvaneFonts::LinLibertine_RZ_otfSize },
    { "LinLibertine_DR", OrvaneFonts::LinLibertine_DR_otf, OrvaneFonts::LinLibertine_DR_otfSize },
};

// Scoped cache for tests that exercise the painting path.
struct CacheScope
{
    // Declared before scope, so the cache is built first and destroyed last, after the scope has
    // let go of it.
    TextCache cache;
    ScopedTextCache scope { cache };
};

// Bounding box of the pixels whose alpha is above 40, leaving out the faint antialiased fringe. It
// returns a default, empty rectangle when nothing is inked.
juce::Rectangle<int> inkExtent(const juce::Image& image)
{
    juce::Rectangle<int> box;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 40)
            {
                const juce::Rectangle<int> px(x, y, 1, 1);
                // The first inked pixel seeds the box, so the default rectangle at the origin
                // never joins the union.
                box = any ? box.getUnion(px) : px;
                any = true;
            }
    return box;
}

// Draws one line in black on a transparent 400 by 60 image, with its baseline at y = 40.
juce::Image drawn(const juce::String& s, float x, Type type, Anchor anchor)
{
    juce::Image image(juce::Image::ARGB, 400, 60, true);
    juce::Graphics g(image);
    text(g, s, x, 40.0f, type, anchor, juce::Colours::black);
    return image;
}
} // namespace

TEST(Typography, EveryCharacterThePlateUsesHasAGlyphInEveryFace)
{
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    // ASCII letters, figures and punctuation, and the few others the plate sets.
    std::vector<juce::juce_wchar> wanted;
    // Printable ASCII from 0x21 up to 0x7e; the space is left out.
    for (juce::juce_wchar c = 0x21; c < 0x7f; ++c)
        wanted.push_back(c);
    for (juce::juce_wchar c : { 0xe6, 0xc6, 0xb7, 0xd7, 0xb3, 0x2212, 0x2026, 0x2019, 0x201c, 0x201d })
        wanted.push_back(c);
    for (const Embedded& face : kFaces)
    {
        SCOPED_TRACE(face.name);
        FT_Face ft = nullptr;
        // Face index 0 of the in-memory file. A nonzero result means FreeType could not read the
        // embedded bytes.
        ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(face.data), face.size, 0, &ft), 0);
        for (const juce::juce_wchar c : wanted)
            EXPECT_NE(FT_Get_Char_Index(ft, static_cast<FT_ULong>(c)), 0u) << "U+" << std::hex << c;
        // Each face is released before the library that owns it.
        FT_Done_Face(ft);
    }
    FT_Done_FreeType(library);
}

TEST(Typography, RolesUseTheirEmbeddedFaceHeightAndTracking)
{
    for (const Type type : kAllTypes)
    {
        SCOPED_TRACE(static_cast<int>(type));
        const TypeSpec style = typeSpec(type);
        const juce::Font font = typeFont(type);
        // The font must use the very typeface object shared for its face, not a separate copy.
        EXPECT_EQ(font.getTypefacePtr().get(), plateTypeface(style.face).get());
        EXPECT_FLOAT_EQ(font.getHeight(), style.height);
        // Tracking is stored in pixels but applied as a kerning factor relative to the height.
        EXPECT_FLOAT_EQ(font.getExtraKerningFactor(), style.tracking / style.height);
    }
    // These two absolute factors pin the spec values themselves, which the ratio check above
    // cannot catch.
    EXPECT_FLOAT_EQ(typeFont(Type::Heading).getExtraKerningFactor(), 0.24f);
    EXPECT_FLOAT_EQ(typeFont(Type::Title).getExtraKerningFactor(), 0.52f);
    EXPECT_TRUE(plateTypeface(Face::Didot)->getName().containsIgnoreCase("Old Standard"));
    EXPECT_TRUE(plateTypeface(Face::BaskervilleItalic)->getStyle().containsIgnoreCase("Italic"));
}

TEST(Typography, EmptyStringDrawsNothingAndIsNotCached)
{
    CacheScope scope;
    juce::Image image(juce::Image::ARGB, 50, 50, true);
    juce::Graphics g(image);
    // An empty string returns a width of zero and must leave the cache untouched.
    EXPECT_EQ(text(g, {}, 10.0f, 30.0f, Type::Note, Anchor::Left), 0.0f);
    EXPECT_TRUE(scope.cache.empty());
}

TEST(Typography, SameStringInTwoRolesGivesTwoEntries)
{
    CacheScope scope;
    juce::Image image(juce::Image::ARGB, 200, 50, true);
    juce::Graphics g(image);
    const float small = text(g, "Bone", 10.0f, 30.0f, Type::Small, Anchor::Left);
    const float label = text(g, "Bone", 10.0f, 30.0f, Type::Label, Anchor::Left);
    text(g, "Bone", 10.0f, 30.0f, Type::Small, Anchor::Left);
    // The key holds the role as well as the string, so two roles give two entries; the repeat
    // Small call is a hit.
    EXPECT_EQ(scope.cache.size(), 2u);
    EXPECT_NE(small, label);
}

TEST(Typography, MissAboveTheLimitClearsTheCache)
{
    CacheScope scope;
    LaidOut scratch;
    // The loop fills the cache one past kTextCacheLimit, showing that reaching the limit alone
    // clears nothing.
    for (size_t i = 0; i <= kTextCacheLimit; ++i) // 2001 entries
        layout(juce::String(static_cast<int>(i)), Type::Scale, scratch);
    ASSERT_EQ(scope.cache.size(), kTextCacheLimit + 1);
    layout("0", Type::Scale, scratch); // a hit changes nothing
    EXPECT_EQ(scope.cache.size(), kTextCacheLimit + 1);
    // A miss while the cache is over its limit empties it before the new entry goes in. The
    // reference then points into the cache, not at scratch.
    const LaidOut& fresh = layout("new", Type::Scale, scratch);
    EXPECT_EQ(scope.cache.size(), 1u);
    EXPECT_EQ(&fresh, &scope.cache.begin()->second);
}

TEST(Typography, OutsidePaintingLayoutIsUncachedButWorks)
{
    // No ScopedTextCache is alive here, so layout has nowhere to cache.
    ASSERT_EQ(gTextCache, nullptr);
    LaidOut scratch;
    const LaidOut& laid = layout("Fig. 3.", Type::CaptionMark, scratch);
    // Without a cache, layout fills the caller's scratch and returns it.
    EXPECT_EQ(&laid, &scratch);
    EXPECT_GT(laid.width, 10.0f);
}

TEST(Typography, CapitalRolesAreSetInCapitals)
{
    for (const Type type : { Type::Heading, Type::Label, Type::Button })
    {
        SCOPED_TRACE(static_cast<int>(type));
        // Equal widths and an upper-case second glyph show that these roles turn the text to
        // capitals before layout.
        LaidOut mixed = layoutNow("Plate I. and the sound", type);
        const LaidOut upper = layoutNow("PLATE I. AND THE SOUND", type);
        EXPECT_FLOAT_EQ(mixed.width, upper.width);
        ASSERT_GT(mixed.glyphs.getNumGlyphs(), 1);
        EXPECT_EQ(mixed.glyphs.getGlyph(1).getCharacter(), 'L');
    }
    LaidOut plain = layoutNow("Plate", Type::Small);
    // Small keeps the case it was given.
    EXPECT_EQ(plain.glyphs.getGlyph(1).getCharacter(), 'l');
}

TEST(Typography, AnchorsPlaceTheLine)
{
    const juce::String s = "Section through the head";
    const float width = layoutNow(s, Type::Caption).width;
    const auto left = inkExtent(drawn(s, 50.0f, Type::Caption, Anchor::Left));
    const auto right = inkExtent(drawn(s, 350.0f, Type::Caption, Anchor::Right));
    const auto centre = inkExtent(drawn(s, 200.0f, Type::Caption, Anchor::Centre));
    // Side bearings keep the ink a few pixels from the anchor point, hence the 3-pixel tolerance.
    EXPECT_NEAR(left.getX(), 50, 3);
    EXPECT_NEAR(right.getRight(), 350, 3);
    // A right-anchored line starts at x minus its laid-out width.
    EXPECT_NEAR(right.getX(), 350.0f - width, 3.0f);
    EXPECT_NEAR(centre.getCentreX(), 200, 3);
    // The baseline is y: descender-free capitals end on it.
    const auto caps = inkExtent(drawn("HIT", 50.0f, Type::Title, Anchor::Left));
    // y is the baseline, so the bottom row of ink on capitals without descenders lies within a
    // pixel of 40.
    EXPECT_NEAR(caps.getBottom(), 40, 1);
}

TEST(Typography, PassedColourOverridesTheRoleIncludingAlpha)
{
    juce::Image image(juce::Image::ARGB, 200, 60, true);
    {
        juce::Graphics g(image);
        // The inner scope ends the Graphics before the image's pixels are read back.
        text(g, "MMMM", 10.0f, 50.0f, Type::Title, Anchor::Left, juce::Colour(0x80ff0000));
    }
    int maxAlpha = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            maxAlpha = std::max(maxAlpha, static_cast<int>(c.getAlpha()));
            if (c.getAlpha() > 0)
            {
                // Green is zero in any inked pixel, so no role colour shows through, even where
                // the ink is antialiased.
                ASSERT_EQ(c.getGreen(), 0);
            }
        }
    // The passed alpha caps the ink, so the densest pixel is about 0x80 rather than opaque.
    EXPECT_NEAR(maxAlpha, 0x80, 1);
    // The role defaults are pinned to fixed values.
    EXPECT_EQ(defaultColour(Type::Small), juce::Colour(0xff5d4b38));
    EXPECT_EQ(defaultColour(Type::Label), juce::Colour(0xff2b2117));
}

TEST(Typography, ScopedCachePointerIsClearedWhenPaintingThrows)
{
    TextCache cache;
    try
    {
        const ScopedTextCache scope(cache);
        EXPECT_EQ(gTextCache, &cache);
        // The throw unwinds through the ScopedTextCache destructor, which must reset gTextCache.
        throw std::runtime_error("painting failed");
    }
    catch (const std::runtime_error&)
    {
    }
    // A pointer still set here would leave later layouts writing into a destroyed cache.
    EXPECT_EQ(gTextCache, nullptr);
}

TEST(Typography, FittedTextIsSqueezedIntoItsPlace)
{
    const juce::String s = "Air: the way of the breath";
    const float natural = layoutNow(s, Type::Small).width;
    // The text must be wider than the narrow room, or it would not be squeezed at all.
    ASSERT_GT(natural, 92.0f);
    juce::Image wide(juce::Image::ARGB, 400, 60, true), narrow(juce::Image::ARGB, 400, 60, true);
    {
        juce::Graphics g(wide);
        // With more room than it needs, the line keeps its natural width.
        EXPECT_FLOAT_EQ(textFitted(g, s, 50.0f, 40.0f, Type::Small, 300.0f, juce::Colours::black), natural);
    }
    {
        juce::Graphics g(narrow);
        // In 92 pixels the returned width equals the room.
        EXPECT_NEAR(textFitted(g, s, 50.0f, 40.0f, Type::Small, 92.0f, juce::Colours::black), 92.0f, 1e-3f);
    }
    EXPECT_NEAR(inkExtent(wide).getRight(), 50.0f + natural, 3.0f);
    EXPECT_LE(inkExtent(narrow).getRight(), 50 + 92 + 1);
    // A left-anchored squeeze keeps the start of the ink in place and pulls the right edge in.
    EXPECT_NEAR(inkExtent(narrow).getX(), inkExtent(wide).getX(), 1);
}

TEST(Typography, FittedTextIsSqueezedAboutItsAnchor)
{
    const juce::String s = "pressed: overtones +30 dB";
    const float natural = layoutNow(s, Type::Note).width;
    // Half the natural width forces a squeeze to about 50%.
    const float room = natural / 2.0f;
    const struct
    {
        Anchor anchor;
        float left, right; // where the squeezed ink must lie, about x = 200
    } rows[] = {
        { Anchor::Left, 200.0f, 200.0f + room },
        { Anchor::Right, 200.0f - room, 200.0f },
        { Anchor::Centre, 200.0f - room / 2.0f, 200.0f + room / 2.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(static_cast<int>(row.anchor));
        juce::Image image(juce::Image::ARGB, 400, 60, true);
        {
            juce::Graphics g(image);
            EXPECT_NEAR(textFitted(g, s, 200.0f, 40.0f, Type::Note, room, juce::Colours::black, row.anchor), room, 1e-3f);
        }
        const auto ink = inkExtent(image);
        EXPECT_GE(ink.getX(), row.left - 1.0f);
        EXPECT_LE(ink.getRight(), row.right + 1.0f);
        // Ink nearly as wide as the room shows the glyphs were scaled to fit rather than clipped
        // at its edge.
        EXPECT_GT(ink.getWidth(), room - 6.0f); // squeezed, not cut
    }
}

TEST(Typography, ALineIsSkippedOnlyWhenNoneOfItsInkCouldFallInTheClip)
{
    // A small repaint leaves out lines of text whose ink cannot reach it. For
    // lines whose glyphs lean, rise or fall past their boxes, a repaint one
    // pixel wide along each outermost column and row of the line's ink must
    // still show it, as the line drawn without that test does.
    const struct
    {
        juce::String s;
        Type type;
    } rows[] = {
        { "the bellows f", Type::Note }, { "BREASTBONE", Type::Label }, { "quaggy jig", Type::Caption },
        { "Jf", Type::Subtitle },        { "Plate I.", Type::Title },
    };
    // When gated, the line is drawn through text(), which may skip it against the clip. Otherwise
    // its glyphs are drawn directly, with no skipping.
    auto draw = [](const juce::String& s, Type type, float x, juce::Rectangle<int> clip, bool gated) {
        juce::Image image(juce::Image::ARGB, 400, 80, true);
        juce::Graphics g(image);
        g.reduceClipRegion(clip);
        if (gated)
            text(g, s, x, 50.0f, type, Anchor::Left, juce::Colours::black);
        else
        {
            g.setColour(juce::Colours::black);
            layoutNow(s, type).glyphs.draw(g, juce::AffineTransform::translation(x, 50.0f));
        }
        return image;
    };
    for (const auto& row : rows)
        for (const float x : { 40.0f, 40.5f, 43.25f })
        {
            SCOPED_TRACE(::testing::Message() << row.s << " at " << x);
            juce::Rectangle<int> ink;
            {
                // The reference ink box uses any alpha above zero, unlike inkExtent's threshold,
                // so even the faintest edge pixel sets a strip.
                const juce::Image all = draw(row.s, row.type, x, { 0, 0, 400, 80 }, false);
                bool any = false;
                for (int py = 0; py < 80; ++py)
                    for (int px = 0; px < 400; ++px)
                        if (all.getPixelAt(px, py).getAlpha() > 0)
                        {
                            ink = any ? ink.getUnion({ px, py, 1, 1 }) : juce::Rectangle<int>(px, py, 1, 1);
                            any = true;
                        }
                ASSERT_TRUE(any);
            }
            // One-pixel strips along the ink's left column, right column, top row and bottom row.
            const juce::Rectangle<int> edges[] = { ink.withWidth(1), ink.withLeft(ink.getRight() - 1),
                                                   ink.withHeight(1), ink.withTop(ink.getBottom() - 1) };
            for (const auto& clip : edges)
            {
                const juce::Image whole = draw(row.s, row.type, x, clip, false);
                const juce::Image gated = draw(row.s, row.type, x, clip, true);
                for (int py = 0; py < 80; ++py)
                    for (int px = 0; px < 400; ++px)
                        ASSERT_EQ(gated.getPixelAt(px, py), whole.getPixelAt(px, py))
                            << px << "," << py << " in " << clip.toString();
            }
        }
}
