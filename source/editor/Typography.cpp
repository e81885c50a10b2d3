/*
 * Gives each text role a face, height, tracking and capitals setting, and loads the embedded faces
 * once into a singleton that the framework deletes at shutdown. Text is laid out into one-line
 * glyph arrangements and drawn at a baseline point with an anchor. While gTextCache is set,
 * layouts are kept per string and role; otherwise the caller's scratch value holds a fresh layout.
 */
#include "Typography.h"

#include "Ink.h"
#include "OrvaneFonts.h"

#include <array>
#include <cmath>

namespace orvane::ui
{

// Null outside a paint. While it is null, each layout call lays text out anew.
TextCache* gTextCache = nullptr;

TypeSpec typeSpec(Type type)
{
    switch (type)
    {
        case Type::Title: return { Face::Didot, 50.0f, 26.0f, false };
        case Type::Subtitle: return { Face::BaskervilleItalic, 16.5f, 0.0f, false };
        case Type::Heading: return { Face::Copperplate, 12.5f, 3.0f, true };
        case Type::Caption: return { Face::BaskervilleItalic, 13.5f, 0.0f, false };
        case Type::CaptionMark: return { Face::BaskervilleSemiBold, 13.5f, 0.0f, false };
        case Type::Label: return { Face::BaskervilleSemiBold, 11.0f, 1.6f, true };
        case Type::Note: return { Face::BaskervilleItalic, 12.5f, 0.0f, false };
        case Type::Small: return { Face::BaskervilleItalic, 11.0f, 0.0f, false };
        case Type::Scale: return { Face::BaskervilleRegular, 10.0f, 0.0f, false };
        case Type::Button: return { Face::Copperplate, 10.5f, 1.4f, true };
        case Type::Roman: return { Face::BaskervilleRegular, 16.5f, 1.0f, false };
    }
    // Reached only for a value outside the enum's named cases.
    return { Face::BaskervilleRegular, 10.0f, 0.0f, false };
}

namespace
{
// The embedded faces, loaded once and released when the framework shuts down
// (not by a static destructor that might run after it).
class PlateTypefaces : public juce::DeletedAtShutdown
{
public:
    // The array is indexed by Face's value, so the loads must follow the order of Face's members.
    PlateTypefaces()
        : faces { load(OrvaneFonts::OldStandardRegular_ttf, OrvaneFonts::OldStandardRegular_ttfSize),
                  load(OrvaneFonts::LinLibertine_R_otf, OrvaneFonts::LinLibertine_R_otfSize),
                  load(OrvaneFonts::LinLibertine_RI_otf, OrvaneFonts::LinLibertine_RI_otfSize),
                  load(OrvaneFonts::LinLibertine_RZ_otf, OrvaneFonts::LinLibertine_RZ_otfSize),
                  load(OrvaneFonts::LinLibertine_DR_otf, OrvaneFonts::LinLibertine_DR_otfSize) }
    {
    }

    // Clearing the instance means a later getInstance creates new faces instead of returning the
    // deleted ones.
    ~PlateTypefaces() override { clearSingletonInstance(); }

    juce::Typeface::Ptr get(Face face) const { return faces[static_cast<size_t>(face)]; }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(PlateTypefaces)

private:
    static juce::Typeface::Ptr load(const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
    }

    std::array<juce::Typeface::Ptr, 5> faces;
};

JUCE_IMPLEMENT_SINGLETON(PlateTypefaces)
} // namespace

juce::Typeface::Ptr plateTypeface(Face face)
{
    return PlateTypefaces::getInstance()->get(face);
}

juce::Font typeFont(Type type)
{
    const TypeSpec style = typeSpec(type);
    juce::Font font(plateTypeface(style.face));
    font.setHeight(style.height);
    // Tracking becomes a fraction of the height: the title's 26 units at height 50 give 0.52.
    font.setExtraKerningFactor(style.tracking / style.height);
    return font;
}

juce::Colour defaultColour(Type type)
{
    switch (type)
    {
        case Type::Subtitle:
        case Type::Note:
        case Type::Small:
        case Type::Scale:
        case Type::Roman: return ink::soft;
        case Type::Title:
        case Type::Heading:
        case Type::Caption:
        case Type::CaptionMark:
        case Type::Label:
        case Type::Button: return ink::ink;
    }
    return ink::ink;
}

LaidOut layoutNow(const juce::String& s, Type type)
{
    LaidOut out;
    // Capitals roles are uppercased only here, so the cache key keeps the string as given.
    const juce::String shown = typeSpec(type).capitals ? s.toUpperCase() : s;
    // The huge width keeps the line from ever being curtailed, and it is laid out at x 0 on
    // baseline 0.
    out.glyphs.addCurtailedLineOfText(typeFont(type), shown, 0.0f, 0.0f, 1.0e10f, false);
    out.box = out.glyphs.getBoundingBox(0, -1, true);
    out.width = out.box.getWidth();
    // Outlines may reach past their boxes (italics, accents): half a height to spare.
    out.ink = out.box.expanded(0.5f * typeSpec(type).height);
    return out;
}

// The returned reference points into the cache or into scratch, so scratch must outlive every use
// of it.
const LaidOut& layout(const juce::String& s, Type type, LaidOut& scratch)
{
    if (gTextCache == nullptr)
    {
        scratch = layoutNow(s, type);
        return scratch;
    }
    const auto key = std::make_pair(s, static_cast<int>(type));
    if (auto hit = gTextCache->find(key); hit != gTextCache->end())
        return hit->second;
    // Once the cache holds more than kTextCacheLimit entries, it is emptied whole rather than
    // trimmed.
    if (gTextCache->size() > kTextCacheLimit)
        gTextCache->clear();
    return gTextCache->emplace(key, layoutNow(s, type)).first->second;
}

float text(juce::Graphics& g, const juce::String& s, float x, float y, Type type, Anchor anchor,
           std::optional<juce::Colour> colour)
{
    if (s.isEmpty())
        return 0.0f;
    LaidOut scratch;
    const LaidOut& laid = layout(s, type, scratch);
    // Right and centre anchors shift the line left by its width or half of it: a width of 40
    // centred starts at x − 20.
    const float offset = anchor == Anchor::Left ? 0.0f : anchor == Anchor::Right ? -laid.width : -0.5f * laid.width;
    g.setColour(colour.value_or(defaultColour(type)));
    // Every glyph is clipped on its own, so a line outside a small repaint is skipped whole.
    if (g.clipRegionIntersects(laid.ink.translated(x + offset, y).getSmallestIntegerContainer()))
        laid.glyphs.draw(g, juce::AffineTransform::translation(x + offset, y));
    return laid.width;
}

float textFitted(juce::Graphics& g, const juce::String& s, float x, float y, Type type, float maxWidth,
                 std::optional<juce::Colour> colour, Anchor anchor)
{
    LaidOut scratch;
    const float width = s.isEmpty() ? 0.0f : layout(s, type, scratch).width;
    // A maxWidth that is zero, negative or NaN fails the second test, so the text is drawn
    // unsqueezed.
    if (width <= maxWidth || !(maxWidth > 0.0f))
        return text(g, s, x, y, type, anchor, colour);
    const float squeeze = maxWidth / width;
    juce::Graphics::ScopedSaveState saved(g);
    // The squeeze is about (x, y), so a left anchor stays put. A width of 120 in 90 gives a
    // squeeze of 0.75 and a returned width of 90.
    g.addTransform(juce::AffineTransform::scale(squeeze, 1.0f, x, y));
    return text(g, s, x, y, type, anchor, colour) * squeeze;
}

juce::String whole(double value)
{
    // llround rounds half away from zero: 2.5 gives 3 and −2.5 gives −3.
    return juce::String(static_cast<long long>(std::llround(value)));
}

} // namespace orvane::ui
