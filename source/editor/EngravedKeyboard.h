#pragma once

// The engraved keyboard under Fig. 4: four octaves, C3 to C7, in the plate's
// inks. The framework's on-screen keyboard does the playing (clicks, drags,
// computer keys from A = C5, lighting from the keyboard state); only the
// keys' drawing is the plate's own.

#include <juce_audio_utils/juce_audio_utils.h>

namespace orvane::ui
{

class PlateKeys : public juce::MidiKeyboardComponent
{
public:
    static constexpr int kLowestNote = 48;  // C3
    static constexpr int kHighestNote = 96; // C7
    static constexpr float kVelocity = 0.8f;
    static inline const juce::Rectangle<int> kPageBounds { 44, 956, 966, 56 };

    explicit PlateKeys(juce::MidiKeyboardState& keyboardState);
    ~PlateKeys() override;

    void drawWhiteNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                       juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                       juce::Colour noteFillColour) override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;

    // Sends note-off for every key this keyboard holds down, by pointer or by
    // computer key (the same release the framework makes when focus goes).
    void releaseHeldKeys();

private:
    juce::MouseEvent withAudibleVelocity(const juce::MouseEvent& e);
};

// "C3" .. "C7" on the C keys, nothing on the others.
juce::String whiteKeyLabel(int note);

} // namespace orvane::ui
