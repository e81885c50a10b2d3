// The sustain pedal in the slot pool: it keeps the slots whose keys go up
// while it is down and never starts one; its rise releases exactly those.
#include "PoolRun.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using fenwip::control::PerformLayout;
using fenwip::control::SlotFade;
using fenwip::control::SlotPool;
using performtest::largestStep;
using performtest::PoolRun;
using performtest::slotOf;

float fullGain(const PoolRun& run, int k)
{
    return run.pool.slot(k).pan.now.left;
}

TEST(SlotPoolPedal, KeepsTheKeysLetGoUnderItAndItsRiseReleasesExactlyThose)
{
    PoolRun run;
    for (int n : {60, 64, 67})
        run.noteOn(n);
    run.run(1000);
    run.pool.setPedal(true);
    run.pool.noteOff(60);
    run.pool.noteOff(64);
    run.run(2000);
    for (int n : {60, 64})
    {
        SCOPED_TRACE(n);
        const int k = slotOf(run.pool, n);
        ASSERT_GE(k, 0);
        EXPECT_TRUE(run.pool.slot(k).sustained);
        EXPECT_FALSE(run.pool.slot(k).held);
        EXPECT_TRUE(run.pool.slot(k).sings());
        EXPECT_FLOAT_EQ(run.left[(size_t) k].back(), fullGain(run, k)) << "sounding on at full gain";
    }
    EXPECT_EQ(run.pool.playingCount(), 3);
    EXPECT_EQ(run.pool.activeHeldCount(), 1);

    const int sustained[] = {slotOf(run.pool, 60), slotOf(run.pool, 64)};
    const int held = slotOf(run.pool, 67);
    const int riseAt = run.now();
    run.pool.setPedal(false);
    run.run(1000);
    for (int k : sustained)
    {
        SCOPED_TRACE(k);
        const auto& gain = run.left[(size_t) k];
        EXPECT_GT(gain[(size_t) riseAt + PoolRun::kFade - 1], 0.0f) << "a note-off's fade, not a cut";
        EXPECT_EQ(gain[(size_t) riseAt + PoolRun::kFade], 0.0f) << "gone after the fade";
        EXPECT_LE(largestStep(gain), (float) SlotFade::maxStep(PoolRun::kFade) * 1.0001f);
        EXPECT_FALSE(run.pool.slot(k).active);
    }
    EXPECT_TRUE(run.pool.slot(held).held) << "a key still down keeps sounding";
    EXPECT_FLOAT_EQ(run.left[(size_t) held].back(), fullGain(run, held));
    EXPECT_EQ(run.pool.playingCount(), 1);
}

// Pressed and let go, before any key or after a key released without it:
// the pedal starts no slot.
TEST(SlotPoolPedal, AloneStartsNothing)
{
    for (bool afterAKey : {false, true})
    {
        SCOPED_TRACE(afterAKey ? "after a released key" : "before any key");
        PoolRun run;
        if (afterAKey)
        {
            run.noteOn(60);
            run.run(1000);
            run.pool.noteOff(60);
            run.run(1000);
        }
        const int from = run.now();
        run.pool.setPedal(true);
        run.run(1000);
        run.pool.setPedal(false);
        run.run(1000);
        EXPECT_EQ(run.pool.playingCount(), 0);
        for (const auto& gain : run.left)
            for (std::size_t i = (std::size_t) from; i < gain.size(); ++i)
                ASSERT_EQ(gain[i], 0.0f);
    }
}

// A sustained key struck again restarts in its own slot as a held restart
// does (new seed, the old sound out, the new from a step); the pedal's rise
// leaves it sounding while its key is down, and it is sustained again when
// its key goes up.
TEST(SlotPoolPedal, ASustainedKeyStruckAgainRestartsInItsSlot)
{
    PoolRun run;
    run.noteOn(60);
    run.noteOn(64);
    run.pool.setPedal(true);
    run.run(1000);
    run.pool.noteOff(60);
    run.run(1000);
    const int k = slotOf(run.pool, 60);
    const auto firstSeed = run.pool.slot(k).seed;

    EXPECT_EQ(run.pool.noteOn(60, 90, 4242u, 4), k);
    EXPECT_TRUE(run.pool.slot(k).held);
    EXPECT_FALSE(run.pool.slot(k).sustained);
    EXPECT_TRUE(run.pool.slot(k).startPending) << "starts afresh once the old sound is out";
    EXPECT_NE(run.pool.slot(k).seed, firstSeed);
    EXPECT_EQ(run.pool.playingCount(), 2);

    run.pool.setPedal(false);
    run.run(1000);
    EXPECT_TRUE(run.pool.slot(k).sings()) << "its key is down";
    EXPECT_FLOAT_EQ(run.left[(size_t) k].back(), fullGain(run, k));

    run.pool.setPedal(true);
    run.pool.noteOff(60);
    EXPECT_TRUE(run.pool.slot(k).sustained);
}

TEST(SlotPoolPedal, SustainedSlotsCountTowardTheLimitAndAreStolenByAge)
{
    struct Case
    {
        const char* name;
        int limit;
        std::function<void(PoolRun&)> before;
        int stolenNote;
    };
    const auto pressAndLetGo = [](PoolRun& r, int note, int limit) {
        r.noteOn(note, limit);
        r.pool.noteOff(note);
    };
    const Case cases[] = {
        {"four sustained at a limit of four: no free slot for a fifth", 4,
         [&](PoolRun& r) {
             r.pool.setPedal(true);
             for (int n : {60, 62, 64, 65})
                 pressAndLetGo(r, n, 4);
         },
         60},
        {"the oldest playing slot is sustained", 4,
         [&](PoolRun& r) {
             r.pool.setPedal(true);
             pressAndLetGo(r, 60, 4);
             for (int n : {62, 64, 65})
                 r.noteOn(n);
         },
         60},
        {"the oldest playing slot is held", 4,
         [&](PoolRun& r) {
             r.noteOn(60);
             r.pool.setPedal(true);
             for (int n : {62, 64, 65})
                 pressAndLetGo(r, n, 4);
         },
         60},
        {"a fading released slot before a sustained one", 4,
         [&](PoolRun& r) {
             for (int n : {60, 62, 64, 65})
                 r.noteOn(n);
             r.run(64);
             r.pool.noteOff(60); // pedal up: fading
             r.pool.setPedal(true);
             r.pool.noteOff(62);
             r.noteOn(67);
         },
         60},
        {"the CPU guard's cap", 2,
         [&](PoolRun& r) {
             r.pool.setPedal(true);
             pressAndLetGo(r, 60, 2);
             pressAndLetGo(r, 62, 2);
         },
         60},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PoolRun run;
        c.before(run);
        const int expected = slotOf(run.pool, c.stolenNote);
        ASSERT_GE(expected, 0);
        // Stealing a fading slot adds a playing one, as ever; stealing a
        // playing one keeps their number.
        const int playingAfter = run.pool.playingCount() + (run.pool.slot(expected).playing() ? 0 : 1);
        EXPECT_EQ(run.pool.noteOn(90, 100, 7u, c.limit), expected);
        EXPECT_EQ(run.pool.playingCount(), playingAfter);

        // The slot is the new key's: the pedal's rise does not release it.
        run.pool.setPedal(false);
        EXPECT_TRUE(run.pool.slot(expected).held);
        EXPECT_EQ(run.pool.slot(expected).note, 90);
        run.run(1000);
        EXPECT_FLOAT_EQ(run.left[(size_t) expected].back(), fullGain(run, expected));
    }
}

// All notes off, all sound off, leaving the layout (physiology, another
// engine) and the single voice taking over end what the pedal keeps.
TEST(SlotPoolPedal, ReleasesEndSustainedSlots)
{
    struct Case
    {
        const char* name;
        std::function<void(SlotPool&)> end;
    };
    const Case cases[] = {
        {"all notes off", [](SlotPool& p) { p.releasePlaying(); }},
        {"all sound off", [](SlotPool& p) { p.releaseAll(); }},
        {"perform mode left", [](SlotPool& p) { p.setLayout(PerformLayout::off); }},
        {"polyphony 1", [](SlotPool& p) { p.setLayout(PerformLayout::single); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PoolRun run;
        run.noteOn(60);
        run.noteOn(64);
        run.pool.setPedal(true);
        run.pool.noteOff(60);
        run.run(1000);
        c.end(run.pool);
        EXPECT_EQ(run.pool.playingCount(), 0);
        for (int k = 1; k < SlotPool::kSlots; ++k)
            EXPECT_FALSE(run.pool.slot(k).sustained);
        run.run(960);
        for (int k = 1; k < SlotPool::kSlots; ++k)
            EXPECT_EQ(run.left[(size_t) k].back(), 0.0f) << "slot " << k;
    }
}

// The CPU guard sheds playing voices: a sustained one costs what a held one
// does, and the oldest goes first whichever it is.
TEST(SlotPoolPedal, TheOldestPlayingSlotIsShedFirst)
{
    PoolRun run;
    run.pool.setPedal(true);
    run.noteOn(60, 16);
    run.pool.noteOff(60);
    run.noteOn(62, 16);
    run.noteOn(64, 16);
    run.pool.noteOff(64);
    EXPECT_EQ(run.pool.playingCount(), 3);
    EXPECT_EQ(run.pool.activeHeldCount(), 1);
    for (int expected : {60, 62, 64})
    {
        const int k = slotOf(run.pool, expected);
        ASSERT_TRUE(run.pool.releaseOldestPlaying());
        EXPECT_FALSE(run.pool.slot(k).playing()) << expected;
    }
    EXPECT_FALSE(run.pool.releaseOldestPlaying());
}

// Polyphony 1: the one voice sings on when its key goes up under the pedal
// and stops singing when the pedal rises (its own envelope then fades it, so
// its gain stays); the pedal alone, or pressed again after the rise, never
// makes it sing.
TEST(SlotPoolPedal, TheSingleVoiceIsKeptByThePedalAndNeverStartedByIt)
{
    PoolRun run;
    run.pool.setLayout(PerformLayout::single);
    const auto& voice = run.pool.slot(0);
    auto keyboard = [&](int note, bool keyDown) {
        run.pool.followKeyboard(note, 100, keyDown);
        run.run(64);
    };
    run.pool.setPedal(true);
    keyboard(60, false);
    EXPECT_FALSE(voice.sings()) << "the pedal alone";

    keyboard(60, true);
    EXPECT_TRUE(voice.sings());
    keyboard(60, false);
    EXPECT_TRUE(voice.sustained);
    EXPECT_TRUE(voice.sings()) << "kept by the pedal";
    keyboard(62, true);
    keyboard(62, false);
    EXPECT_TRUE(voice.sings()) << "another key let go under the pedal";
    EXPECT_EQ(voice.voiceNote, 62);

    run.pool.setPedal(false);
    keyboard(62, false);
    EXPECT_FALSE(voice.sings()) << "the pedal rose";
    EXPECT_FALSE(voice.sustained);
    EXPECT_FLOAT_EQ(run.left[0].back(), 1.0f) << "no fade of its own: its envelope releases";

    run.pool.setPedal(true);
    keyboard(62, false);
    EXPECT_FALSE(voice.sings()) << "pressed again after its rise";

    keyboard(64, true);
    keyboard(64, false);
    run.pool.releaseAll();
    keyboard(64, false);
    EXPECT_FALSE(voice.sings()) << "all sound off ends what the pedal keeps";
    EXPECT_FALSE(voice.sustained);
    run.run(960);
    EXPECT_EQ(run.left[0].back(), 0.0f);
}
} // namespace
