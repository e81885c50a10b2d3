#pragma once

// Pictures of one page region while the plate rests. At rest a figure keeps
// moving a little (the breath, the blink, the air streams), and drawing it
// anew each tick costs far more than what changes: the region's pixels are
// kept for a first picture and, for each look met since, the tiles where
// that look differs from it. Showing another look copies only its tiles and
// names the ones that changed, so a resting tick repaints a few tiles.
//
// A look is a quantised key of what the figure's drawing reads: looks equal
// in key are taken as the same picture, the first one drawn standing for all.
// Message thread only.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <vector>

namespace orvane::ui
{

// The page's background, and the resting pictures with it, are kept pixel for
// pixel at the display's scale within this range (pixels per page unit).
inline constexpr float kSmallestPixelScale = 0.25f, kLargestPixelScale = 4.0f;

// The pixels a page-unit area touches at a scale of pixels per unit, its
// edges rounded outwards.
juce::Rectangle<int> pixelsCovering(juce::Rectangle<int> pageArea, float pixelsPerUnit);

class RestingFrames
{
public:
    // What the picture depends on: base holds what stays put at rest (the
    // anatomy, the settled pose), step what the resting animation moves.
    struct Look
    {
        std::vector<double> base;
        std::vector<double> step;
        // A part that never repeats (a trembling muscle), in page units:
        // drawn anew over the kept picture at every paint. Not part of the key.
        juce::Rectangle<int> live;
    };

    // Draws the region in page units: the page's background under every
    // pixel the region touches, and the figure, which keeps to its frame.
    using Render = std::function<void(juce::Graphics&)>;

    static constexpr int kTile = 32; // pixels
    // The tiles kept, beyond the two whole pictures, hold at most mostBytes;
    // looks met when full are drawn each time they come.
    static constexpr std::size_t kMostBytes = 48u * 1024 * 1024;

    explicit RestingFrames(juce::Rectangle<int> pageArea, std::size_t mostBytes = kMostBytes);

    // The tick at rest: the look to show from now on. Returns the page areas
    // to repaint, or nothing when the whole region must be repainted (a look
    // not met yet, or the screen showing a live paint since the last call).
    std::optional<std::vector<juce::Rectangle<int>>> show(const Look& look);

    // The tick while moving, or a look that cannot be kept: paints are live.
    void leave();
    bool showing() const { return wanted.has_value(); }

    // Paints the region under g's clip from the kept pictures, drawing and
    // keeping the wanted look first if need be. g maps page units to pixels
    // by scale alone (as the page's own background copy assumes). False when
    // nothing is wanted or the scale is out of reach: the caller draws live.
    bool paint(juce::Graphics& g, float scale, const Render& render);

    // Looks kept, and the bytes their tiles hold (for tests and the benchmark).
    std::size_t keptLooks() const { return looks.size(); }
    std::size_t keptBytes() const { return bytes; }

private:
    struct Kept
    {
        std::vector<double> step;
        std::vector<int> tiles;           // tile indices where it differs from the first picture
        std::vector<juce::uint32> pixels; // their pixels, tile after tile, rows of kTile
    };

    void forget();
    void startOver(float scale);
    Kept* find(const std::vector<double>& step);
    // Draws the wanted look into shown and keeps it if there is room.
    void drawShown(const Render& render, bool firstPicture);
    void keepShown(const std::vector<double>& step);
    // Copies a kept look (null: the first picture) into shown where it differs;
    // adds the tiles that changed.
    void copyIn(Kept* look, std::vector<int>& changed);
    void copyTile(int tile, const juce::uint32* from);
    bool tileEquals(int tile, const juce::uint32* to) const;
    void readTile(const juce::Image& image, int tile, juce::uint32* into) const;
    juce::Rectangle<int> tilePixels(int tile) const;
    juce::Rectangle<int> pageAreaOf(int tile) const;

    juce::Rectangle<int> area;   // page units
    float pixelScale = 0.0f;     // of the pictures held; 0 when none
    juce::Rectangle<int> pixels; // the region's pixels at that scale
    int columns = 0, rows = 0;
    juce::Image first, shown;
    std::vector<double> base;
    std::vector<Kept> looks;
    std::optional<std::vector<double>> shownStep; // the look in shown, when it is kept
    std::optional<Look> wanted;
    bool screenShowsFrames = false;
    std::size_t mostBytes;
    std::size_t bytes = 0;
};

} // namespace orvane::ui
