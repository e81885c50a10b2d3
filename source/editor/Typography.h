#pragma once

// Lettering of the plate: fixed typefaces chosen by role, laid out once and
// kept in the painting page's cache, drawn at a baseline point with an anchor.

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <optional>
#include <utility>

namespace orvane::ui
{

enum class Type
{
    Title,
    Subtitle,
    Heading,
    Caption,
    CaptionMark,
    Label,
    Note,
    Small,
    Scale,
    Button,
    Roman // the upright species name inside the subtitle
};

enum class Anchor
{
    Left,
    Centre,
    Right
};

// The embedded faces that stand in for the plate's families.
enum class Face
{
    Didot,
    BaskervilleRegular,
    BaskervilleItalic,
    BaskervilleSemiBold,
    Copperplate
};

struct TypeSpec
{
    Face face;
    float height;   // page units
    float tracking; // page units; becomes kerning factor tracking / height
    bool capitals;
};

TypeSpec typeSpec(Type type);
juce::Typeface::Ptr plateTypeface(Face face);
juce::Font typeFont(Type type);
juce::Colour defaultColour(Type type);

struct LaidOut
{
    juce::GlyphArrangement glyphs; // one line at x 0, baseline 0
    float width = 0.0f;            // bounding box of all glyphs, white space included
    juce::Rectangle<float> box;    // that box, from the face's ascent to its descent
    juce::Rectangle<float> ink;    // where the glyphs can leave ink, about the same origin
};

using TextCache = std::map<std::pair<juce::String, int>, LaidOut>;

// The cache of the page that is painting; null at all other times.
extern TextCache* gTextCache;

// Points gTextCache at a page's cache for one paint and always clears it again,
// also when painting is left by an exception.
class ScopedTextCache
{
public:
    explicit ScopedTextCache(TextCache& cache) { gTextCache = &cache; }
    ~ScopedTextCache() { gTextCache = nullptr; }
    ScopedTextCache(const ScopedTextCache&) = delete;
    ScopedTextCache& operator=(const ScopedTextCache&) = delete;
};

inline constexpr size_t kTextCacheLimit = 2000;

LaidOut layoutNow(const juce::String& s, Type type);
const LaidOut& layout(const juce::String& s, Type type, LaidOut& scratch);

// Draws s with its baseline at y and returns its width in page units.
float text(juce::Graphics& g, const juce::String& s, float x, float y, Type type, Anchor anchor,
           std::optional<juce::Colour> colour = std::nullopt);

// Like text, but squeezed horizontally about its anchor when wider than
// maxWidth, for labels whose place is narrower than the face sets them.
// Returns the drawn width.
float textFitted(juce::Graphics& g, const juce::String& s, float x, float y, Type type, float maxWidth,
                 std::optional<juce::Colour> colour = std::nullopt, Anchor anchor = Anchor::Left);

// A value as the notes print whole numbers: rounded half away from zero.
juce::String whole(double value);

} // namespace orvane::ui
