/*
 * Ties the plate component to its Impl and to the host. Constructing Impl copies the host's
 * anatomy values, builds the handles and buttons, and measures the finch's fit. Once the page
 * shows, a 16 ms timer starts and each tick is handed to Impl. Hiding or destroying the page stops
 * the timer and lets go of the morph, the pointer, the Sing note and held keys. Impl also takes
 * the newest feed entry once per write and chooses the status text.
 */
#include "PlatePage.h"

#include "PlateState.h"

#include "model/anatomy/Params.h"


namespace orvane::ui
{

fenwip::model::anatomy::Params finchParams()
{
    // The finch is the default-constructed Params.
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

// lastTick is initialised from millisecondCounter, so Impl must declare the counter before
// lastTick.
PlatePage::Impl::Impl(PlatePage& owner, PlateHost& host)
    : page(owner), processor(host), keys(host.keyboardState()), current(host.anatomyParams()),
      // A new editor must not take the last entry of a song sung long ago for a new one.
      feedSeen(host.plateFeed().writeCount.load(std::memory_order_acquire)), gestures(host),
      millisecondCounter([] { return juce::Time::getMillisecondCounterHiRes(); }), lastTick(millisecondCounter())
{
    owner.addAndMakeVisible(keys);
    keys.setBounds(PlateKeys::kPageBounds);
    buildHandles();
    buildButtons();
    // Measured after the handles and buttons exist. updateFitTargets scales every bird from this
    // value.
    finchFit = extent(finchParams()).scale;
    throat.minVolume = minVolume;
    throat.maxVolume = maxVolume;
    throat.restVolume = restVolume;
    throat.tracheaCornerHz = tracheaCornerHz;
}

void PlatePage::Impl::useClock(std::function<double()> counter)
{
    millisecondCounter = std::move(counter);
    // lastTick is reset on the new clock, so the next step is not measured across two clocks.
    lastTick = millisecondCounter();
}

void PlatePage::Impl::letGo()
{
    finishMorph();
    releasePointer();
    pointerExited();
    stopSinging();
    keys.releaseHeldKeys();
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
    // A drag's help comes before hover, and both come before button or slider status.
    // kDefaultStatus fills in when status is empty.
    if (hoverHandle != -1)
        return helpOf(hoverHandle);
    return status.isNotEmpty() ? status : kDefaultStatus;
}

std::optional<FeedReading> PlatePage::Impl::takeNewFeedEntry()
{
    const PlateFeed& feed = processor.plateFeed();
    const std::uint32_t count = feed.writeCount.load(std::memory_order_acquire);
    // No reading when nothing was ever written or the count has not moved. Only the newest entry
    // is returned, so entries written between two reads are skipped.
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
    // The timer stops first so no tick can reach Impl while it is let go and released.
    stopTimer();
    impl->letGo();
    impl.reset();
}

void PlatePage::visibilityChanged()
{
    if (!isShowing())
    {
        stopTimer();
        impl->letGo();
        return;
    }
    if (!isTimerRunning())
    {
        // A fresh start measures a short first step, not the whole pause.
        impl->lastTick = impl->millisecondCounter();
        startTimer(16);
    }
}

void PlatePage::parentHierarchyChanged()
{
    // Attaching or detaching changes whether the page is showing, so the same start and stop logic
    // runs.
    visibilityChanged();
}

bool PlatePage::keyPressed(const juce::KeyPress&)
{
    // Returning false leaves every key press to other handlers.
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
    impl->tick();
}

} // namespace orvane::ui
