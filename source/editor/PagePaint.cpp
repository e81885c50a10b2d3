// The page's paint: the cached background under the clip, the figures whose
// regions the clip meets, Fig. 3, Fig. 4, the panel and the status line.

#include "Figure1Parts.h"
#include "PlateCurves.h"
#include "PlateState.h"

#include <cmath>

namespace orvane::ui
{
namespace
{
std::vector<V> movedDown(const std::vector<V>& points, double offset)
{
    std::vector<V> out;
    out.reserve(points.size() + 2);
    for (const V& p : points)
        out.push_back({ p.x, p.y + offset });
    out.push_back({ 508.0, 224.0 });
    out.push_back({ 46.0, 224.0 });
    return out;
}

// The background is built at the display's own pixel scale, also below 1, so
// that each paint copies it pixel for pixel: resampling a 1600-wide image onto
// the default 1440-wide window cost several times the whole paint budget.
// Beyond 4 pixels per unit (a 2160-wide window on a double-density display
// is 2.7) the image would cost hundreds of megabytes; it is then stretched.
float pixelScaleOf(const juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    return std::isfinite(scale) ? juce::jlimit(kSmallestPixelScale, kLargestPixelScale, scale)
                                : 1.0f;
}

// Opening a context on a fresh image leaves its pixels undefined, and at most
// scales the last row is only partly covered by the paper: clear it first.
juce::Image newBackgroundImage(float scale)
{
    const int width = juce::roundToInt(1600.0f * scale);
    const int height = juce::roundToInt(kPageHeightExact * scale);
    return juce::Image(juce::Image::ARGB, width, height, true);
}
} // namespace

void PlatePage::Impl::paintPage(juce::Graphics& g, Figures figures)
{
    const float scale = pixelScaleOf(g);
    if (!background.isValid() || std::abs(scale - backgroundScale) > 0.001f)
    {
        background = newBackgroundImage(scale);
        juce::Graphics bg(background);
        bg.addTransform(juce::AffineTransform::scale(scale));
        paintBackground(bg);
        backgroundScale = scale;
    }

    const juce::Rectangle<int> clip = g.getClipBounds().getIntersection({ 0, 0, kPageWidth, kPageHeight });
    {
        // A figure shown from its kept pictures covers its background itself.
        juce::Graphics::ScopedSaveState saved(g);
        if (figures == Figures::Drawn && fig1Frames.showing())
            g.excludeClipRegion(kFig1Repaint);
        if (figures == Figures::Drawn && fig2Frames.showing())
            g.excludeClipRegion(kFig2Repaint);
        copyBackground(g, clip);
    }

    // The clip may be several rectangles (regions repainted together): a part
    // is drawn only when one of them meets it.
    auto meets = [&g](const juce::Rectangle<float>& region) {
        return g.clipRegionIntersects(region.getSmallestIntegerContainer());
    };
    // A figure's kept pictures cover the unit round it too: so does the test.
    if (figures == Figures::Drawn && meets(kFig1Repaint.toFloat()))
    {
        if (paintKept(g, fig1Frames, kFig1Repaint, [this](juce::Graphics& into) { paintFig1(into); }))
            poseFig1(fig1Pose(*this)); // the handles follow the breath though the picture is kept
        else
            paintFig1(g);
    }
    if (figures == Figures::Drawn && meets(kFig2Repaint.toFloat())
        && !paintKept(g, fig2Frames, kFig2Repaint, [this](juce::Graphics& into) { paintFig2(into); }))
        paintFig2(g);
    if (meets(kFig3Region))
        paintFig3(g);
    if (meets(kFig4Region))
        paintFig4(g);
    if (meets(kPanelRegion))
        paintPanel(g);
    if (meets(kStatusRegion))
        paintStatus(g);
}

void PlatePage::Impl::copyBackground(juce::Graphics& g, juce::Rectangle<int> clip) const
{
    const juce::Rectangle<int> part = pixelsCovering(clip, backgroundScale).getIntersection(background.getBounds());
    if (part.isEmpty())
        return;
    // Only the part under the clip is copied, pixel for pixel at its own
    // scale. The move comes out a hair off whole pixels; at low quality the
    // renderer rounds it and copies, where it would otherwise resample.
    juce::Graphics::ScopedSaveState saved(g);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.addTransform(juce::AffineTransform::translation(part.getPosition().toFloat()).scaled(1.0f / backgroundScale));
    g.drawImageAt(background.getClippedImage(part), 0, 0);
}

bool PlatePage::Impl::paintKept(juce::Graphics& g, RestingFrames& frames, juce::Rectangle<int> region,
                                const std::function<void(juce::Graphics&)>& figure)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (frames.paint(g, scale, [this, region, &figure](juce::Graphics& into) {
            copyBackground(into, region);
            figure(into);
        }))
        return true;
    if (frames.showing())
        copyBackground(g, g.getClipBounds().getIntersection(region)); // left out of the page's copy
    return false;
}

void PlatePage::Impl::paintFig3(juce::Graphics& g) const
{
    juce::Graphics::ScopedSaveState saved(g);
    g.addTransform(juce::AffineTransform::translation(1030.0f, 446.0f));

    const auto shown = fenwip::model::anatomy::sanitised(current);
    const ResponseCurves curves =
        responseCurves(shown, ringHz, { minVolume, maxVolume, restVolume, tracheaCornerHz });
    const bool finch = isFinch(shown);
    {
        juce::Graphics::ScopedSaveState clipped(g);
        g.reduceClipRegion(46, 26, 462, 168);
        const Pattern* strata[4] = { &patterns.hill1, &patterns.hill2, &patterns.hill3, &patterns.hill4 };
        const double offsets[4] = { 0.0, 15.0, 34.0, 58.0 };
        juce::Path strataPaths[4];
        for (int k = 0; k < 4; ++k)
            strataPaths[k] = poly(movedDown(curves.current, offsets[k]));
        for (int k = 0; k < 4; ++k)
        {
            // Each stratum lies wholly inside the one before and covers it, so
            // only the band above the next is filled: the tiles are the cost of
            // this figure, and the next outline hides the seam.
            juce::Path band = strataPaths[k];
            if (k < 3)
            {
                band.addPath(strataPaths[k + 1]);
                band.setUsingNonZeroWinding(false);
            }
            fillPat(g, band, *strata[k], 1.0f);
            stroke(g, strataPaths[k], 0.6f, ink::ink);
        }
        if (!finch)
            stroke(g, dashed(polyline(curves.finch), 6.0f, 4.0f, 0.0f), 1.0f, ink::red, 0.85f);
        stroke(g, polyline(curves.current), 2.0f, ink::ink);
    }

    if (singEnv > 0.05)
    {
        for (const auto& marker : curves.harmonics)
        {
            const auto x = static_cast<float>(marker.at.x);
            const auto y = static_cast<float>(marker.at.y);
            juce::Path stem;
            stem.startNewSubPath(x, 194.0f);
            stem.lineTo(x, y);
            stroke(g, stem, 1.0f, ink::ink, marker.alpha);
            const juce::Rectangle<float> disc(x - 3.6f, y - 3.6f, 7.2f, 7.2f);
            g.setColour(withAlphaTimes(ink::paperHi, marker.alpha));
            g.fillEllipse(disc);
            juce::Path outline;
            outline.addEllipse(disc);
            stroke(g, outline, 1.4f, ink::ink, marker.alpha);
            text(g, marker.name, x, std::max(y - 8.0f, 38.0f), Type::Scale, Anchor::Centre,
                 withAlphaTimes(ink::soft, marker.alpha));
        }
    }

    text(g, finch ? "the hill follows the note" : "dashed: the finch as recorded, same note", 518.0f, 20.0f,
         Type::Small, Anchor::Right);
}

void PlatePage::Impl::paintFig4(juce::Graphics& g) const
{
    juce::Graphics::ScopedSaveState saved(g);
    g.addTransform(juce::AffineTransform::translation(44.0f, 862.0f));
    g.reduceClipRegion(34, 0, 932, 84);
    const juce::Path trace = penTrace(processor.plateFeed());
    constexpr float kPenWidth = 1.5f;
    // High notes of the last seconds would run through the caption; a clip
    // with a hole costs more, so it is made only for a trace that gets there.
    const auto caption = fig4CaptionBox().translated(-kFig4Region.getX(), -kFig4Region.getY());
    if (trace.getBounds().expanded(kPenWidth).intersects(caption))
        g.excludeClipRegion(caption.getSmallestIntegerContainer());
    stroke(g, trace, kPenWidth, ink::ink);
}

void PlatePage::Impl::paintPanel(juce::Graphics& g) const
{
    const double tuning = fenwip::model::anatomy::sanitised(current).tuning;
    text(g, tuningReadout(tuning), 1540.0f, 814.0f, Type::Note, Anchor::Right);

    const auto x = static_cast<float>(1046.0 + 494.0 * tuning);
    juce::Path pointer;
    pointer.addTriangle(x, 832.0f, x - 6.0f, 822.0f, x + 6.0f, 822.0f);
    g.setColour(ink::sienna);
    g.fillPath(pointer);
    stroke(g, pointer, 1.0f, ink::ink);

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const Button& b = buttons[i];
        const bool lit = b.on && b.on();
        if (lit)
            g.setColour(ink::ink);
        else if (static_cast<int>(i) == hoverButton)
            g.setColour(ink::ochre.withAlpha(static_cast<juce::uint8>(0x59)));
        else
            g.setColour(ink::paperHi.withAlpha(static_cast<juce::uint8>(0x8c)));
        g.fillRect(b.rect);
        g.setColour(ink::ink);
        g.drawRect(b.rect, 1.0f);
        text(g, b.label, b.rect.getCentreX(), b.rect.getCentreY() + 3.8f, Type::Button, Anchor::Centre,
             lit ? ink::paperHi : ink::ink);
    }
}

void PlatePage::Impl::paintStatus(juce::Graphics& g) const
{
    text(g, statusText(), 527.0f, 1033.6666f, Type::Note, Anchor::Centre);
    text(g, kKeysLine, 1556.0f, 1033.6666f, Type::Small, Anchor::Right);
}

} // namespace orvane::ui
