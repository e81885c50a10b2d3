#include "PluginEditor.h"

#include "PlatePage.h"
#include "PlateState.h"
#include "ProcessorPlateHost.h"
#include "PluginProcessor.h"

OrvaneAudioProcessorEditor::OrvaneAudioProcessorEditor(OrvaneAudioProcessor& owner)
    : OrvaneAudioProcessorEditor(owner, std::make_unique<orvane::ui::ProcessorPlateHost>(owner))
{
}

OrvaneAudioProcessorEditor::OrvaneAudioProcessorEditor(juce::AudioProcessor& owner,
                                                       std::unique_ptr<orvane::ui::PlateHost> plateHost)
    : juce::AudioProcessorEditor(owner), host(std::move(plateHost))
{
    plate = std::make_unique<orvane::ui::PlatePage>(*host);
    addAndMakeVisible(*plate);
    setResizable(true, false);
    setResizeLimits(kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio(1.5);
    setSize(kDefaultWidth, kDefaultHeight);
    startTimer(250);
}

OrvaneAudioProcessorEditor::~OrvaneAudioProcessorEditor()
{
    stopTimer();
    plate.reset();
}

void OrvaneAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff1f1914));
}

void OrvaneAudioProcessorEditor::resized()
{
    const float scale = static_cast<float>(getWidth()) / static_cast<float>(orvane::ui::kPageWidth);
    plate->setTransform(juce::AffineTransform::scale(scale));
}

// A host that hides the editor itself, rather than its window, tells only the
// editor; the page must hear of it to stop its timer and let go.
void OrvaneAudioProcessorEditor::visibilityChanged()
{
    if (plate != nullptr)
        plate->visibilityChanged();
}

void OrvaneAudioProcessorEditor::timerCallback()
{
    // Waits until the window is really on screen before the page animates.
    if (shown || !isShowing())
        return;
    shown = true;
    plate->visibilityChanged();
    // The computer keys play at once, without a click on the plate first.
    if (plate->isShowing())
        plate->state().keys.grabKeyboardFocus();
    stopTimer();
}
