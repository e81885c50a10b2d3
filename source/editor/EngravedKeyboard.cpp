#include "EngravedKeyboard.h"

#include "Ink.h"
#include "Typography.h"

#include <algorithm>

namespace orvane::ui
{

PlateKeys::PlateKeys(juce::MidiKeyboardState& keyboardState)
    : juce::MidiKeyboardComponent(keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    // The plate shows between and under the keys: no separators, no shadow.
    setColour(whiteNoteColourId, juce::Colours::transparentBlack);
    setColour(keySeparatorLineColourId, juce::Colours::transparentBlack);
    setColour(shadowColourId, juce::Colours::transparentBlack);
    setBlackNoteLengthProportion(0.6f);
    setBlackNoteWidthProportion(0.6f);
    setOctaveForMiddleC(4);
    setKeyPressBaseOctave(6); // A plays C5
    setVelocity(kVelocity, true);
    setWantsKeyboardFocus(true);
    setOpaque(false);
    setHelpText("Click or drag to play; the computer keys play too (A W S E D F...). A MIDI keyboard lights it.");
    setAvailableRange(kLowestNote, kHighestNote);
    // The 29 white keys fill the width exactly; rounding must not make room
    // for the framework's scroll buttons, which would hide the end keys.
    setScrollButtonsVisible(false);
    setKeyWidth(966.0f / 29.0f);
    setLowestVisibleKey(kLowestNote);
}

PlateKeys::~PlateKeys() = default;

juce::String whiteKeyLabel(int note)
{
    return note % 12 == 0 ? "C" + juce::String(note / 12 - 1) : juce::String();
}

void PlateKeys::drawWhiteNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                              juce::Colour, juce::Colour)
{
    g.setColour(isDown ? ink::ochre : juce::Colour(isOver ? 0xa2f4ebd6u : 0xbff4ebd6u));
    g.fillRect(area);
    g.setColour(ink::ink);
    g.drawRect(area, 1.0f);
    if (const juce::String label = whiteKeyLabel(note); label.isNotEmpty())
        text(g, label, area.getCentreX(), area.getBottom() - 6.0f, Type::Scale, Anchor::Centre);
}

void PlateKeys::drawBlackNote(int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                              juce::Colour)
{
    g.setColour(isDown ? ink::ochre : isOver ? ink::soft : ink::ink);
    g.fillRect(area);
    g.setColour(ink::ink);
    g.drawRect(area, 1.0f);
}

// The framework scales the velocity by how far down the key the click lands,
// so a click on a key's top edge would send velocity 0, which receivers take
// for a note-off. The press is moved down just far enough to sound at 1/127.
// Only a point on a key is moved: a drag that leaves the keys upwards must
// not be pulled back onto the key under it.
juce::MouseEvent PlateKeys::withAudibleVelocity(const juce::MouseEvent& e)
{
    const juce::Point<float> p = e.position;
    if (getNoteAndVelocityAtPosition(p).note < 0)
        return e;
    const float length = static_cast<float>(getHeight());
    const float lowest = length / (127.0f * kVelocity) * 1.001f;
    return e.withNewPosition(juce::Point<float>(p.x, std::max(p.y, lowest)));
}

void PlateKeys::mouseDown(const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseDown(withAudibleVelocity(e));
}

void PlateKeys::mouseDrag(const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseDrag(withAudibleVelocity(e));
}

void PlateKeys::releaseHeldKeys()
{
    focusLost(juce::Component::focusChangedDirectly);
}

} // namespace orvane::ui
