#pragma once

// The editor on the real processor in a real window of the display (the
// virtual one under xvfb-run), as a host opens it.
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace orvane::test
{

inline bool hasDisplay()
{
    return std::getenv("DISPLAY") != nullptr;
}

// Runs the message loop until the condition holds or the time is up.
inline bool pumpUntil(const std::function<bool()>& condition, int milliseconds = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

// The host's window holds the editor as its child, as plug-in hosts do.
struct OnScreenEditor
{
    OnScreenEditor()
    {
        editor = std::make_unique<OrvaneAudioProcessorEditor>(processor);
        window.setOpaque(true);
        window.setBounds(20, 20, editor->getWidth(), editor->getHeight());
        window.addAndMakeVisible(*editor);
        window.addToDesktop(0);
        window.setVisible(true);
    }

    ~OnScreenEditor() { close(); }

    void close() { editor.reset(); }

    OrvaneAudioProcessor processor;
    juce::Component window;
    std::unique_ptr<OrvaneAudioProcessorEditor> editor;
};

} // namespace orvane::test
