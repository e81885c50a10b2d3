/*
 * Renders the plate page, or any component, off screen into images, poses the page's animated
 * state as a tick would while a note sings, and writes images out as PNG. poseSingingFromFeed
 * passes songToPose's pick from the processor's plate feed to poseSinging, which writes straight
 * into the page's state. A render taken after that shows the posed page.
 */
#include "Snapshot.h"

#include "Easing.h"
#include "PlateCurves.h"
#include "PlateState.h"

#include "model/anatomy/Bird.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui
{

juce::Image renderPagePart(PlatePage& page, float scale, juce::Rectangle<int> clip)
{
    // The image always covers the whole page at this scale and starts cleared, so pixels outside
    // the clip stay transparent.
    juce::Image image(juce::Image::ARGB, juce::roundToInt(kPageWidth * scale), juce::roundToInt(kPageHeight * scale),
                      true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    // The clip is reduced after the scale transform is added, so it is given in page units.
    g.reduceClipRegion(clip);
    page.paintEntireComponent(g, false);
    return image;
}

juce::Image renderPage(PlatePage& page, float scale)
{
    return renderPagePart(page, scale, { 0, 0, kPageWidth, kPageHeight });
}

juce::Image renderComponent(juce::Component& component, float scale)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, scale);
}

// The animated values a tick settles on while a note of the given pitch and
// amplitude holds; the phases are left where they are.
void poseSinging(PlatePage& page, double hz, double amp)
{
    namespace anatomy = fenwip::model::anatomy;
    PlatePage::Impl& state = page.state();
    const anatomy::Params shown = anatomy::sanitised(state.current);
    // The ring frequency is set first because throatAt, tension and highSide all derive from it:
    // 880 Hz at size 1 rings at 880 Hz, clamped to 300..20000.
    state.ringHz = std::clamp(hz * shown.size, 300.0, 20000.0);
    const anatomy::State throat = state.throatAt(state.ringHz);

    state.singEnv = 1.0;
    state.ampSmooth = amp;
    state.loudness = std::clamp(1.7 * amp, 0.0, 1.0);
    state.shownGape = throat.effectiveGape * (0.72 + 0.28 * std::min(1.0, 1.4 * state.loudness));
    state.pouchLogVolume = std::log(throat.cavityVolume);
    // Tension is 0 at 1500 Hz and reaches 1 at 9000 Hz (six times that); below and above, it is
    // clamped.
    state.tension = std::clamp(std::log(state.ringHz / 1500.0) / std::log(6.0), 0.0, 1.0);
    // The high side fades in between 3000 and 4400 Hz.
    state.highSide = smoothstep(std::clamp((state.ringHz - 3000.0) / 1400.0, 0.0, 1.0));
    state.recentSong = 1.0;
    state.silence = 0.0;
    state.headTilt = 7.0 + 2.5 * state.loudness;
    state.airFill = 0.62; // a phrase in, the air sacs half spent
}

std::optional<FeedReading> songToPose(const PlateFeed& feed)
{
    std::optional<FeedReading> loudest, newest;
    // The callback returns true to keep walking back through the feed and false to stop. The first
    // voiced entry older than the window ends the walk and is used only if the window held no
    // voiced entry.
    walkFeedBack(feed, [&loudest, &newest](float hz, float amp, double t) {
        if (!voiced(hz, amp))
            return true;
        if (t > kPoseWindowSeconds)
        {
            newest = FeedReading { hz, amp };
            return false;
        }
        if (!loudest.has_value() || amp > loudest->amp)
            loudest = FeedReading { hz, amp };
        return true;
    });
    return loudest.has_value() ? loudest : newest;
}

bool poseSingingFromFeed(PlatePage& page)
{
    const auto song = songToPose(page.state().processor.plateFeed());
    if (!song.has_value())
        return false;
    poseSinging(page, static_cast<double>(song->hz), static_cast<double>(song->amp));
    return true;
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    if (!image.isValid())
        return false;
    file.getParentDirectory().createDirectory();
    // JUCE's FileOutputStream appends to an existing file, so the old file is deleted first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk())
        return false;
    juce::PNGImageFormat png;
    // The stream is flushed before its status is read, so a failed write reports false.
    return png.writeImageToStream(image, out) && (out.flush(), out.getStatus().wasOk());
}

} // namespace orvane::ui
