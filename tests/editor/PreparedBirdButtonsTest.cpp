// The specimen buttons, the anatomy switch and Sing on the real processor:
// what the host hears (values inside change gestures, one gesture per
// parameter per morph) and what the plate shows.
#include "FakePlateHost.h"
#include "GestureLog.h"
#include "PlateFixture.h"
#include "Snapshot.h"
#include "PreparedBirds.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane::ui;
using orvane::test::GestureLog;
using orvane::test::NoteLog;
using orvane::test::PlateOnProcessor;
using Kind = GestureLog::Kind;
using fenwip::model::anatomy::field;
using fenwip::model::anatomy::Params;

namespace
{
// One button's caption and the eleven anatomy values its glide ends on, stored in kIds order, so
// values[k] pairs with kIds[k] and with field(params, k).
struct Bird
{
    const char* name;
    double values[11]; // size, trachea, pouch, beak, gape, lips, tuning, twin, buzz, tremor, breath
};

// Row i must match plate button i, which the parameterised test asserts before anything else. The
// finch row must equal a default Params in every field, since pressing button 0 on a fresh plate
// is expected to write no values at all.
const Bird kBirds[] = {
    { "The finch", { 1, 33, 1, 8, 0.5, 0, 1, 0, 0, 0, 0 } },
    { "Long-necked", { 1, 72, 1, 8, 0.5, 0, 0.35, 0, 0, 0, 0 } },
    { "Small-throated", { 1, 33, 0.32, 8, 0.8, 0, 1, 0, 0, 0, 0 } },
    { "Heavy-billed", { 1, 33, 1, 17, 0.15, 0.5, 1, 0, 0, 0, 0 } },
    { "Two-voiced", { 1, 33, 1, 8, 0.5, 0.2, 1, 7, 0, 0, 0 } },
    { "Rattler", { 1.25, 33, 1, 8, 0.5, 0.6, 1, 0, 0.85, 0, 0 } },
    { "Trembler", { 1, 33, 1, 8, 0.5, 0, 1, 0, 0, 0.75, 0.35 } },
    { "Giant", { 2, 40, 1.4, 8, 0.5, 0.45, 1, 0, 0.25, 0, 0 } },
};

// Writes every field as a plain value, one parameter at a time, from outside any gesture. Callers
// then run a tick so the plate reads the new bird before they go on.
void setBird(PlateOnProcessor& f, const Bird& bird)
{
    for (int k = 0; k < 11; ++k)
        f.setPlain(kIds[static_cast<size_t>(k)], static_cast<float>(bird.values[k]));
}

// Each parameter needs exactly one begin and one end, even one whose value never moves. A second
// begin, or a missing end, fails with that parameter's id.
void expectOneGesturePerAnatomyParameter(const GestureLog& log)
{
    for (const char* id : kIds)
    {
        EXPECT_EQ(log.count(Kind::Begin, id), 1) << id;
        EXPECT_EQ(log.count(Kind::End, id), 1) << id;
    }
}

} // namespace

// The parameter is a button index from 0 to 7, used for both kBirds and the plate's buttons.
class SpecimenButton : public ::testing::TestWithParam<int>
{
};

TEST_P(SpecimenButton, GlidesToTheBirdInsideOneGesturePerParameter)
{
    const int index = GetParam();
    const Bird& bird = kBirds[index];
    PlateOnProcessor f;
    // If the plate's button order drifted from kBirds, every check below would compare against the
    // wrong bird, so this stops the test first.
    ASSERT_EQ(f.state().buttons[static_cast<size_t>(index)].label, bird.name);
    // The log must be attached before the press, or the begins the press opens would go
    // unrecorded.
    GestureLog log(f.processor);

    f.press(index);
    // The half-time test reaches progress 0.5 at 0.275 s, which puts a whole glide near 0.55 s, so
    // 0.7 s lets it finish.
    f.run(0.7);

    EXPECT_EQ(log.report(), "");
    expectOneGesturePerAnatomyParameter(log);
    const Params held = f.processor.anatomyParams();
    for (int k = 0; k < 11; ++k)
    {
        const char* id = kIds[static_cast<size_t>(k)];
        SCOPED_TRACE(id);
        // The start is a default Params, which assumes a fresh processor holds the defaults.
        const double start = field(Params {}, k), target = bird.values[k];
        const std::vector<float> written = log.values(id);
        if (start == target)
        {
            // An unchanged field gets no value writes, yet expectOneGesturePerAnatomyParameter
            // still demands its begin and end.
            EXPECT_TRUE(written.empty());
            EXPECT_EQ(field(held, k), target);
        }
        else
        {
            // The last write is the target itself, as exactly as the host's value can say it.
            auto* parameter = f.processor.getParameterTree().getParameter(id);
            ASSERT_FALSE(written.empty());
            // This is an exact comparison in the host's 0..1 form: the final write must be the
            // target's own normalised value, not merely a nearby one.
            EXPECT_EQ(log.normalisedValues(id).back(), parameter->convertTo0to1(static_cast<float>(target)));
            const auto& range = fenwip::model::anatomy::kParamRanges[k];
            // The tolerance is a millionth of the field's span; a span of 100 allows 1e-4.
            EXPECT_NEAR(field(held, k), target, 1e-6 * (range.max - range.min));
            // A changed value glides: several steps, each nearer the target.
            EXPECT_GT(written.size(), 10u);
            // Seeded with the start, so even the first write must land no farther from the target
            // than the default did.
            double previous = start;
            for (float v : written)
            {
                // The 1e-6 slack absorbs float rounding once the steps are tiny near the target.
                EXPECT_LE(std::abs(target - v), std::abs(target - previous) + 1e-6);
                previous = v;
            }
        }
    }
    EXPECT_TRUE(f.state().buttons[static_cast<size_t>(index)].on());
    // Once the glide has ended, no morph may remain pending.
    EXPECT_FALSE(f.state().morph.has_value());
}

INSTANTIATE_TEST_SUITE_P(EightBirds, SpecimenButton, ::testing::Range(0, 8));

TEST(SpecimenButtons, TheBirdOnShowStillOpensAndClosesItsGesturesAndStaysLit)
{
    PlateOnProcessor f;
    GestureLog log(f.processor);
    f.press(0);
    // Forty ticks of 16 ms cover 0.64 s. The finch button must stay lit at every one of them, not
    // only at the end.
    for (int i = 0; i < 40; ++i)
    {
        f.run(0.016);
        ASSERT_TRUE(f.state().buttons[0].on()) << "tick " << i;
    }
    EXPECT_EQ(log.report(), "");
    expectOneGesturePerAnatomyParameter(log);
    for (const char* id : kIds)
        EXPECT_TRUE(log.values(id).empty()) << id;
}

TEST(SpecimenButtons, GiantAtHalfTimeWritesRootTwoForSize)
{
    PlateOnProcessor f;
    GestureLog log(f.processor);
    f.press(7);
    // The first argument is the span to run and the second is the step, so this is eleven 25 ms
    // ticks.
    f.run(0.275, 0.025); // progress 0.5, weight 0.5
    const std::vector<float> sizes = log.values("anat.size");
    ASSERT_FALSE(sizes.empty());
    // Size grows geometrically: 1 × (2/1)^0.5 ≈ 1.41421, where a linear blend would give 1.5.
    EXPECT_NEAR(sizes.back(), std::sqrt(2.0), 2e-6);
}

TEST(SpecimenButtons, SecondSpecimenMidMorphGlidesOnFromTheValuesOnShow)
{
    PlateOnProcessor f;
    GestureLog log(f.processor);
    f.press(7); // Giant
    f.run(0.2);
    // These are the values on show part-way through the Giant glide, with size strictly between
    // its start of 1 and its target of 2.
    const Params shown = f.state().current;
    ASSERT_GT(shown.size, 1.2);
    ASSERT_LT(shown.size, 1.9);
    // Only events after this index belong to the second press.
    const size_t before = log.events.size();
    f.press(6); // Trembler
    f.run(0.016);
    // The first step after the press lies just beside the values on show.
    for (size_t e = before; e < log.events.size(); ++e)
    {
        const auto& event = log.events[e];
        // The second press reuses the gestures the first one opened, so the whole run still shows
        // one begin and end per parameter.
        ASSERT_EQ(event.kind, Kind::Value) << "no gesture opens or closes at the second press";
        for (int k = 0; k < 11; ++k)
            if (event.id == kIds[static_cast<size_t>(k)])
            {
                const auto& range = fenwip::model::anatomy::kParamRanges[k];
                // Within 1% of the span of the shown value means the new glide starts from where
                // the plate stood, not from the finch or from the Giant.
                EXPECT_NEAR(event.plain, field(shown, k), 0.01 * (range.max - range.min)) << event.id;
            }
    }
    f.run(0.7);
    EXPECT_EQ(log.report(), "");
    expectOneGesturePerAnatomyParameter(log);
    EXPECT_TRUE(showsSpecimen(f.processor.anatomyParams(), specimens()[6].params));
    // Exact equality holds because the final write lands exactly on the Trembler's tremor of 0.75
    // and size of 1.
    EXPECT_EQ(f.processor.anatomyParams().tremor, 0.75);
    EXPECT_EQ(f.processor.anatomyParams().size, 1.0);
}

TEST(SpecimenButtons, DoubleClickResetGlidesOnePartBackAndSkipsTheOthers)
{
    PlateOnProcessor f;
    setBird(f, kBirds[3]); // Heavy-billed: beak 17, gape 0.15, lips 0.5
    f.run(0.016);
    // The log is created after setBird, so only the reset's events are counted.
    GestureLog log(f.processor);
    // Index 3 is the field kIds[3] and kBirds' value at [3]; only that part moves back, to the
    // finch's 8.
    f.state().morphPartToFinch(3); // beak_mm
    f.run(0.7);
    EXPECT_EQ(log.report(), "");
    expectOneGesturePerAnatomyParameter(log);
    for (const char* id : kIds)
        if (juce::String(id) != "anat.beak_mm")
            EXPECT_TRUE(log.values(id).empty()) << id;
    const Params held = f.processor.anatomyParams();
    EXPECT_EQ(held.beak_mm, 8.0);
    // These are float compares because gape and lips passed through float parameters when setBird
    // wrote them.
    EXPECT_FLOAT_EQ(static_cast<float>(held.gape), 0.15f);
    EXPECT_FLOAT_EQ(static_cast<float>(held.lips), 0.5f);
}

TEST(SpecimenButtons, AGestureHeldElsewhereAndAMorphGiveTheHostOneGesture)
{
    // A double-click on a handle morphs the part the second press has just grabbed.
    PlateOnProcessor f;
    GestureLog log(f.processor);
    auto& gestures = f.state().gestures;
    // The handle and the morph are two owners of one host gesture: the host sees a begin when the
    // first owner claims and an end when the last one lets go.
    gestures.claim("anat.beak_mm", GestureOwner::Handle);
    f.state().morphPartToFinch(3);
    gestures.claim("anat.beak_mm", GestureOwner::Handle); // claimed again: no second begin
    gestures.release("anat.beak_mm", GestureOwner::Handle);
    // The handle has released, but the morph's claim alone keeps the gesture open.
    EXPECT_TRUE(gestures.isOpen("anat.beak_mm")); // the morph still holds it
    gestures.release("anat.beak_mm", GestureOwner::Handle); // released again: no end
    f.run(0.7);
    // Ending the morph drops the last claim, and only then does the host see the end.
    EXPECT_FALSE(gestures.isOpen("anat.beak_mm"));
    EXPECT_EQ(log.report(), "");
    expectOneGesturePerAnatomyParameter(log);
}

TEST(SpecimenButtons, TheFinchTakesAwayFig3sDashedComparison)
{
    PlateOnProcessor f;
    setBird(f, kBirds[1]); // Long-necked
    f.run(0.016);
    // The rendered image is read in page coordinates at scale 1, so this rectangle indexes pixels
    // directly.
    const juce::Rectangle<int> fig3 { 1030, 446, 526, 222 };
    const juce::Image altered = renderPagePart(f.page, 1.0f, fig3);

    f.press(0);
    f.run(0.7);
    EXPECT_TRUE(isFinch(f.state().current));
    const juce::Image afterFinch = renderPagePart(f.page, 1.0f, fig3);

    PlateOnProcessor untouched; // a bird that never left the finch
    untouched.run(0.016);
    const juce::Image finch = renderPagePart(untouched.page, 1.0f, fig3);
    int differFromFinch = 0, differFromAltered = 0;
    // A one-pixel border is left out of both counts.
    for (int y = fig3.getY() + 1; y < fig3.getBottom() - 1; ++y)
        for (int x = fig3.getX() + 1; x < fig3.getRight() - 1; ++x)
        {
            differFromFinch += afterFinch.getPixelAt(x, y) != finch.getPixelAt(x, y) ? 1 : 0;
            differFromAltered += afterFinch.getPixelAt(x, y) != altered.getPixelAt(x, y) ? 1 : 0;
        }
    EXPECT_EQ(differFromFinch, 0);
    // More than 1000 pixels must have differed from the long-necked drawing, which shows that a
    // zero count against the untouched finch means something.
    EXPECT_GT(differFromAltered, 1000);
}

TEST(AnatomySwitch, ButtonsWriteItInsideItsOwnGesture)
{
    PlateOnProcessor f;
    GestureLog log(f.processor);
    struct Step
    {
        int button;
        float value;
        bool asRecordedLit;
    };
    // Pressing As recorded twice still gives the second press its own begin, write and end.
    const Step steps[] = { { orvane::test::kAsRecorded, 0.0f, true },
                           { orvane::test::kAsRecorded, 0.0f, true },
                           { orvane::test::kThisSpecimen, 1.0f, false } };
    int presses = 0;
    for (const Step& step : steps)
    {
        f.press(step.button);
        ++presses;
        f.run(0.016);
        EXPECT_EQ(log.values("anat.on").back(), step.value);
        EXPECT_EQ(f.state().buttons[orvane::test::kAsRecorded].on(), step.asRecordedLit);
        EXPECT_EQ(f.state().buttons[orvane::test::kThisSpecimen].on(), !step.asRecordedLit);
    }
    EXPECT_EQ(log.report(), "");
    // Three presses give three gestures, one for each press, including the repeated one.
    EXPECT_EQ(log.count(Kind::Begin, "anat.on"), presses);
    EXPECT_EQ(log.count(Kind::End, "anat.on"), presses);
}

TEST(AnatomySwitch, HostAutomationLightsAsRecorded)
{
    struct Case
    {
        float normalised;
        bool asRecorded;
    };
    // The switch reads off below 0.5 and on from 0.5 upward, so 0.49 lights As recorded and 0.5
    // does not.
    const Case cases[] = { { 0.0f, true }, { 0.49f, true }, { 0.5f, false }, { 1.0f, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.normalised);
        PlateOnProcessor f;
        f.processor.getParameterTree().getParameter("anat.on")->setValueNotifyingHost(c.normalised);
        f.run(0.016);
        EXPECT_EQ(f.state().anatomyOn, !c.asRecorded);
        EXPECT_EQ(f.state().buttons[orvane::test::kAsRecorded].on(), c.asRecorded);
        // A lit button is drawn with an inked face.
        const auto face = f.state().buttons[orvane::test::kAsRecorded].rect.getTopLeft().toInt() + juce::Point<int>(4, 4);
        const juce::Image panel = renderPagePart(f.page, 1.0f, { 1030, 680, 526, 332 });
        EXPECT_EQ(panel.getPixelAt(face.x, face.y) == ink::ink, c.asRecorded);
    }
}

TEST(Sing, HoldsD5ForFourPointTwoSecondsOrUntilPressedAgain)
{
    struct Case
    {
        const char* what;
        double secondPressAfter; // seconds; negative: never pressed again
        double offAfterAtLeast, offBefore;
    };
    // Each case gives a window: the note must still sound at offAfterAtLeast and be off by
    // offBefore.
    const Case cases[] = {
        { "runs out", -1.0, 4.15, 4.25 },
        { "second press", 1.0, 0.99, 1.01 },
        { "double click", 0.0, 0.0, 0.01 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlateOnProcessor f;
        NoteLog notes(f.processor.getKeyboardState());
        f.press(orvane::test::kSing);
        ASSERT_FALSE(notes.notes.empty());
        EXPECT_TRUE(notes.notes[0].on);
        EXPECT_EQ(notes.notes[0].channel, 1);
        // 74 is D5 in the numbering where 72 is C5, the same numbering the real-window test uses
        // for the key A.
        EXPECT_EQ(notes.notes[0].note, 74);
        // 0.8 × 127 = 101.6, which rounds to 102.
        EXPECT_EQ(notes.notes[0].velocity, 102); // 0.8
        EXPECT_TRUE(f.state().buttons[orvane::test::kSing].on());

        double elapsed = 0.0;
        if (c.secondPressAfter >= 0.0)
        {
            f.run(c.secondPressAfter);
            elapsed = c.secondPressAfter;
            f.press(orvane::test::kSing);
        }
        else
        {
            // Steps of 10 ms make the check land within one step of each bound.
            f.run(c.offAfterAtLeast, 0.01);
            elapsed = c.offAfterAtLeast;
            EXPECT_TRUE(f.processor.getKeyboardState().isNoteOn(1, 74)) << "sounding at " << elapsed << " s";
            // The remaining 0.1 s, run in 10 ms steps, crosses the 4.2 s mark.
            f.run(c.offBefore - c.offAfterAtLeast, 0.01);
            elapsed = c.offBefore;
        }
        EXPECT_FALSE(f.processor.getKeyboardState().isNoteOn(1, 74)) << "still sounding at " << elapsed << " s";
        ASSERT_EQ(notes.notes.size(), 2u);
        EXPECT_FALSE(notes.notes[1].on);
        EXPECT_EQ(notes.notes[1].note, 74);
        EXPECT_FALSE(f.state().buttons[orvane::test::kSing].on());
        // Five more seconds run past the 4.2 s timer, to show that a note stopped early gets no
        // second note-off.
        f.run(5.0, 0.05);
        EXPECT_EQ(notes.notes.size(), 2u) << "one note-off only";
    }
}

TEST(SpecimenButtons, MissingParametersAreSkipped)
{
    orvane::test::FakePlateHost host; // has no parameters at all
    PlatePage page(host);
    double milliseconds = 0.0;
    // The test clock lets each tick advance exactly 16 ms.
    page.state().useClock([&] { return milliseconds; });
    // Button 7 is the Giant, pressed with no parameter to write.
    page.state().buttons[7].action();
    page.state().buttons[orvane::test::kAsRecorded].action();
    for (int i = 0; i < 40; ++i)
    {
        milliseconds += 16.0;
        page.state().tick();
    }
    // Forty ticks of 16 ms, 640 ms in all, are enough for the morph to finish even with nothing to
    // write.
    EXPECT_FALSE(page.state().morph.has_value());
    EXPECT_TRUE(page.state().anatomyOn); // no switch: the anatomy counts as on
    // With no parameters to receive writes, the values on show never leave the finch.
    EXPECT_TRUE(isFinch(page.state().current));
}
