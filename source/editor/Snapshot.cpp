#include "Snapshot.h"

#include "PlateCurves.h"
#include "PlateState.h"

#include <algorithm>

namespace orvane::ui
{

juce::Image renderPagePart(PlatePage& page, float scale, juce::Rectangle<int> clip)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(kPageWidth * scale), juce::roundToInt(kPageHeight * scale),
                      true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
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

bool poseSingingFromFeed(PlatePage& page)
{
    PlatePage::Impl& state = page.state();
    const PlateFeed& feed = state.processor.plateFeed();
    const std::uint32_t count = feed.writeCount.load(std::memory_order_acquire);
    for (std::uint32_t back = 0; back < std::min(count, kTraceMaxEntries); ++back)
    {
        const PlateFeed::Entry& e = feed.newest(count, back);
        const float hz = e.f.load(std::memory_order_relaxed);
        if (!voiced(hz, e.a.load(std::memory_order_relaxed)))
            continue;
        const double size = fenwip::model::anatomy::sanitised(state.current).size;
        state.ringHz = std::clamp(static_cast<double>(hz) * size, 300.0, 20000.0);
        state.singEnv = 1.0;
        return true;
    }
    return false;
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    if (!image.isValid())
        return false;
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream(image, out) && (out.flush(), out.getStatus().wasOk());
}

} // namespace orvane::ui
