/*
 * Caches the resting pictures of one page region as tiles that differ from a first picture, so a
 * figure at rest is painted by copying pixels and repainted only where tiles changed. show()
 * records the wanted look; when that look is kept, it copies it into the shown image and returns
 * the areas to repaint. paint() draws the shown image pixel for pixel, first drawing and keeping
 * any look not yet kept, then draws the live part over it. A new scale or base starts over and
 * forgets every kept look, and the store stops growing at its byte limit.
 */
#include "RestingFrames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane::ui
{
// Rounds outward so the pixels cover every page unit of the area: at 1.5 pixels per unit, page x
// from 11 to 21 becomes pixels 16 to 32, since 16.5 is floored and 31.5 is ceiled.
juce::Rectangle<int> pixelsCovering(juce::Rectangle<int> pageArea, float pixelsPerUnit)
{
    auto at = [pixelsPerUnit](int v, bool up) {
        const float x = static_cast<float>(v) * pixelsPerUnit;
        return static_cast<int>(up ? std::ceil(x) : std::floor(x));
    };
    return juce::Rectangle<int>::leftTopRightBottom(at(pageArea.getX(), false), at(pageArea.getY(), false),
                                                     at(pageArea.getRight(), true), at(pageArea.getBottom(), true));
}

RestingFrames::RestingFrames(juce::Rectangle<int> pageArea, std::size_t most) : area(pageArea), mostBytes(most)
{
}

// The next show then returns nullopt, so the caller repaints the whole region once.
void RestingFrames::leave()
{
    wanted.reset();
    screenShowsFrames = false;
}

// Returns nullopt when the caller must repaint the whole region: no scale yet, a new base, a look
// not kept, or a screen that was not showing the frames. Otherwise it returns the changed tile
// areas plus the old and new live areas.
std::optional<std::vector<juce::Rectangle<int>>> RestingFrames::show(const Look& look)
{
    // Where the last live part was drawn shows the kept picture again.
    const juce::Rectangle<int> lastLive = wanted.has_value() ? wanted->live : juce::Rectangle<int>();
    wanted = look;
    const bool wasOnScreen = screenShowsFrames;
    // Whatever follows, once the repaints asked for here are done the screen shows the frames.
    screenShowsFrames = true;
    // pixelScale stays 0 until the first paint, and with a new base nothing kept applies, so there
    // is nothing to copy.
    if (pixelScale <= 0.0f || look.base != base)
        return std::nullopt;
    Kept* kept = find(look.step);
    // Not kept yet: the next paint draws this look through drawShown and keeps it.
    if (kept == nullptr)
        return std::nullopt;

    std::vector<int> changed;
    copyIn(kept, changed);
    shownStep = look.step;
    // The shown image is brought up to date anyway, but what the screen holds is unknown, so the
    // whole region is repainted.
    if (!wasOnScreen)
        return std::nullopt;

    // Runs of changed tiles along a row repaint as one area.
    std::vector<juce::Rectangle<int>> areas;
    // Sorted indices run row by row, and a run breaks where an index starts a new row: tiles 3, 4
    // and 5 in a 4-column grid give one area for 3 and one for 4 and 5.
    std::sort(changed.begin(), changed.end());
    for (size_t i = 0; i < changed.size();)
    {
        size_t j = i + 1;
        while (j < changed.size() && changed[j] == changed[j - 1] + 1 && changed[j] % columns != 0)
            ++j;
        areas.push_back(pageAreaOf(changed[i]).getUnion(pageAreaOf(changed[j - 1])));
        i = j;
    }
    // The old live area is repainted so the kept picture covers the last live drawing; the new one
    // is repainted so it is drawn live again.
    for (const juce::Rectangle<int>& live : { lastLive, look.live })
        if (!live.isEmpty())
            areas.push_back(live);
    return areas;
}

// Returns false when the caller must draw the figure live: either no look is wanted, or the scale
// lies outside the range the cache accepts.
bool RestingFrames::paint(juce::Graphics& g, float scale, const Render& render)
{
    if (!wanted.has_value())
        return false;
    if (!std::isfinite(scale) || scale < kSmallestPixelScale || scale > kLargestPixelScale)
    {
        screenShowsFrames = false; // drawn live now: the next show repaints the whole region
        return false;
    }

    // Only a scale differing by more than 0.0001 counts as new, so rounding noise in the transform
    // does not throw the cache away.
    const bool fresh = std::abs(scale - pixelScale) > 0.0001f || wanted->base != base;
    if (fresh)
        startOver(scale);
    // show() may already have copied the wanted look in; only a step not yet on the shown image is
    // copied or drawn here.
    if (!shownStep.has_value() || *shownStep != wanted->step)
    {
        if (Kept* kept = find(wanted->step); kept != nullptr)
        {
            std::vector<int> changed;
            copyIn(kept, changed);
            shownStep = wanted->step;
        }
        else
            drawShown(render, fresh);
    }

    juce::Graphics::ScopedSaveState saved(g);
    // Pixel for pixel: the transform comes out as a whole-pixel move, which
    // the renderer copies without resampling.
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed(shown, juce::AffineTransform::translation(pixels.getPosition().toFloat()).scaled(1.0f / pixelScale));
    // The live part is drawn over the copied picture only inside its own area, and only when that
    // area is being painted.
    if (!wanted->live.isEmpty() && g.clipRegionIntersects(wanted->live))
    {
        juce::Graphics::ScopedSaveState live(g);
        g.reduceClipRegion(wanted->live);
        render(g);
    }
    return true;
}

// Draws the wanted look afresh over the whole cleared image. The first picture after starting over
// becomes the reference that every kept look is diffed against, so its own kept tile list is
// empty.
void RestingFrames::drawShown(const Render& render, bool firstPicture)
{
    shown.clear(shown.getBounds());
    {
        // Clipped by the image alone: a clip on page units would fall
        // between pixels and cost the renderer an antialiased edge.
        juce::Graphics into(shown);
        into.addTransform(juce::AffineTransform::scale(pixelScale)
                              .translated(static_cast<float>(-pixels.getX()), static_cast<float>(-pixels.getY())));
        render(into);
    }
    if (firstPicture)
        first = shown.createCopy();
    keepShown(wanted->step);
}

// Drops every kept look and the record of which one is shown; the shown and first images keep
// their pixels.
void RestingFrames::forget()
{
    looks.clear();
    bytes = 0;
    shownStep.reset();
}

void RestingFrames::startOver(float scale)
{
    // A paint at another scale may be a snapshot, not the screen: what the
    // screen shows is then not known, and the next show repaints the region.
    if (pixelScale > 0.0f && std::abs(scale - pixelScale) > 0.0001f)
        screenShowsFrames = false;
    forget();
    pixelScale = scale;
    pixels = pixelsCovering(area, scale);
    // Rows and columns round up, so partial tiles at the right and bottom edges are counted;
    // tilePixels clips them to the image.
    columns = (pixels.getWidth() + kTile - 1) / kTile;
    rows = (pixels.getHeight() + kTile - 1) / kTile;
    // The image is reallocated only when its size changes; the paint that follows a start-over
    // finds no kept look and redraws it through drawShown.
    if (shown.getWidth() != pixels.getWidth() || shown.getHeight() != pixels.getHeight())
        shown = juce::Image(juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true);
    base = wanted->base;
}

// Linear search by exact equality of whole step vectors, so looks quantised to the same values
// share one entry.
RestingFrames::Kept* RestingFrames::find(const std::vector<double>& step)
{
    for (Kept& k : looks)
        if (k.step == step)
            return &k;
    return nullptr;
}

// Stores only the tiles that differ from the first picture, in increasing index order, which the
// lower_bound and set_union in copyIn rely on.
void RestingFrames::keepShown(const std::vector<double>& step)
{
    Kept kept;
    kept.step = step;
    std::vector<juce::uint32> tile(static_cast<size_t>(kTile * kTile));
    for (int t = 0; t < columns * rows; ++t)
    {
        readTile(first, t, tile.data());
        if (tileEquals(t, tile.data()))
            continue;
        readTile(shown, t, tile.data());
        kept.tiles.push_back(t);
        kept.pixels.insert(kept.pixels.end(), tile.begin(), tile.end());
    }
    const size_t size = kept.pixels.size() * sizeof(juce::uint32);
    // When full, a new look is drawn each time it comes: the resting looks
    // come round in cycles, so evicting would only trade one miss for another.
    if (bytes + size > mostBytes)
    {
        shownStep.reset(); // shown holds a look that is not kept
        return;
    }
    // The count covers tile pixels only, not the step vectors or the tile index lists.
    bytes += size;
    looks.push_back(std::move(kept));
    shownStep = step;
}

// Brings the shown image from its current look to the given one. When the current look is kept,
// only tiles listed in either look can differ; each is taken from the target look, or from the
// first picture when the target does not list it. An unknown current look checks every tile. Tiles
// that are already equal are neither copied nor reported.
void RestingFrames::copyIn(Kept* look, std::vector<int>& changed)
{
    const Kept* before = shownStep.has_value() ? find(*shownStep) : nullptr;
    std::vector<int> candidates;
    if (before == nullptr)
    {
        candidates.resize(static_cast<size_t>(columns * rows));
        for (int t = 0; t < columns * rows; ++t)
            candidates[static_cast<size_t>(t)] = t;
    }
    else
    {
        std::set_union(before->tiles.begin(), before->tiles.end(), look->tiles.begin(), look->tiles.end(),
                       std::back_inserter(candidates));
    }

    std::vector<juce::uint32> tile(static_cast<size_t>(kTile * kTile));
    for (const int t : candidates)
    {
        const auto at = std::lower_bound(look->tiles.begin(), look->tiles.end(), t);
        const juce::uint32* from = nullptr;
        if (at != look->tiles.end() && *at == t)
            from = look->pixels.data() + static_cast<size_t>(at - look->tiles.begin()) * kTile * kTile;
        else
        {
            readTile(first, t, tile.data());
            from = tile.data();
        }
        if (!tileEquals(t, from))
        {
            copyTile(t, from);
            changed.push_back(t);
        }
    }
}

// Edge tiles are clipped to the image, so their width or height can be less than kTile.
juce::Rectangle<int> RestingFrames::tilePixels(int tile) const
{
    const int x = (tile % columns) * kTile, y = (tile / columns) * kTile;
    return juce::Rectangle<int>(x, y, kTile, kTile).getIntersection(shown.getBounds());
}

// Maps a tile back to page units, rounding outward and clipping to the region, so repainting the
// result covers every pixel of the tile.
juce::Rectangle<int> RestingFrames::pageAreaOf(int tile) const
{
    const juce::Rectangle<int> p = tilePixels(tile) + pixels.getPosition();
    auto at = [this](int v, bool up) {
        const float x = static_cast<float>(v) / pixelScale;
        return static_cast<int>(up ? std::ceil(x) : std::floor(x));
    };
    return juce::Rectangle<int>::leftTopRightBottom(at(p.getX(), false), at(p.getY(), false), at(p.getRight(), true),
                                                     at(p.getBottom(), true))
        .getIntersection(area);
}

// Rows are laid out with a stride of kTile; for a clipped edge tile only the leading part of each
// row is filled, and tileEquals and copyTile read no more than that.
void RestingFrames::readTile(const juce::Image& image, int tile, juce::uint32* into) const
{
    const juce::Rectangle<int> r = tilePixels(tile);
    const juce::Image::BitmapData data(image, r.getX(), r.getY(), r.getWidth(), r.getHeight());
    for (int y = 0; y < r.getHeight(); ++y)
        std::memcpy(into + y * kTile, data.getLinePointer(y), static_cast<size_t>(r.getWidth()) * 4);
}

bool RestingFrames::tileEquals(int tile, const juce::uint32* to) const
{
    const juce::Rectangle<int> r = tilePixels(tile);
    const juce::Image::BitmapData data(shown, r.getX(), r.getY(), r.getWidth(), r.getHeight());
    for (int y = 0; y < r.getHeight(); ++y)
        if (std::memcmp(data.getLinePointer(y), to + y * kTile, static_cast<size_t>(r.getWidth()) * 4) != 0)
            return false;
    return true;
}

// Opens the pixels write-only, since every byte in the tile's rectangle is overwritten.
void RestingFrames::copyTile(int tile, const juce::uint32* from)
{
    const juce::Rectangle<int> r = tilePixels(tile);
    juce::Image::BitmapData data(shown, r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                                 juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < r.getHeight(); ++y)
        std::memcpy(data.getLinePointer(y), from + y * kTile, static_cast<size_t>(r.getWidth()) * 4);
}

} // namespace orvane::ui
