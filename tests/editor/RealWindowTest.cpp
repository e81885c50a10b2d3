// The editor in a real window: the computer keys reach the engraved keyboard
// through the display server, as a user's typing does.
#include "OnScreenEditor.h"
#include "PlateFixture.h"
#include "PlateState.h"

#include <gtest/gtest.h>

using orvane::test::NoteLog;
using orvane::test::OnScreenEditor;
using orvane::test::pumpUntil;

namespace
{
// Types one key through the display server (a synthetic X key press and release).
bool typeKey(const char* key)
{
    juce::ChildProcess xdotool;
    if (!xdotool.start(juce::StringArray { "xdotool", "key", "--delay", "60", key }))
        return false;
    pumpUntil([&] { return !xdotool.isRunning(); }, 10000);
    return xdotool.getExitCode() == 0;
}
} // namespace

TEST(RealWindow, ComputerKeysAAndKPlayC5AndC6)
{
    ASSERT_TRUE(orvane::test::hasDisplay()) << "needs a display: run under xvfb-run, as scripts/test.sh does";
    OnScreenEditor screen;
    auto& keys = screen.editor->page().state().keys;
    ASSERT_TRUE(pumpUntil([&] { return screen.editor->hasShown() && keys.hasKeyboardFocus(false); }))
        << "the keyboard never took the focus";
    NoteLog notes(screen.processor.getKeyboardState());

    struct Case
    {
        const char* key;
        int note;
    };
    for (const Case c : { Case { "a", 72 }, Case { "k", 84 } })
    {
        SCOPED_TRACE(c.key);
        notes.notes.clear();
        ASSERT_TRUE(typeKey(c.key)) << "xdotool failed";
        ASSERT_TRUE(pumpUntil([&] { return notes.notes.size() >= 2; }, 3000)) << "no note-on and note-off";
        EXPECT_TRUE(notes.notes[0].on);
        EXPECT_EQ(notes.notes[0].channel, 1);
        EXPECT_EQ(notes.notes[0].note, c.note);
        EXPECT_EQ(notes.notes[0].velocity, 102);
        EXPECT_FALSE(notes.notes[1].on);
        EXPECT_EQ(notes.notes[1].note, c.note);
    }
}
