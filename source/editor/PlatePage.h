#pragma once

// The one component that draws and handles the whole engraved plate, in fixed
// page units of 1600 x 1067; the editor window scales it. Its state lives in
// PlatePage::Impl (PlateState.h).

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orvane::ui
{

class PlateHost;

inline constexpr int kPageWidth = 1600;
inline constexpr int kPageHeight = 1067;
inline constexpr float kPageHeightExact = 1066.6666f;

class PlatePage : public juce::Component, private juce::Timer
{
public:
    struct Impl;

    explicit PlatePage(PlateHost& host);
    ~PlatePage() override;

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    Impl& state() noexcept { return *impl; }
    const Impl& state() const noexcept { return *impl; }
    bool animating() const noexcept { return isTimerRunning(); }
    // The animation's timer interval in ms: 16 while anything moves, 100 at rest.
    int animationInterval() const noexcept { return getTimerInterval(); }

private:
    void timerCallback() override;

    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PlatePage)
};

} // namespace orvane::ui
