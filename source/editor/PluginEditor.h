#pragma once

// The editor window: a thin frame around the plate page, which it scales to
// its width. Resizable by the host between 1080 x 720 and 2160 x 1440 at 3:2.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class OrvaneAudioProcessor;

namespace orvane::ui
{
class PlatePage;
class PlateHost;
} // namespace orvane::ui

class OrvaneAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int kDefaultWidth = 1440;
    static constexpr int kDefaultHeight = 960;
    static constexpr int kMinWidth = 1080;
    static constexpr int kMinHeight = 720;
    static constexpr int kMaxWidth = 2160;
    static constexpr int kMaxHeight = 1440;

    explicit OrvaneAudioProcessorEditor(OrvaneAudioProcessor& owner);
    // For a page drawn from something other than a whole processor (tests, snapshots).
    OrvaneAudioProcessorEditor(juce::AudioProcessor& owner, std::unique_ptr<orvane::ui::PlateHost> plateHost);
    ~OrvaneAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    orvane::ui::PlatePage& page() noexcept { return *plate; }
    bool hasShown() const noexcept { return shown; }

private:
    void timerCallback() override;

    std::unique_ptr<orvane::ui::PlateHost> host;
    std::unique_ptr<orvane::ui::PlatePage> plate;
    bool shown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OrvaneAudioProcessorEditor)
};
