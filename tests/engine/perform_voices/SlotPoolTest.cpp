/*
 * Tests the slot pool that assigns keys to voice slots: which slot a note takes or steals,
 * same-key restarts, release fades and when a slot is freed, the pan of each slot, leaving the
 * polyphonic layout, and the note seed and jitter helpers. Each test drives a PoolRun, which
 * renders every voice as a constant 1. Each slot's left buffer is therefore its gain times its
 * left pan, sample by sample, on a 32-sample grid where waiting notes start. Assertions read slot
 * state (active, held, seed, startPending) and scan those buffers for where fades begin and end.
 */
#include "PoolRun.h"

#include "control/NoteSeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace
{
using fenwip::control::PerformLayout;
using fenwip::control::SlotFade;
using fenwip::control::SlotPool;
using performtest::largestStep;
using performtest::PoolRun;
using performtest::slotOf;

// Counts only slots that are active and held, so a released slot that is still fading is not
// counted.
int heldCount(const SlotPool& pool)
{
    return pool.activeHeldCount();
}

TEST(SlotPool, RepeatingAHeldNoteFadesItOutThenRestartsItInItsSlot)
{
    PoolRun run;
    run.noteOn(60);
    run.run(3000);
    const int k = slotOf(run.pool, 60);
    ASSERT_EQ(k, 0);
    const auto firstSeed = run.pool.slot(k).seed;

    // The note-on arrives 7 samples past a grid step, so the restart cannot line up with the grid
    // by chance. After run(7), now() equals at.
    const int at = run.now() + 7; // off the grid
    run.run(7);
    run.pool.noteOn(60, 90, 4242u, 4);
    EXPECT_EQ(slotOf(run.pool, 60), k) << "the same key keeps its slot";
    EXPECT_NE(run.pool.slot(k).seed, firstSeed);
    run.run(1000);

    const auto& gain = run.left[(size_t) k];
    // Walks forward from the note-on to the first zero sample, which is where the old sound's
    // fade-out ends.
    int silentAt = at;
    while (silentAt < (int) gain.size() && gain[(size_t) silentAt] > 0.0f)
        ++silentAt;
    EXPECT_LE(silentAt - at, PoolRun::kFade) << "the old sound is out within a fade";
    // Walks on to the first non-zero sample after the silence. The raised-cosine fade-in starts at
    // exactly 0, so its first sample is backAt - 1.
    int backAt = silentAt;
    while (backAt < (int) gain.size() && gain[(size_t) backAt] == 0.0f)
        ++backAt;
    // For example, if the old sound is silent by sample 3247, the next step is 3264 (102 × 32),
    // whose gain is 0, so backAt is 3265.
    EXPECT_EQ((backAt - 1) % 32, 0) << "the new note starts (from 0) at a control step";
    // The silence lasts less than one control step: the new note waits only for the next grid
    // start.
    EXPECT_LT(backAt - silentAt, 32);
    EXPECT_NEAR(gain.back(), run.pool.slot(k).pan.now.left, 1e-6) << "and fades in fully";
}

TEST(SlotPool, StealsTheOldestReleasedSlotElseTheOldestHeld)
{
    struct Case
    {
        const char* name;
        int limit;
        std::function<void(PoolRun&)> before;
        int note;        // the note that must find a slot
        int stolenNote;  // whose slot it takes
        int heldAfter;
    };
    // heldAfter counts held slots after the steal. In the first case 69 takes the fading slot of
    // 60 on top of four held ones, giving 5, above the limit of 4. Taking a held slot keeps the
    // count.
    const Case cases[] = {
        {"a released slot while it fades", 4,
         [](PoolRun& r) {
             for (int n : {60, 62, 64, 65})
                 r.noteOn(n);
             // Two control steps pass so the four notes have started before 60 is released.
             r.run(64);
             r.pool.noteOff(60);
             r.noteOn(67); // four held again, 60 still fading
         },
         69, 60, 5},
        {"the oldest held without a released one", 4,
         [](PoolRun& r) {
             for (int n : {60, 62, 64, 65})
                 r.noteOn(n);
         },
         67, 60, 4},
        {"a cap below the voice limit", 2,
         [](PoolRun& r) {
             // With a limit of 2, the third note must steal even though free slots remain.
             r.noteOn(60, 2);
             r.noteOn(62, 2);
         },
         64, 60, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PoolRun run;
        c.before(run);
        const int expected = slotOf(run.pool, c.stolenNote);
        ASSERT_GE(expected, 0);
        EXPECT_EQ(run.pool.noteOn(c.note, 100, 7u, c.limit), expected);
        EXPECT_EQ(heldCount(run.pool), c.heldAfter);
    }
}

TEST(SlotPool, SeventeenQuickNotesStealInAgeOrder)
{
    PoolRun run;
    // A limit of 16 fills the slots in order: note 40 + n lands in slot n.
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(run.pool.noteOn(40 + n, 100, 1u + (unsigned) n, 16), n);
    // Every slot is held, so each further note steals the oldest held slot. Those are slots 0 to 4
    // in turn, because each steal makes its slot the newest.
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(run.pool.noteOn(80 + n, 100, 99u, 16), n) << "steal " << n;
    EXPECT_EQ(heldCount(run.pool), 16);
}

TEST(SlotPool, AReleaseFadesOutAndFreesTheSlotAtTheEndOfItsSubBlock)
{
    PoolRun run;
    run.noteOn(64);
    // The 13 extra samples put the release off the grid. The release comes at 1013, so the
    // 240-sample fade ends at 1253.
    run.run(1000 + 13);
    const int k = slotOf(run.pool, 64);
    const int releasedAt = run.now();
    run.pool.noteOff(64);
    EXPECT_TRUE(run.pool.slot(k).active);
    // The fade ends 240 samples later, inside the sub-block [1248, 1280).
    run.run(1248 - releasedAt);
    // The fade has not finished yet, so the slot is still active.
    EXPECT_TRUE(run.pool.slot(k).active);
    run.run(32);
    // The slot is freed only once the sub-block holding the end of its fade has been rendered.
    EXPECT_FALSE(run.pool.slot(k).active);
    EXPECT_EQ(run.pool.slot(k).note, -1);
    const auto& gain = run.left[(size_t) k];
    // The last fade sample is still above zero and the next is zero: the fade lasts exactly kFade
    // samples.
    EXPECT_GT(gain[(size_t) releasedAt + PoolRun::kFade - 1], 0.0f);
    EXPECT_EQ(gain[(size_t) releasedAt + PoolRun::kFade], 0.0f);
}

TEST(SlotPool, PansFollowTheGoldenRatioAndTheSingleVoiceIsFull)
{
    struct Case
    {
        int slot;
        float spread;
        bool polyphonic;
        double angle; // in units of pi/4; -1: both gains 1
    };
    // Slot 0 sits at the centre angle pi/4, where left and right are both about 0.7071. Slots 1
    // and 2 fall on either side of it at spread 1. Spread 0 puts every slot at the centre. The
    // single voice gets gain 1 on both sides instead of the equal-power centre.
    const Case cases[] = {{0, 1.0f, true, 1.0},      {1, 1.0f, true, 1.0 - 0.76393202},
                          {2, 1.0f, true, 1.47213595}, {5, 0.0f, true, 1.0},
                          {0, 0.3f, false, -1.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << ", spread " << c.spread);
        const auto p = fenwip::control::slotPan(c.slot, c.spread, c.polyphonic);
        // The constant is pi/4, turning the case's units into radians.
        const double angle = c.angle * 0.7853981633974483;
        EXPECT_NEAR(p.left, c.angle < 0 ? 1.0 : std::cos(angle), 1e-6);
        EXPECT_NEAR(p.right, c.angle < 0 ? 1.0 : std::sin(angle), 1e-6);
    }
}

// A steal, a restart, a release in the middle of a fade, an all-sound-off
// during a release, the pedal's rise and a change to the single voice: every
// slot's gain moves by raised-cosine fades from where it stands, never
// faster than a full fade at its steepest.
TEST(SlotPool, NoGainEverStepsMoreThanAFadeStep)
{
    struct Case
    {
        const char* name;
        std::function<void(PoolRun&)> play;
    };
    const Case cases[] = {
        {"steal of a held slot",
         [](PoolRun& r) {
             r.noteOn(60, 2);
             r.noteOn(62, 2);
             r.run(1000);
             r.noteOn(64, 2);
         }},
        {"steal of a fading slot",
         [](PoolRun& r) {
             for (int n : {60, 62, 64, 65})
                 r.noteOn(n);
             r.run(1000);
             r.pool.noteOff(60);
             r.noteOn(67);
             r.run(100);
             r.noteOn(69);
         }},
        {"same-note restart",
         [](PoolRun& r) {
             r.noteOn(60);
             r.run(1000);
             r.noteOn(60);
         }},
        {"release at 30 % of a fade-in",
         [](PoolRun& r) {
             // 72 samples are 30 % of the 240-sample fade-in, so the release must start its
             // fade-out from a partial gain.
             r.noteOn(60);
             r.run(72);
             r.pool.noteOff(60);
         }},
        {"all sound off 2 ms after a note-off",
         [](PoolRun& r) {
             r.noteOn(60);
             r.noteOn(64);
             r.run(1000);
             r.pool.noteOff(60);
             // 96 samples are 2 ms at 48 kHz, so all sound off cuts into a fade already under way.
             r.run(96);
             r.pool.releaseAll();
         }},
        {"the pedal rises over two sustained slots",
         [](PoolRun& r) {
             r.noteOn(60);
             r.noteOn(64);
             r.pool.setPedal(true);
             r.run(1000);
             r.pool.noteOff(60);
             r.pool.noteOff(64);
             r.run(1000);
             r.pool.setPedal(false);
         }},
        {"steal of a sustained slot",
         [](PoolRun& r) {
             r.pool.setPedal(true);
             r.noteOn(60, 2);
             r.noteOn(62, 2);
             r.pool.noteOff(60);
             r.run(1000);
             r.noteOn(64, 2);
         }},
        {"polyphony 4 to 1",
         [](PoolRun& r) {
             for (int n : {60, 62, 64, 65})
                 r.noteOn(n);
             r.run(1000);
             r.pool.setLayout(PerformLayout::single);
             r.pool.followKeyboard(65, 100, true);
         }},
        {"polyphony 1 to 4",
         [](PoolRun& r) {
             r.pool.setLayout(PerformLayout::single);
             r.pool.followKeyboard(65, 100, true);
             r.run(1000);
             r.pool.setLayout(PerformLayout::polyphonic);
             r.noteOn(67);
         }},
    };
    // The bound is the steepest step of one full fade. The factor 1.0001 allows for float
    // rounding.
    const float fadeStep = (float) SlotFade::maxStep(PoolRun::kFade) * 1.0001f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PoolRun run;
        c.play(run);
        // The window starts one sample before the scenario ends, so the step into it also counts.
        const int from = run.now();
        run.run(2000);
        float moved = 0.0f;
        for (const auto& gain : run.left)
        {
            EXPECT_LE(largestStep(gain), fadeStep);
            const auto window = std::minmax_element(gain.begin() + from - 1, gain.end());
            moved = std::max(moved, *window.second - *window.first);
        }
        // Without this check, a scenario that moved no gain would pass the step bound trivially.
        EXPECT_GT(moved, 0.1f) << "the scenario moves a gain";
    }
}

// Keys held in the polyphonic layout, then the single voice or physiology
// mode, keys let go before or after coming back: nothing stays held, and
// 20 ms later every slot is silent.
TEST(SlotPool, LeavingTheLayoutReleasesItsSlots)
{
    for (auto away : {PerformLayout::single, PerformLayout::off})
        for (bool releaseBeforeReturn : {true, false})
        {
            SCOPED_TRACE(testing::Message() << (away == PerformLayout::single ? "single" : "physiology")
                                            << (releaseBeforeReturn ? ", keys up before" : ", keys up after"));
            PoolRun run;
            for (int n : {60, 64, 67})
                run.noteOn(n);
            run.run(2000);
            run.pool.setLayout(away);
            // followKeyboard drives the single voice; in the physiology layout it is called all
            // the same.
            run.pool.followKeyboard(67, 100, true);
            run.run(2000);
            auto letGo = [&] {
                for (int n : {60, 64, 67})
                    run.pool.noteOff(n);
                run.pool.followKeyboard(67, 100, false);
            };
            if (releaseBeforeReturn)
                letGo();
            run.run(500);
            run.pool.setLayout(PerformLayout::polyphonic);
            run.run(500);
            if (!releaseBeforeReturn)
                letGo();
            // 960 samples are 20 ms at 48 kHz, more than one fade plus a control step.
            run.run(960);
            EXPECT_EQ(run.pool.activeHeldCount(), 0);
            for (const auto& gain : run.left)
                EXPECT_EQ(gain.back(), 0.0f);
        }
}

TEST(SlotPool, ASingleVoiceFadesInFromSilenceAndBackAfterAllSoundOff)
{
    PoolRun run;
    run.pool.setLayout(PerformLayout::single);
    run.pool.followKeyboard(60, 100, true);
    EXPECT_TRUE(run.pool.slot(0).startPending) << "slot 0 starts from silence at the next step";
    run.run(500);
    // The single voice's pan is full on both sides, so its settled left gain is exactly 1.
    EXPECT_FLOAT_EQ(run.left[0].back(), 1.0f);
    // The gain moved from 0 to reach 1: the voice faded in rather than starting at full gain.
    EXPECT_GT(largestStep(run.left[0]), 0.0f);

    run.pool.releaseAll();
    run.pool.followKeyboard(60, 100, false);
    run.run(500);
    // All sound off silences the single voice but leaves its slot active.
    EXPECT_TRUE(run.pool.slot(0).active) << "the single voice stays";
    EXPECT_EQ(run.left[0].back(), 0.0f);
    run.pool.followKeyboard(62, 100, true);
    EXPECT_TRUE(run.pool.slot(0).startPending) << "the next key brings it back";
    run.run(500);
    EXPECT_FLOAT_EQ(run.left[0].back(), 1.0f);
    EXPECT_LE(largestStep(run.left[0]), (float) SlotFade::maxStep(PoolRun::kFade) * 1.0001f);
}

TEST(NoteSeeds, PhraseSeedFirstThenTheMarkedEngineSeed)
{
    using fenwip::control::noteSeedBase;
    // A non-zero phrase seed is returned as it stands.
    EXPECT_EQ(noteSeedBase(true, 17, true, 5), 17u);
    // With phrase seed 0, the engine seed is XORed with the constant. A negative engine seed
    // leaves only the constant, and with both flags off a different constant comes back.
    EXPECT_EQ(noteSeedBase(true, 0, true, 5), 5u ^ 0xC50u);
    EXPECT_EQ(noteSeedBase(true, 0, true, -3), 0xC50u);
    EXPECT_EQ(noteSeedBase(false, 0, false, 0), 0xC51u);
    const auto base = noteSeedBase(true, 0, true, 1);
    // The serial and the note each change the seed.
    EXPECT_NE(fenwip::control::noteSeed(2, 60, base), fenwip::control::noteSeed(3, 60, base));
    EXPECT_NE(fenwip::control::noteSeed(2, 60, base), fenwip::control::noteSeed(2, 61, base));
    // No serial from 0 to 1999 gives seed 0.
    for (std::uint32_t serial = 0; serial < 2000; ++serial)
        ASSERT_NE(fenwip::control::noteSeed(serial, 60, base), 0u);
}

TEST(NoteSeeds, JitterStaysWithinItsBoundsAndFollowsTheSeed)
{
    // The extremes start outside the allowed body range, so the first seed overwrites both.
    double lowBody = 2.0, highBody = 0.0;
    for (std::uint32_t seed = 1; seed < 3000; ++seed)
    {
        const auto j = fenwip::control::noteJitter(seed);
        ASSERT_GE(j.body, 0.97);
        ASSERT_LE(j.body, 1.03);
        ASSERT_LE(std::fabs(j.tone), 0.05);
        lowBody = std::min(lowBody, j.body);
        highBody = std::max(highBody, j.body);
    }
    // Over 3000 seeds the body jitter comes within 0.001 of both ends of its range, so the whole
    // range is used.
    EXPECT_LT(lowBody, 0.971);
    EXPECT_GT(highBody, 1.029);
    // The same seed always gives the same jitter.
    EXPECT_EQ(fenwip::control::noteJitter(77).body, fenwip::control::noteJitter(77).body);
}
} // namespace
