// Perform mode through the anatomical path: notes reach the slots and leave
// them, whatever the player switches on the way; the CPU guard sheds and
// recovers; the same seed gives the same song.
#include "AnatomicalFixture.h"

#include "analysis/SongAnalysis.h"

#include <cmath>

namespace
{
using songtest::peak;
using songtest::rms;

const float kMinus90Db = std::pow(10.0f, -90.0f / 20.0f);

juce::MidiBuffer chordOn(std::initializer_list<int> notes, int at = 0)
{
    juce::MidiBuffer midi;
    for (int n : notes)
        midi.addEvent(AnatomicalFixture::noteOn(n, 100), at);
    return midi;
}

juce::MidiBuffer chordOff(std::initializer_list<int> notes, int at = 0)
{
    juce::MidiBuffer midi;
    for (int n : notes)
        midi.addEvent(AnatomicalFixture::noteOff(n), at);
    return midi;
}

juce::MidiBuffer controller(int number, int value, int at = 0)
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, number, value), at);
    return midi;
}

TEST_F(AnatomicalFixture, PerformNotesSingUntilReleased)
{
    perform();
    preparePath();
    EXPECT_EQ(rms(play(10, 512), 0, 5120), 0.0) << "silent before a note";
    const auto held = play(20, 512, chordOn({84, 88, 91}));
    EXPECT_GT(rms(held, 5120, held.size()), 1e-2);
    EXPECT_EQ(path.performVoices().activeHeldCount(), 3);
    const auto released = play(4, 512, chordOff({84, 88, 91}));
    EXPECT_EQ(peak(released, 480, released.size()), 0.0f) << "gone 5 ms after the release";
    EXPECT_EQ(path.performVoices().activeHeldCount(), 0);
}

// Hold a chord, switch to the single voice or to physiology mode, let go of
// the keys before or after switching back: nothing stays held, and 20 ms
// after the last move the output is below -90 dBFS.
TEST_F(AnatomicalFixture, LeavingPolyphonyOrPerformModeLeavesNoStuckNotes)
{
    struct Away
    {
        const char* name;
        const char* parameter;
        float away;
        float back;
    };
    const Away aways[] = {{"polyphony 4 to 1", "perf.polyphony", 1.0f, 4.0f},
                          {"perform to physiology", "perf.mode", 1.0f, 0.0f}};
    for (const auto& a : aways)
        for (bool keysUpBeforeReturn : {true, false})
        {
            SCOPED_TRACE(testing::Message() << a.name << (keysUpBeforeReturn ? ", keys up before" : ", keys up after"));
            perform();
            setPlain("perf.polyphony", 4.0f);
            preparePath();
            play(20, 512, chordOn({84, 88, 91}));
            setPlain(a.parameter, a.away);
            play(10, 512);
            if (keysUpBeforeReturn)
                play(10, 512, chordOff({84, 88, 91}));
            setPlain(a.parameter, a.back);
            std::vector<float> after = play(1, 512);
            if (!keysUpBeforeReturn)
                after = play(1, 512, chordOff({84, 88, 91}));
            const auto tail = play(4, 480);
            after.insert(after.end(), tail.begin(), tail.end());
            EXPECT_EQ(path.performVoices().activeHeldCount(), 0);
            EXPECT_LT(peak(after, 960, after.size()), kMinus90Db);
        }
}

TEST_F(AnatomicalFixture, AllSoundOffSilencesEverySlotWithinAFade)
{
    perform();
    setPlain("perf.polyphony", 16.0f);
    preparePath();
    play(20, 512, chordOn({84, 86, 88, 91, 93, 95}));
    const auto y = play(2, 512, controller(120, 0, 100));
    EXPECT_GT(peak(y, 0, 100), 1e-2f);
    EXPECT_EQ(peak(y, 100 + 240, y.size()), 0.0f);
    EXPECT_EQ(path.midiState().heldCount, 0);
    EXPECT_EQ(path.performVoices().activeHeldCount(), 0);
}

// All notes off (controller 123) releases the perform voices as their
// note-offs would, the pedal's hold too.
TEST_F(AnatomicalFixture, AllNotesOffReleasesThePerformVoices)
{
    for (float polyphony : {4.0f, 1.0f})
    {
        SCOPED_TRACE(testing::Message() << "polyphony " << polyphony);
        perform();
        setPlain("perf.polyphony", polyphony);
        preparePath();
        auto midi = chordOn({84, 88});
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
        play(20, 512, midi);
        play(1, 512, controller(123, 0));
        EXPECT_EQ(path.midiState().heldCount, 0);
        EXPECT_FALSE(path.midiState().sustain);
        EXPECT_EQ(path.performVoices().activeHeldCount(), 0);
    }
}

// With every voice playing (held, or kept by the pedal: a sustained voice
// costs what a held one does) and every block over budget, the guard
// releases the oldest voice at the tenth slow block and another every ten
// after; calm blocks give the voices back one per 250 ms.
TEST_F(AnatomicalFixture, CpuGuardShedsTheOldestVoiceAndRecovers)
{
    for (const bool sustained : {false, true})
    {
        SCOPED_TRACE(sustained ? "keys let go under the pedal" : "keys held");
        perform();
        setPlain("perf.polyphony", 16.0f);
        preparePath();
        path.setClockForTesting(&GuardClock::read);
        constexpr double kBlock = 64.0 / 48000.0;
        GuardClock::blocksTake(0.1 * kBlock);
        juce::MidiBuffer notes;
        if (sustained)
            notes.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
        for (int n = 0; n < 16; ++n)
        {
            notes.addEvent(noteOn(72 + n, 100), n);
            if (sustained)
                notes.addEvent(noteOff(72 + n), 20 + n);
        }
        play(1, 64, notes);
        const auto& voices = path.performVoices();
        ASSERT_EQ(voices.playingCount(), 16);
        ASSERT_EQ(voices.activeHeldCount(), sustained ? 0 : 16);

        GuardClock::blocksTake(0.9 * kBlock);
        play(9, 64);
        EXPECT_EQ(voices.playingCount(), 16);
        play(1, 64);
        EXPECT_EQ(voices.playingCount(), 15);
        EXPECT_FALSE(voices.slotPool().slot(0).playing()) << "the oldest goes first";
        EXPECT_TRUE(voices.slotPool().slot(1).playing());
        play(20, 64);
        EXPECT_EQ(voices.playingCount(), 13);
        EXPECT_EQ(path.cpuGuard().cap, 13);

        GuardClock::blocksTake(0.1 * kBlock);
        play((int) (0.26 / kBlock), 64);
        EXPECT_EQ(path.cpuGuard().cap, 14);
        play((int) (1.0 / kBlock), 64);
        EXPECT_EQ(path.cpuGuard().cap, 16);
        path.setClockForTesting(nullptr);
    }
}

TEST_F(AnatomicalFixture, SameSeedAndMidiGiveTheSameSongAndPreparingAgainRepeatsIt)
{
    perform();
    setPlain("perf.leash", 1.0f); // the gesture engines lead
    setPlain("perf.polyphony", 8.0f);
    auto render = [&](float seed) {
        setPlain("engine.seed", seed);
        preparePath();
        auto midi = chordOn({80, 84, 87});
        midi.addEvent(noteOn(91, 90), 3000);
        midi.addEvent(noteOff(84), 7000);
        std::vector<float> right;
        auto left = play(40, 512, midi, &right);
        left.insert(left.end(), right.begin(), right.end());
        return left;
    };
    const auto a = render(3.0f);
    ASSERT_GT(rms(a, 0, a.size()), 1e-3);
    EXPECT_EQ(a, render(3.0f));
    EXPECT_NE(a, render(4.0f));
}

// Leaving the engine releases the perform voices under the crossfade: the
// level only falls, no step larger than the singing's own, then silence.
TEST_F(AnatomicalFixture, SwitchingToTheWhistleFadesThePerformVoices)
{
    for (float polyphony : {4.0f, 1.0f})
    {
        SCOPED_TRACE(testing::Message() << "polyphony " << polyphony);
        perform();
        setPlain("perf.polyphony", polyphony);
        processor->prepareToPlay(48000.0, 256);
        HostRun run;
        const std::vector<float>& out = run.left;
        run.block(*processor, polyphony > 1.0f ? chordOn({84, 88, 91}) : chordOn({88}));
        for (int b = 0; b < 60; ++b)
            run.block(*processor, {});
        const std::size_t switchAt = out.size();
        const float steadyStep = songtest::largestStep(out, switchAt - 4800, switchAt);
        const double steadyLevel = rms(out, switchAt - 4800, switchAt);
        ASSERT_GT(steadyLevel, 1e-2);

        setPlain("voice.type", 0.0f);
        for (int b = 0; b < 20; ++b)
            run.block(*processor, {});
        EXPECT_LE(songtest::largestStep(out, switchAt, out.size()), 1.25f * steadyStep);
        for (std::size_t at = switchAt; at + 48 <= switchAt + 480; at += 48)
            EXPECT_LE(rms(out, at, at + 48), 1.1 * steadyLevel) << "at " << at - switchAt;
        EXPECT_EQ(peak(out, switchAt + 480, out.size()), 0.0f) << "gone after the 10 ms crossfade";
        EXPECT_EQ(path.performVoices().activeHeldCount(), 0);
        setPlain("voice.type", 1.0f);
    }
}
} // namespace

namespace
{
// A host transport playing from beat 0 at 120 bpm; the test moves it on.
struct PlayingTransport : juce::AudioPlayHead
{
    juce::int64 samples = 0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(120.0);
        info.setPpqPosition((double) samples / 48000.0 * 2.0);
        info.setIsPlaying(true);
        return info;
    }
};

// Where the single held note's syllables begin, in samples: the control
// steps at which its gesture engine leaves a gap for an element. With
// `controllerEvery` above 0 a controller arrives that often.
std::vector<juce::int64> syllableStarts(AnatomicalFixture& f, double seconds, int controllerEvery)
{
    PlayingTransport transport;
    std::vector<juce::int64> starts;
    juce::AudioBuffer<float> buffer(2, 32);
    const auto& gesture = f.path.performVoices().slot(0).gesture;
    auto last = gesture.state();
    for (juce::int64 at = 0; at < (juce::int64) (seconds * 48000.0); at += 32)
    {
        juce::MidiBuffer midi;
        if (at == 0)
            midi.addEvent(AnatomicalFixture::noteOn(96, 100), 0);
        for (juce::int64 i = ((at + controllerEvery - 1) / std::max(1, controllerEvery)) * controllerEvery;
             controllerEvery > 0 && i < at + 32; i += controllerEvery)
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, (int) (i / 10) % 128), (int) (i - at));
        transport.samples = at;
        f.path.process(buffer, 32, midi, &transport, f.cache());
        const auto now = gesture.state();
        if (last == fenwip::control::GestureEngine::kGap && now == fenwip::control::GestureEngine::kElement)
            starts.push_back(at);
        last = now;
    }
    return starts;
}
} // namespace

// With the gesture leading and tempo sync at a quarter beat (a sixteenth
// note) of 120 bpm, syllables start on the 125 ms grid: within one control
// step of it, for a whole minute, and the same under a controller every 10
// samples (which would run the clock fast if the chains stepped per cut).
TEST_F(AnatomicalFixture, TempoSyncedSyllablesStartOnTheGrid)
{
    perform();
    setPlain("perf.leash", 1.0f);
    setPlain("perf.tempo_sync", 1.0f);
    setPlain("perf.sync_division", 2.0f);
    preparePath();
    const auto plain = syllableStarts(*this, 60.0, 0);
    preparePath();
    const auto dense = syllableStarts(*this, 60.0, 10);
    ASSERT_GT(plain.size(), 120u);
    // A syllable starts at the first control step at or after its grid line
    // (a line on a step may round to the next one): at most 32 samples late.
    for (const auto& starts : {plain, dense})
        for (auto s : starts)
        {
            const juce::int64 offset = (s + 3000) % 6000 - 3000; // from the nearest line of 125 ms
            ASSERT_GE(offset, 0) << "a syllable at " << s / 48000.0 << " s";
            ASSERT_LE(offset, 32) << "a syllable at " << s / 48000.0 << " s";
        }
    EXPECT_EQ(plain, dense);
}

// Free song: twice the speed, half the time from one syllable to the next.
TEST_F(AnatomicalFixture, DoublingTheSpeedHalvesTheSyllableInterval)
{
    auto medianInterval = [&](float speed) {
        perform();
        setPlain("perf.leash", 1.0f);
        setPlain("perf.speed", speed);
        preparePath();
        const auto starts = syllableStarts(*this, 30.0, 0);
        std::vector<double> intervals;
        for (std::size_t i = 1; i < starts.size(); ++i)
            intervals.push_back((double) (starts[i] - starts[i - 1]));
        EXPECT_GT(intervals.size(), 50u);
        return songtest::median(intervals);
    };
    const double normal = medianInterval(1.0f);
    EXPECT_NEAR(medianInterval(2.0f) / normal, 0.5, 0.075);
    EXPECT_NEAR(medianInterval(0.5f) / normal, 2.0, 0.3);
}
