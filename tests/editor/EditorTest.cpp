// The editor window on the real processor, and the snapshots it writes.
#include "FakePlateHost.h"
#include "PlateCurves.h"
#include "PlateState.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "Snapshot.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane::ui;

namespace
{
// Folder for the written images, set by the build through ORVANE_EDITOR_TEST_OUTPUT.
const juce::File kOutput(ORVANE_EDITOR_TEST_OUTPUT);

// mat00 is the transform's x scale; it equals the page scale while the transform has no rotation
// or shear.
float pageScale(OrvaneAudioProcessorEditor& editor)
{
    return editor.page().getTransform().mat00;
}

void pumpMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

} // namespace

// The page is laid out at 1600 by 1067 and scaled to fit the window: 1600 × 0.9 = 1440 and 1067 ×
// 0.9 ≈ 960.
TEST(Editor, OpensAt1440By960WithThePageAtScale09)
{
    OrvaneAudioProcessor processor;
    OrvaneAudioProcessorEditor editor(processor);
    EXPECT_EQ(editor.getWidth(), 1440);
    EXPECT_EQ(editor.getHeight(), 960);
    EXPECT_FLOAT_EQ(pageScale(editor), 0.9f);
    EXPECT_EQ(editor.page().getBounds(), juce::Rectangle<int>(0, 0, 1600, 1067));
    EXPECT_TRUE(editor.isResizable());
}

TEST(Editor, ResizesAtThreeToTwoWithinItsLimits)
{
    OrvaneAudioProcessor processor;
    OrvaneAudioProcessorEditor editor(processor);
    // The scale follows the window: 2160 / 1600 = 1.35 and 1080 / 1600 = 0.675.
    editor.setSize(2160, 1440);
    EXPECT_FLOAT_EQ(pageScale(editor), 1.35f);
    editor.setSize(1080, 720);
    EXPECT_FLOAT_EQ(pageScale(editor), 0.675f);

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), 1.5);
    const juce::Rectangle<int> requests[] = { { 0, 0, 3000, 2000 }, { 0, 0, 500, 300 }, { 0, 0, 1700, 800 },
                                              { 0, 0, 1300, 1300 } };
    for (const auto& request : requests)
    {
        SCOPED_TRACE(request.toString());
        juce::Rectangle<int> bounds = request;
        // The four trailing flags stretch from the bottom right, as a corner drag does; each too
        // large, too small or off-ratio request must come back within 1080 to 2160 by 720 to 1440
        // and within 1.5 pixels of 3:2.
        constrainer->checkBounds(bounds, editor.getBounds(), {}, false, false, true, true);
        EXPECT_GE(bounds.getWidth(), 1080);
        EXPECT_LE(bounds.getWidth(), 2160);
        EXPECT_GE(bounds.getHeight(), 720);
        EXPECT_LE(bounds.getHeight(), 1440);
        EXPECT_NEAR(bounds.getWidth(), 1.5 * bounds.getHeight(), 1.5);
    }
}

TEST(Editor, HiddenEditorKeepsPollingAndDoesNotAnimate)
{
    OrvaneAudioProcessor processor;
    OrvaneAudioProcessorEditor editor(processor);
    // The editor is never put on screen, so after 600 ms of messages it still has not shown and
    // its page must not have started animating.
    pumpMessages(600);
    EXPECT_FALSE(editor.hasShown());
    EXPECT_FALSE(editor.page().animating());
}

TEST(Editor, NewEditorIgnoresAnOldSong)
{
    OrvaneAudioProcessor processor;
    // The 700 entries go in before the editor exists; its page starts with feedSeen at 700 and
    // finds nothing new, so an old phrase is not taken as fresh song.
    orvane::test::singPhrase(processor.getPlateFeed(), 700, 3400.0f, 1500.0f, 0.11f, 50, 4);
    OrvaneAudioProcessorEditor editor(processor);
    EXPECT_EQ(editor.page().state().feedSeen, 700u);
    EXPECT_FALSE(editor.page().state().takeNewFeedEntry().has_value());
}

TEST(Editor, SnapshotsAtRestAndSinging)
{
    OrvaneAudioProcessor processor;
    const juce::File rest = kOutput.getChildFile("plate_at_rest.png");
    const juce::File singing = kOutput.getChildFile("plate_singing.png");
    {
        OrvaneAudioProcessorEditor editor(processor);
        editor.page().state().settleFit();
        ASSERT_TRUE(writePng(renderComponent(editor, 1.0f), rest));
    }
    orvane::test::singPhrase(processor.getPlateFeed(), 700, 3400.0f, 1500.0f, 0.11f, 50, 4);
    {
        OrvaneAudioProcessorEditor editor(processor);
        ASSERT_TRUE(poseSingingFromFeed(editor.page()));
        EXPECT_GT(editor.page().state().singEnv, 0.05);
        editor.page().state().settleFit();
        ASSERT_TRUE(writePng(renderComponent(editor, 1.0f), singing));
    }
    const juce::Image a = juce::ImageFileFormat::loadFrom(rest);
    const juce::Image b = juce::ImageFileFormat::loadFrom(singing);
    ASSERT_TRUE(a.isValid() && b.isValid());
    EXPECT_EQ(a.getWidth(), 1440);
    EXPECT_EQ(a.getHeight(), 960);
    // The pen trace: the singing plate has ink in Fig. 4 where the resting one has paper.
    int differing = 0;
    // Page coordinates times the 0.9 scale give window pixels: rows 783 to 845 and columns 72 to
    // 899.
    for (int y = juce::roundToInt(870 * 0.9f); y < juce::roundToInt(940 * 0.9f); ++y)
        for (int x = juce::roundToInt(80 * 0.9f); x < juce::roundToInt(1000 * 0.9f); ++x)
            differing += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    EXPECT_GT(differing, 500);
}
