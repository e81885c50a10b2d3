/*
 * Tests ModeAB, which turns key events into timed syllable requests over a SyllableBank. Each held
 * key starts a singer that walks the bank in the chosen order, keeping the bank's onsets and
 * adding a pause between phrases. Alarm syllables are kept for one final call after release. The
 * tests cover polyphony and stealing of the oldest singer, sustain, all-off events, pitch
 * anchoring, the stretch cap and seeding. Events are fed through runMode, and the banks are built
 * with makeBank and makeRegularBank.
 */
#include "control/ModeAB.h"

#include "../ModeHarness.h"
#include "../TestBank.h"

#include <gtest/gtest.h>

#include <set>

using namespace fenwip::control;
using namespace fenwip::testing;

namespace {

constexpr double kRate = 48000.0;
// Converts milliseconds to samples at 48 kHz, rounded to the nearest sample: 100 ms gives 4800.
constexpr std::int64_t ms(double m) { return static_cast<std::int64_t>(m * 48.0 + 0.5); }

struct ModeFixture : ::testing::Test
{
    // The mode keeps a pointer to the fixture's own copy of the bank, which therefore has to
    // outlive every later process call. Each use prepares and reseeds the mode afresh.
    void use(const SyllableBank& b, std::uint64_t seed = 7)
    {
        bank = b;
        mode.prepare(kRate);
        mode.setBank(&bank);
        mode.reset(seed);
    }
    SyllableBank bank;
    ModeAB mode;
};

TEST_F(ModeFixture, PhraseStartOrderStartsSuccessiveNotesOnSuccessivePhrases)
{
    use(makeRegularBank(3, 3, false));
    PlayContext c = exactContext();
    c.order = 1;
    std::vector<TimedEvent> ev;
    for (int k = 0; k < 4; ++k)
    {
        ev.push_back(noteOn(ms(100 * k), 60 + k));
        ev.push_back(noteOff(ms(100 * k + 10), 60 + k));
    }
    const auto out = runMode(mode, c, ev, ms(500));
    ASSERT_EQ(out.size(), 4u);
    // With three phrases of three syllables, the phrase starts are syllables 0, 3 and 6, so the
    // fourth key wraps back to 0.
    const int expectedFirst[] = {0, 3, 6, 0}; // the cursor wraps around the bank
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(out[k].request.syllable, expectedFirst[k]);
        // Each first syllable starts on the sample of its note-on.
        EXPECT_EQ(out[k].time, ms(100 * k));
    }
}

TEST_F(ModeFixture, RandomStartContinuesThroughThePhraseWithTheBankTiming)
{
    use(makeRegularBank(4, 5, false));
    PlayContext c = exactContext();
    c.pauseSeconds = 0.3;
    const auto out = runMode(mode, c, {noteOn(0, 60)}, ms(4000));
    ASSERT_GT(out.size(), 8u);
    for (std::size_t k = 1; k < out.size(); ++k)
    {
        const BankSyllable& prev = bank.syllables[out[k - 1].request.syllable];
        const BankSyllable& cur = bank.syllables[out[k].request.syllable];
        SCOPED_TRACE(k);
        // Within a phrase, the next syllable follows the previous onset by the bank's 100 ms.
        if (cur.phrase == prev.phrase && cur.indexInPhrase == prev.indexInPhrase + 1)
            EXPECT_EQ(out[k].time - out[k - 1].time, ms(100)); // onsets as recorded
        else
        {
            EXPECT_EQ(prev.indexInPhrase, 4); // a new phrase only after the last syllable
            EXPECT_EQ(cur.indexInPhrase, 0);
            // Between phrases, the gap is the 50 ms syllable plus the 300 ms pause, which is 350
            // ms or 16800 samples.
            EXPECT_EQ(out[k].time - out[k - 1].time, ms(50 + 300)); // length + pause
        }
        EXPECT_DOUBLE_EQ(out[k].request.stretch, 1.0);
        EXPECT_DOUBLE_EQ(out[k].request.rate, 1.0);
    }
}

TEST_F(ModeFixture, ShuffledRunsLastFourToNineSyllablesWithShortGapsThenAPause)
{
    use(makeRegularBank(4, 5, false));
    PlayContext c = exactContext();
    c.order = 2;
    c.pauseSeconds = 1.0;
    const auto out = runMode(mode, c, {noteOn(0, 60)}, ms(30000));
    ASSERT_GT(out.size(), 60u);
    int shortGaps = 0;
    int pauses = 0;
    std::set<int> sung;
    for (std::size_t k = 1; k < out.size(); ++k)
    {
        sung.insert(out[k].request.syllable);
        // The silent gap is the onset difference minus the 50 ms length of the earlier syllable.
        const double gapMs = static_cast<double>(out[k].time - out[k - 1].time) / 48.0 - 50.0;
        // A silent gap of 1000 ms is a pause between runs; any other gap is a short gap within a
        // run.
        if (std::abs(gapMs - 1000.0) < 0.05)
        {
            if (pauses > 0) // the first run may have started anywhere
            {
                // Three to eight short gaps between two pauses means a run of four to nine
                // syllables.
                EXPECT_GE(shortGaps, 3);
                EXPECT_LE(shortGaps, 8);
            }
            ++pauses;
            shortGaps = 0;
        }
        else
        {
            EXPECT_GE(gapMs, 20.0 - 0.05);
            EXPECT_LE(gapMs, 70.0 + 0.05);
            ++shortGaps;
        }
    }
    EXPECT_GT(pauses, 5);
    EXPECT_GT(sung.size(), 15u); // drawn from the whole bank
}

TEST_F(ModeFixture, AlarmsAreKeptForFinalCallsUnlessTheBankHasNothingElse)
{
    use(makeRegularBank(3, 3, true));
    for (int order = 0; order < 3; ++order)
    {
        SCOPED_TRACE(order);
        mode.reset(11);
        PlayContext c = exactContext();
        c.order = order;
        for (const auto& r : runMode(mode, c, {noteOn(0, 60)}, ms(8000)))
            EXPECT_FALSE(bank.alarm[r.request.syllable]);
    }

    // A bank whose only syllables are alarms: with nothing else to sing, the singer uses them.
    use(makeBank({{{0, 60, 4000.0, "alarm"}, {150, 60, 4000.0, "alarm_grillon"}}}));
    const auto out = runMode(mode, exactContext(), {noteOn(0, 60)}, ms(2000));
    ASSERT_FALSE(out.empty());
    for (const auto& r : out)
        EXPECT_TRUE(bank.alarm[r.request.syllable]);
}

struct FinalCase
{
    const char* name;
    double releaseMs;
    bool expectFinal;
    double dueMs; // when the final call starts
};

// One phrase of three 50 ms syllables at 0, 100, 200 ms and an alarm 70 ms
// after the last (median gap 70 ms); singers skip the alarm and pause 0.5 s.
TEST_F(ModeFixture, FinalCallThresholdAndTiming)
{
    // The phrase timing is: syllables at 0, 100 and 200 ms end at 250 ms, and the next phrase
    // starts at 750 ms. A hold of 500 ms is too short to earn a call, but 600 ms is enough. A
    // release at 970 ms falls inside the syllable from 950 to 1000 ms, so the call waits until 70
    // ms after its end, at 1070 ms. A release at 1300 ms falls in the pause after 1000 ms, so the
    // call starts at once.
    const FinalCase cases[] = {
        {"released after 0.5 s: too short", 500.0, false, 0.0},
        {"released at 0.6 s in a pause: at once", 600.0, true, 600.0},
        {"released inside a syllable: median gap after its end", 970.0, true, 1000.0 + 70.0},
        {"released after the threshold in a pause", 1300.0, true, 1300.0},
    };
    for (const auto& fc : cases)
    {
        SCOPED_TRACE(fc.name);
        use(makeRegularBank(1, 3, true));
        // The alarm starts at 200 + 50 + 70 = 320 ms, 70 ms after the last syllable ends.
        ASSERT_DOUBLE_EQ(bank.alarmGapMedian, 70.0);
        PlayContext c = exactContext();
        c.order = 1;
        const auto out = runMode(mode, c, {noteOn(0, 60), noteOff(ms(fc.releaseMs), 60)}, ms(3000));
        std::vector<TimedRequest> finals;
        for (const auto& r : out)
        {
            if (bank.alarm[r.request.syllable])
                finals.push_back(r);
            else
                EXPECT_LT(r.time, ms(fc.releaseMs)); // the singer stops at the release
        }
        ASSERT_EQ(finals.size(), fc.expectFinal ? 1u : 0u);
        if (fc.expectFinal)
        {
            EXPECT_EQ(finals[0].time, ms(fc.dueMs));
            EXPECT_DOUBLE_EQ(finals[0].request.pitchCents, 9600.0 - 10000.0); // w - centre at snap 0
        }
        // Once the final call has been issued, no singer is left active.
        EXPECT_EQ(mode.activeSingers(), 0);
    }
}

TEST_F(ModeFixture, ABankWithoutAlarmsNeverCalls)
{
    use(makeRegularBank(2, 3, false));
    const auto out = runMode(mode, exactContext(), {noteOn(0, 60), noteOff(ms(2000), 60)}, ms(4000));
    for (const auto& r : out)
        EXPECT_LT(r.time, ms(2000));
}

struct PolyCase
{
    int polyphony;
    int expectedSingers;
};

TEST_F(ModeFixture, PolyphonyLimitsTheFlockAndStealsTheOldest)
{
    // Polyphony is clamped to between 1 and ModeAB's singer limit: 40 gives 16, and 0 or -3 give
    // 1.
    const PolyCase cases[] = {{1, 1}, {4, 4}, {16, 16}, {40, 16}, {0, 1}, {-3, 1}};
    for (const auto& pc : cases)
    {
        SCOPED_TRACE(pc.polyphony);
        use(makeRegularBank(3, 4, true));
        PlayContext c = exactContext();
        c.polyphony = pc.polyphony;
        std::vector<TimedEvent> ev;
        for (int k = 0; k < 20; ++k)
            ev.push_back(noteOn(ms(10 * k), 40 + k));
        runMode(mode, c, ev, ms(400));
        EXPECT_EQ(mode.activeSingers(), pc.expectedSingers);
        // The survivors are the newest notes.
        std::set<int> notes;
        for (int s = 0; s < ModeAB::kMaxSingers; ++s)
            if (mode.singer(s).active)
                notes.insert(mode.singer(s).note);
        // Twenty keys 40 to 59 arrive 10 ms apart. With n survivors the lowest note left is 60 -
        // n: 44 for 16 survivors, 59 for one.
        EXPECT_EQ(*notes.begin(), 40 + 20 - pc.expectedSingers);
    }
}

TEST_F(ModeFixture, StolenSingerGetsNoFinalCall)
{
    use(makeRegularBank(2, 3, true));
    PlayContext c = exactContext();
    c.polyphony = 1;
    const auto out = runMode(mode, c, {noteOn(0, 60), noteOn(ms(1000), 62), noteOff(ms(1700), 62)}, ms(3000));
    int finals = 0;
    for (const auto& r : out)
        finals += bank.alarm[r.request.syllable] ? 1 : 0;
    // The first singer is stolen by the second key and must not call. Only the released second
    // singer calls.
    EXPECT_EQ(finals, 1); // only the second, released singer calls
    EXPECT_FLOAT_EQ(out[0].request.pan, 0.0f); // one singer sits in the middle
}

TEST_F(ModeFixture, RetriggerCancelsAPendingFinalCallAndReseeds)
{
    use(makeRegularBank(1, 3, true));
    PlayContext c = exactContext();
    c.order = 1;
    // Released inside a syllable: the final call waits; the same key returns first.
    runMode(mode, c, {noteOn(0, 60), noteOff(ms(970), 60)}, ms(980));
    ASSERT_TRUE(mode.finalCall(0).active);
    const std::uint64_t firstSeed = mode.singer(0).seed;
    // The second run starts its own time at 0, so this note-on falls 10 ms in, at 990 ms overall,
    // before the pending call is due.
    std::vector<TimedEvent> again{noteOn(ms(990) - ms(980), 60)};
    runMode(mode, c, again, ms(20));
    EXPECT_FALSE(mode.finalCall(0).active);
    EXPECT_EQ(mode.activeSingers(), 1);
    EXPECT_NE(mode.singer(0).seed, firstSeed);
}

TEST_F(ModeFixture, AnEventAtTheSameSampleAsASyllableComesFirst)
{
    use(makeRegularBank(1, 5, false));
    PlayContext c = exactContext();
    c.order = 1;
    // The second syllable is due at exactly 100 ms; the release at that sample wins.
    const auto out = runMode(mode, c, {noteOn(0, 60), noteOff(ms(100), 60)}, ms(1000));
    // The release and the second syllable share sample 4800. The release is handled first, so only
    // the first syllable is requested.
    ASSERT_EQ(out.size(), 1u);
}

TEST_F(ModeFixture, UnknownEventTypesAreSkippedWithoutStoppingTheWalk)
{
    use(makeRegularBank(1, 5, false));
    // Types 9 and 200 are not known to the mode and must be passed over, while the note-on between
    // them still starts a singer.
    PlayEvent events[] = {{9, 0, 60, 1.0f}, {PlayEvent::NoteOn, 0, 60, 1.0f}, {200, 5, 61, 1.0f}};
    SyllableRequest out[8];
    const int made = mode.process(events, 3, 256, exactContext(), out, 8);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(mode.activeSingers(), 1);
}

TEST_F(ModeFixture, AFullRequestBufferDropsTheExcessButSchedulesAdvance)
{
    use(makeRegularBank(2, 5, false));
    PlayContext c = exactContext();
    c.order = 1;
    std::vector<TimedEvent> ev;
    for (int k = 0; k < 4; ++k)
        ev.push_back(noteOn(0, 60 + k));
    // Four singers share onsets at 0, 100 and 200 ms, each in a different block of 256 samples.
    // Each onset wants four requests, but maxOut of 2 keeps two, which gives 3 × 2.
    const auto out = runMode(mode, c, ev, ms(250), 256, 2);
    // Two requests at note-on, then two per 100 ms as the singers go on.
    ASSERT_EQ(out.size(), 2u * 3u);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(mode.singer(s).syllableCounter, 3u) << s; // 0, 100, 200 ms sung or dropped
}

TEST_F(ModeFixture, SustainHoldsTheSingerUntilThePedalLifts)
{
    use(makeRegularBank(1, 3, true));
    PlayContext c = exactContext();
    c.order = 1;
    // The pedal goes down before the note-on at the same sample, because the sort is stable. The
    // key released at 300 ms keeps singing until the pedal lifts at 1300 ms, and the final call
    // starts on that sample.
    const auto out = runMode(mode, c,
                             {controlEvent(0, PlayEvent::Sustain, 1.0f), noteOn(0, 60), noteOff(ms(300), 60),
                              controlEvent(ms(1300), PlayEvent::Sustain, 0.0f)},
                             ms(3000));
    bool sangAfterRelease = false;
    int finals = 0;
    for (const auto& r : out)
    {
        if (bank.alarm[r.request.syllable])
        {
            ++finals;
            EXPECT_EQ(r.time, ms(1300));
        }
        else
        {
            sangAfterRelease |= r.time > ms(300);
            EXPECT_LT(r.time, ms(1300));
        }
    }
    EXPECT_TRUE(sangAfterRelease);
    EXPECT_EQ(finals, 1);
}

// Leaving the engine lets the pedal up: its rise may come while another
// engine hears the MIDI, and must not be missed by the notes played after.
TEST_F(ModeFixture, ReleasingAllLetsThePedalUp)
{
    use(makeRegularBank(1, 3, true));
    PlayContext c = exactContext();
    runMode(mode, c, {controlEvent(0, PlayEvent::Sustain, 1.0f), noteOn(0, 60), noteOff(ms(100), 60)}, ms(200));
    ASSERT_EQ(mode.activeSingers(), 1) << "the pedal keeps the released key";
    // releaseAll must clear both the singers and the pedal state, so later keys end at their own
    // note-off.
    mode.releaseAll();
    EXPECT_EQ(mode.activeSingers(), 0);
    EXPECT_FALSE(mode.sustainDown());
    runMode(mode, c, {noteOn(0, 62), noteOff(ms(100), 62)}, ms(200));
    EXPECT_EQ(mode.activeSingers(), 0) << "a later key ends at its note-off";
}

TEST_F(ModeFixture, AllNotesOffSilencesSingersAndFinalCallsWithoutCalls)
{
    use(makeRegularBank(1, 3, true));
    PlayContext c = exactContext();
    c.order = 1;
    for (auto type : {PlayEvent::AllNotesOff, PlayEvent::AllSoundOff})
    {
        mode.reset(3);
        // Key 60 is released at 970 ms inside a syllable, so its call is pending at 1070 ms, while
        // key 64 is still held. The all-off event at 975 ms must drop the pending call, stop both
        // singers and lift the pedal.
        const auto out = runMode(mode, c,
                                 {controlEvent(0, PlayEvent::Sustain, 1.0f), noteOn(0, 60), noteOn(0, 64),
                                  noteOff(ms(970), 60), controlEvent(ms(975), type)},
                                 ms(3000));
        for (const auto& r : out)
            EXPECT_FALSE(bank.alarm[r.request.syllable]);
        EXPECT_EQ(mode.activeSingers(), 0);
        EXPECT_FALSE(mode.sustainDown());
    }
}

TEST_F(ModeFixture, FirstSyllableIsAnchoredToTheKeyThenTheSnapAmountApplies)
{
    // Anchor 10300 against a centre of 10000: fully anchored lands the
    // anchor on w; unanchored moves the centre to w.
    std::vector<TestPhrase> phrases{{{0, 50, 4000.0, "a", 10300.0}, {100, 50, 4000.0, "b", 10300.0},
                                     {200, 50, 4000.0, "c", 10300.0}}};
    use(makeBank(phrases, 10000.0));
    PlayContext c = exactContext();
    c.order = 1;
    c.snap = 0.25;
    std::vector<TimedEvent> ev{noteOn(0, 60), controlEvent(ms(150), PlayEvent::Controller, 0.5f)};
    const auto out = runMode(mode, c, ev, ms(260));
    ASSERT_EQ(out.size(), 3u);
    // The key pitch in cents that this test takes for note 60.
    const double w = 9600.0;
    // The first syllable is fully anchored, so the syllable's 10300 anchor lands on the key.
    EXPECT_DOUBLE_EQ(out[0].request.pitchCents, w - 10300.0);
    // From the second syllable on, the offset is a blend of the anchored offset and the centre
    // offset. With snap 0.25, the anchored offset gets weight 0.25.
    EXPECT_DOUBLE_EQ(out[1].request.pitchCents, 0.25 * (w - 10300.0) + 0.75 * (w - 10000.0));
    // After the controller event at 150 ms, the third syllable takes 0.75 of the anchored offset
    // instead.
    EXPECT_DOUBLE_EQ(out[2].request.pitchCents, 0.75 * (w - 10300.0) + 0.25 * (w - 10000.0));
}

// A stretched syllable is scheduled at the length the engine plays, which
// stops at 2048 contour points.
TEST_F(ModeFixture, StretchedScheduleStopsAtTheEnginesContourCap)
{
    std::vector<TestPhrase> phrases{{{0, 1500, 4000.0, "long"}, {1600, 50, 4000.0, "next"}}};
    use(makeBank(phrases));
    PlayContext c;
    c.order = 1;
    c.naturalVariation = 1.0;
    // 1500 ms × 1.9 asks for 2850 ms, but the engine plays at most 2048 contour points of one
    // millisecond each.
    c.stretchMin = 1.9; // every stretch is exactly 1.9: 2850 ms wanted, 2048 played
    c.stretchMax[0] = c.stretchMax[1] = 1.9;
    const auto out = runMode(mode, c, {noteOn(0, 60)}, ms(2500));
    ASSERT_GE(out.size(), 2u);
    EXPECT_NEAR(out[0].request.stretch, 1.9, 1e-12);
    // The next syllable follows the played end by the bank's gap: 1600 - 1500 = 100 ms.
    EXPECT_EQ(out[1].time, ms(2048 + 100)); // the bank's 100 ms gap after the played end
}

TEST_F(ModeFixture, NoBankOrAnEmptyBankIgnoresNotes)
{
    mode.prepare(kRate);
    mode.reset(1);
    // With no bank set, a note-on gives no requests; a bank with no syllables behaves the same.
    EXPECT_TRUE(runMode(mode, exactContext(), {noteOn(0, 60)}, 512).empty());
    SyllableBank empty;
    mode.setBank(&empty);
    EXPECT_TRUE(runMode(mode, exactContext(), {noteOn(0, 60)}, 512).empty());
    EXPECT_EQ(mode.activeSingers(), 0);
}

TEST_F(ModeFixture, SameSeedSameSongDifferentSeedDifferentSong)
{
    const SyllableBank b = makeRegularBank(5, 6, true);
    auto song = [&](std::uint64_t seed) {
        use(b, seed);
        std::vector<std::int64_t> trace;
        for (const auto& r : runMode(mode, PlayContext{}, {noteOn(0, 60), noteOn(ms(30), 67)}, ms(6000)))
        {
            trace.push_back(r.time);
            trace.push_back(r.request.syllable);
            // The stretch is scaled by 1e9 and truncated, so it fits the integer trace and is
            // compared exactly.
            trace.push_back(static_cast<std::int64_t>(r.request.stretch * 1e9));
        }
        return trace;
    };
    EXPECT_EQ(song(17), song(17));
    EXPECT_NE(song(17), song(18));
    // Seed 0 must give the same song as seed 1.
    EXPECT_EQ(song(0), song(1)); // 0 counts as 1
}

} // namespace
