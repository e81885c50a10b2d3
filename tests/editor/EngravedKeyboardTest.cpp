// The engraved keyboard on the page: its keys across its bounds, its labels,
// the velocity of a click, and the keys lit by notes from the host. The
// framework finds a key under the pointer only in a window on the display.
#include "OnScreenEditor.h"
#include "PlateFixture.h"

#include <gtest/gtest.h>

using namespace orvane::ui;
using orvane::test::NoteLog;
using orvane::test::OnScreenEditor;
using orvane::test::PlateOnProcessor;
using orvane::test::pointerAt;

namespace
{
// The keyboard is reached through the page's state.
PlateKeys& keysOf(OnScreenEditor& screen)
{
    return screen.editor->page().state().keys;
}
} // namespace

TEST(EngravedKeyboard, TwentyNineWhiteKeysFillItsBoundsWithNoScrollButtons)
{
    ASSERT_TRUE(orvane::test::hasDisplay());
    OnScreenEditor screen;
    PlateKeys& keys = keysOf(screen);
    EXPECT_EQ(keys.getParentComponent(), &screen.editor->page());
    // The range 48 to 96 holds exactly 29 white keys, which share the 966 width at 966 / 29 ≈
    // 33.31 each.
    EXPECT_EQ(keys.getBounds(), juce::Rectangle<int>(44, 956, 966, 56));
    EXPECT_EQ(keys.getRangeStart(), 48);
    EXPECT_EQ(keys.getRangeEnd(), 96);
    for (auto* child : keys.getChildren())
        EXPECT_FALSE(child->isVisible()) << "a scroll button shows";

    int whiteKeys = 0;
    float right = 0.0f;
    // Walking the white keys left to right, each must start where the last ended, so they leave no
    // gap or overlap and finish at 966.
    for (int note = 48; note <= 96; ++note)
    {
        if (juce::MidiMessage::isMidiNoteBlack(note))
            continue;
        const auto key = keys.getRectangleForKey(note);
        EXPECT_NEAR(key.getX(), right, 1e-3) << note;
        EXPECT_NEAR(key.getWidth(), 966.0 / 29.0, 1e-4) << note;
        right = key.getRight();
        ++whiteKeys;
    }
    EXPECT_EQ(whiteKeys, 29);
    EXPECT_NEAR(right, 966.0f, 1e-3);
    // Both end keys answer a press right at the keyboard's ends.
    EXPECT_EQ(keys.getNoteAndVelocityAtPosition({ 0.4f, 50.0f }).note, 48);
    EXPECT_EQ(keys.getNoteAndVelocityAtPosition({ 965.4f, 50.0f }).note, 96);
}

// Collected as "label@note" over 48 to 96, so any extra label, or a label on the wrong note,
// changes the joined string.
TEST(EngravedKeyboard, OnlyTheFiveCKeysAreLabelled)
{
    juce::StringArray labels;
    for (int note = 48; note <= 96; ++note)
        if (const auto label = whiteKeyLabel(note); label.isNotEmpty())
            labels.add(label + "@" + juce::String(note));
    EXPECT_EQ(labels.joinIntoString(" "), "C3@48 C4@60 C5@72 C6@84 C7@96");
}

TEST(EngravedKeyboard, EveryClickSoundsAndLowerOnTheKeyIsLouder)
{
    ASSERT_TRUE(orvane::test::hasDisplay());
    OnScreenEditor screen;
    PlateKeys& keys = keysOf(screen);
    // Each row is a pointer height on one key and the velocity range a press there must give.
    struct Case
    {
        const char* what;
        int note;
        float y;
        int lowest, highest; // MIDI velocity
    };
    // Velocity grows down the key: 28 of a white key's 56 gives about 51 and its bottom about 101,
    // while the very top still gives 1, not 0, since a MIDI note-on at velocity 0 counts as a
    // note-off.
    const Case cases[] = {
        { "top edge of a white key", 62, 0.0f, 1, 1 },
        { "just below the top of a white key", 62, 0.3f, 1, 2 },
        { "middle of a white key", 62, 28.0f, 50, 52 },
        { "bottom of a white key", 62, 55.4f, 100, 102 },
        { "top edge of a black key", 61, 0.0f, 1, 2 },
        { "bottom of a black key", 61, 33.0f, 99, 101 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh log per row, so each press and release is checked alone as exactly one note-on
        // followed by one note-off.
        NoteLog notes(screen.processor.getKeyboardState());
        const auto x = keys.getRectangleForKey(c.note).getCentreX();
        keys.mouseDown(pointerAt(keys, { x, c.y }));
        keys.mouseUp(pointerAt(keys, { x, c.y }));
        ASSERT_EQ(notes.notes.size(), 2u);
        EXPECT_TRUE(notes.notes[0].on);
        EXPECT_EQ(notes.notes[0].note, c.note);
        EXPECT_GE(notes.notes[0].velocity, c.lowest);
        EXPECT_LE(notes.notes[0].velocity, c.highest);
        EXPECT_FALSE(notes.notes[1].on);
    }
}

TEST(EngravedKeyboard, DraggingAlongTheTopEdgeKeepsEveryNoteAudible)
{
    ASSERT_TRUE(orvane::test::hasDisplay());
    OnScreenEditor screen;
    PlateKeys& keys = keysOf(screen);
    NoteLog notes(screen.processor.getKeyboardState());
    // Starts 2 in from the left of key 60 at height 0, where a press gives the least velocity,
    // then slides across 62, 64 and 65.
    keys.mouseDown(pointerAt(keys, { keys.getRectangleForKey(60).getX() + 2.0f, 0.0f }));
    for (int note : { 62, 64, 65 })
        keys.mouseDrag(pointerAt(keys, { keys.getRectangleForKey(note).getCentreX(), 0.0f }));
    keys.mouseUp(pointerAt(keys, { keys.getRectangleForKey(65).getCentreX(), 0.0f }));
    int ons = 0;
    for (const auto& n : notes.notes)
        if (n.on)
        {
            ++ons;
            EXPECT_GE(n.velocity, 1) << n.note;
        }
    // One note-on for each of 60, 62, 64 and 65, each at velocity 1 or more, and nothing left on
    // after the release.
    EXPECT_EQ(ons, 4);
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE(screen.processor.getKeyboardState().isNoteOn(1, note)) << note;
}

TEST(EngravedKeyboard, ADragAboveTheKeysPlaysNoKeyUnderIt)
{
    ASSERT_TRUE(orvane::test::hasDisplay());
    OnScreenEditor screen;
    PlateKeys& keys = keysOf(screen);
    auto at = [&keys](int note, float y) { return pointerAt(keys, { keys.getRectangleForKey(note).getCentreX(), y }); };
    // The framework takes a point to whole units: -0.5 would still be on the keys.
    for (const float above : { -1.0f, -20.0f })
    {
        SCOPED_TRACE(above);
        NoteLog notes(screen.processor.getKeyboardState());
        keys.mouseDown(at(60, 40.0f));
        keys.mouseDrag(at(60, above)); // up off the keys
        keys.mouseDrag(at(64, above)); // along above them
        keys.mouseDrag(at(67, above));
        keys.mouseDrag(at(65, 40.0f)); // and back down onto them
        keys.mouseUp(at(65, 40.0f));
        juce::StringArray played;
        for (const auto& n : notes.notes)
            played.add((n.on ? "on " : "off ") + juce::String(n.note));
        // Leaving the keys ends 60, passing over 64 and 67 above them plays nothing, and coming
        // back down onto 65 starts it afresh.
        EXPECT_EQ(played.joinIntoString(", "), "on 60, off 60, on 65, off 65");
        for (int note = 0; note < 128; ++note)
            EXPECT_FALSE(screen.processor.getKeyboardState().isNoteOn(1, note)) << note;
    }
}

TEST(EngravedKeyboard, HostNotesOnAnyChannelLightTheKeysOchre)
{
    PlateOnProcessor f;
    PlateKeys& keys = f.state().keys;
    f.processor.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> audio(2, 256);
    struct Case
    {
        int channel, note;
    };
    // Channels 1, 10 and 16 must each light their key, so the display must not filter on channel.
    for (const Case c : { Case { 1, 60 }, Case { 10, 61 }, Case { 16, 95 } })
    {
        SCOPED_TRACE(c.note);
        // Lower on a white key, upper on a black one: away from the label and the outline.
        const auto key = keys.getRectangleForKey(c.note);
        // The pixel is 4 in from the key's left, at height 50 on a white key and 20 on a black
        // one.
        const juce::Point<int> inside(juce::roundToInt(key.getX() + 4.0f),
                                      juce::MidiMessage::isMidiNoteBlack(c.note) ? 20 : 50);
        auto colourAt = [&] { return keys.createComponentSnapshot(keys.getLocalBounds()).getPixelAt(inside.x, inside.y); };

        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(c.channel, c.note, 0.7f), 0);
        // The note-on goes in through processBlock, as a host's would, and the key must be ochre
        // at the next snapshot.
        f.processor.processBlock(audio, midi);
        EXPECT_EQ(colourAt(), ink::ochre);

        midi.clear();
        midi.addEvent(juce::MidiMessage::noteOff(c.channel, c.note), 0);
        f.processor.processBlock(audio, midi);
        // After the matching note-off in the next block the same pixel must have left ochre.
        EXPECT_NE(colourAt(), ink::ochre);
    }
    // Pairs with the prepareToPlay above.
    f.processor.releaseResources();
}

TEST(EngravedKeyboard, HoveredBlackKeyIsDrawnInTheSoftInk)
{
    ASSERT_TRUE(orvane::test::hasDisplay());
    OnScreenEditor screen;
    PlateKeys& keys = keysOf(screen);
    const auto key = keys.getRectangleForKey(66);
    // Key 66 is black, and height 15 is well above the 33 the velocity test uses for a black key's
    // bottom, so the point is on it.
    const juce::Point<float> over(key.getCentreX(), 15.0f);
    auto colourAt = [&] { return keys.createComponentSnapshot(keys.getLocalBounds()).getPixelAt(juce::roundToInt(over.x), 15); };
    // Unhovered, the black key is plain ink; a mouse move over it alone must switch it to the soft
    // ink.
    EXPECT_EQ(colourAt(), ink::ink);
    keys.mouseMove(pointerAt(keys, over));
    EXPECT_EQ(colourAt(), ink::soft);
}
