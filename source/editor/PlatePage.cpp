#include "PlatePage.h"

#include "PlateState.h"

#include "model/anatomy/Params.h"

#include <cstring>

namespace orvane::ui
{

fenwip::model::anatomy::Params finchParams()
{
    return {};
}

bool isFinch(const fenwip::model::anatomy::Params& p)
{
    const fenwip::model::anatomy::Params finch = finchParams();
    for (int i = 0; i < fenwip::model::anatomy::kParamCount; ++i)
        if (!(std::abs(fenwip::model::anatomy::field(p, i) - fenwip::model::anatomy::field(finch, i)) <= 1e-9))
            return false;
    return true;
}

PlatePage::Impl::Impl(PlatePage& owner, PlateHost& host)
    : page(owner), processor(host), current(host.anatomyParams()),
      // A new editor must not take the last entry of a song sung long ago for a new one.
      feedSeen(host.plateFeed().writeCount.load(std::memory_order_acquire)),
      lastTick(juce::Time::getMillisecondCounterHiRes())
{
    buildHandles();
    finchFit = extent(finchParams()).scale;
}

juce::String PlatePage::Impl::statusText() const
{
    auto helpOf = [this](int index) -> juce::String {
        if (index >= 0 && index < static_cast<int>(handles.size()))
            return handles[static_cast<size_t>(index)].help;
        return {};
    };
    if (drag.has_value())
        return helpOf(drag->handle);
    if (hoverHandle != -1)
        return helpOf(hoverHandle);
    return status.isNotEmpty() ? status : kDefaultStatus;
}

std::optional<FeedReading> PlatePage::Impl::takeNewFeedEntry()
{
    const PlateFeed& feed = processor.plateFeed();
    const std::uint32_t count = feed.writeCount.load(std::memory_order_acquire);
    if (count == 0 || count == feedSeen)
        return std::nullopt;
    const PlateFeed::Entry& newest = feed.newest(count);
    feedSeen = count;
    return FeedReading { newest.f.load(std::memory_order_relaxed), newest.a.load(std::memory_order_relaxed) };
}

PlatePage::PlatePage(PlateHost& host)
{
    impl = std::make_unique<Impl>(*this, host);
    setOpaque(true);
    setSize(kPageWidth, kPageHeight);
    setWantsKeyboardFocus(false);
}

PlatePage::~PlatePage()
{
    stopTimer();
    impl.reset();
}

void PlatePage::visibilityChanged()
{
    if (!isShowing())
    {
        stopTimer();
        return;
    }
    if (!isTimerRunning())
    {
        // A fresh start measures a short first step, not the whole pause.
        impl->lastTick = juce::Time::getMillisecondCounterHiRes();
        startTimer(16);
    }
}

void PlatePage::parentHierarchyChanged()
{
    visibilityChanged();
}

bool PlatePage::keyPressed(const juce::KeyPress&)
{
    return false;
}

void PlatePage::resized()
{
}

void PlatePage::paint(juce::Graphics& g)
{
    const ScopedTextCache cacheForThisPaint(impl->textCache);
    impl->paintPage(g);
}

void PlatePage::timerCallback()
{
    // Until the full animation arrives the tick keeps the live parts honest:
    // the anatomy on show follows the processor, Fig. 1's bird glides into its
    // box and the pen trace follows the feed, each repainted only when it changed.
    const double now = juce::Time::getMillisecondCounterHiRes();
    const double dt = juce::jlimit(0.001, 0.05, (now - impl->lastTick) / 1000.0);
    impl->lastTick = now;
    impl->clock += dt;
    ++impl->ticks;
    const auto anatomy = impl->processor.anatomyParams();
    if (std::memcmp(&anatomy, &impl->current, sizeof anatomy) != 0)
    {
        impl->current = anatomy;
        repaint(kFig1Region.getSmallestIntegerContainer().expanded(1));
        repaint(kFig2Region.getSmallestIntegerContainer().expanded(1));
        repaint(kFig3Region.getSmallestIntegerContainer());
        repaint(kPanelRegion.getSmallestIntegerContainer());
    }
    impl->updateFitTargets();
    if (impl->fitMoving())
        repaint(kFig1Region.getSmallestIntegerContainer().expanded(1));
    impl->followFit(dt);
    if (impl->takeNewFeedEntry().has_value())
        repaint(kFig4Region.getSmallestIntegerContainer());
}

} // namespace orvane::ui
