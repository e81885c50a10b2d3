/*
 * Checks the anatomical path's output as a host would meet it: the latency it reports, determinism
 * per seed, how channels are filled, a mode change landing inside one block, the output ceiling,
 * the CPU guard, the tempo clock and the release on an engine switch. Each test sets parameters
 * through the fixture, prepares the processor and the separate path so both read the same
 * parameter cache, then renders blocks and checks the audio or the path's state.
 */
#include "AnatomicalFixture.h"

#include "engine/voice_model/VoiceRender.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

namespace
{
using voicetest::rms;

TEST_F(AnatomicalFixture, HostSeesTheDecimatorLatency)
{
    struct Case
    {
        double rate;
        float oversamplingIndex;
        int latency;
    };
    // Index 0 is automatic, 1 is factor 1, 3 is factor 4, 4 is factor 8.
    const Case cases[] = {{48000.0, 0.0f, 35}, {44100.0, 0.0f, 48}, {96000.0, 0.0f, 9},
                          {48000.0, 1.0f, 0},  {48000.0, 4.0f, 37}, {0.0, 0.0f, 35}};
    // The processor and the path must report the same latency for each case; a rate of 0 Hz
    // expects the same 35 samples as 48 kHz.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, index " << c.oversamplingIndex);
        // Set before preparing, because both latencies are read only after prepareToPlay and
        // prepare.
        setPlain("engine.oversampling", c.oversamplingIndex);
        processor->prepareToPlay(c.rate, 512);
        EXPECT_EQ(processor->getLatencySamples(), c.latency);
        path.prepare(c.rate, 8192, cache());
        EXPECT_EQ(path.latencySamples(), c.latency);
    }
}

TEST_F(AnatomicalFixture, SameSeedIsBitIdenticalAndSeedZeroIsSeedOne)
{
    physiology();
    setPlain("noise.aspiration", 0.6f);
    setPlain("noise.beta_sigma", 0.04f);
    // Every render prepares the path again, so each run starts from the prepared state with only
    // the seed changed.
    auto render = [&](float seed) {
        setPlain("engine.seed", seed);
        preparePath();
        juce::MidiBuffer midi;
        midi.addEvent(noteOn(65, 110), 17);
        return play(12, 256, midi);
    };
    const auto a = render(5.0f);
    // Ensures the later comparisons are not made between runs of silence.
    ASSERT_GT(rms(a, 1000, a.size()), 1e-3);
    EXPECT_EQ(a, render(5.0f));
    EXPECT_EQ(render(0.0f), render(1.0f));
    EXPECT_NE(a, render(6.0f));
}

TEST_F(AnatomicalFixture, RightChannelFollowsTheLeftAndMonoTakesTheLeftMix)
{
    physiology();
    setPlain("resp.pressure", 0.9f);
    preparePath();
    std::vector<float> right;
    // Passing `right` collects the second channel of the same blocks.
    const auto left = play(10, 512, {}, &right);
    ASSERT_GT(rms(left, 0, left.size()), 1e-3);
    EXPECT_EQ(left, right);

    // A one-channel buffer, rendered from a fresh path with the same parameters, must match the
    // stereo run's left channel sample for sample.
    AnatomicalPath mono;
    mono.prepare(48000.0, 8192, cache());
    juce::AudioBuffer<float> one(1, 512);
    std::vector<float> monoOut;
    juce::MidiBuffer none;
    for (int b = 0; b < 10; ++b)
    {
        mono.process(one, 512, none, nullptr, cache());
        monoOut.insert(monoOut.end(), one.getReadPointer(0), one.getReadPointer(0) + 512);
    }
    EXPECT_EQ(monoOut, left);
}

// A block in which the host moves perf.mode from physiology to perform: the
// right channel is filled as the left is in every sub-block (here the
// physiology voice, then the silent perform path), never with stale audio.
TEST_F(AnatomicalFixture, ModeChangeInsideABlockKeepsTheRightChannelConsistent)
{
    physiology();
    setPlain("resp.pressure", 0.9f);
    preparePath();
    // Leaves earlier sound in the mix buffers, so a right channel left unwritten would show up as
    // a difference.
    play(10, 512); // sound in the mix buffers

    // Signals when process first asks for the position, so the host thread waits until the block
    // has begun; getPosition is const, hence the const_cast.
    struct SignallingPlayHead : juce::AudioPlayHead
    {
        std::atomic<bool> started {false};
        juce::Optional<PositionInfo> getPosition() const override
        {
            const_cast<std::atomic<bool>&>(started) = true;
            return {};
        }
    } playHead;
    auto& mode = param("perf.mode");
    std::thread host([&] {
        while (!playHead.started)
            std::this_thread::yield();
        // 20 ms is a small part of the 480000-sample block (ten seconds at 48 kHz), so the switch
        // lands well inside it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mode.setValueNotifyingHost(0.0f); // as a host automation thread would
    });
    const int length = 480000; // long enough that the switch lands inside it
    juce::AudioBuffer<float> buffer(2, length);
    buffer.clear();
    juce::MidiBuffer none;
    path.process(buffer, length, none, &playHead, cache());
    host.join();

    const std::vector<float> left(buffer.getReadPointer(0), buffer.getReadPointer(0) + length);
    const std::vector<float> right(buffer.getReadPointer(1), buffer.getReadPointer(1) + length);
    EXPECT_EQ(left, right);
    // Where the silent perform part begins: after some physiology, before
    // the end (the switch's exact place depends on thread timing).
    std::size_t silentFrom = left.size();
    // Walks back over the run of exact zeros at the end; the perform path's part of the block is
    // silent.
    while (silentFrom > 0 && left[silentFrom - 1] == 0.0f)
        --silentFrom;
    EXPECT_GT(silentFrom, 0u) << "the block began in physiology mode";
    // At least 2000 silent samples must follow the switch.
    EXPECT_LT(silentFrom, left.size() - 2000) << "and ended in (silent) perform mode";
}

TEST_F(AnatomicalFixture, OutputStaysWithinFullScale)
{
    physiology();
    setPlain("resp.pressure", 1.0f);
    setPlain("out.gain_db", 12.0f);
    setPlain("out.master_db", 6.0f);
    setPlain("trachea.input_gain", 4.0f);
    preparePath();
    const auto y = play(20, 512);
    float peak = 0.0f;
    for (float v : y)
    {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LE(peak, 1.0f);
    // 0.8912509 is 10^(-1/20), one decibel below full scale.
    EXPECT_GT(peak, 0.8912509f) << "loud enough to reach the clipper's knee";
}

TEST_F(AnatomicalFixture, CpuGuardShedsAfterTenSlowBlocks)
{
    physiology();
    preparePath();
    // The test clock advances by a fixed step at every reading, so each block appears to take that
    // long.
    path.setClockForTesting(&GuardClock::read);
    // 512 samples at 48 kHz last about 10.67 ms, so each block seems to take about 9.6 ms, 90 % of
    // real time.
    GuardClock::blocksTake(0.9 * 512.0 / 48000.0);
    play(9, 512);
    EXPECT_EQ(path.cpuGuard().cap, 16);
    play(1, 512);
    // The tenth slow block sheds voices, leaving a cap of one.
    EXPECT_EQ(path.cpuGuard().cap, 1) << "no voice is active and held";
    // Fast blocks reset the overrun count, but the cap stays at one until prepare sets it back to
    // 16.
    GuardClock::blocksTake(0.1 * 512.0 / 48000.0);
    play(1, 512);
    EXPECT_EQ(path.cpuGuard().overruns, 0);
    EXPECT_EQ(path.cpuGuard().cap, 1);
    path.prepare(48000.0, 8192, cache());
    EXPECT_EQ(path.cpuGuard().cap, 16);
}

TEST_F(AnatomicalFixture, TempoClockRunsWithAPlayingHostOnly)
{
    struct FixedPlayHead : juce::AudioPlayHead
    {
        bool playing = true;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm(90.0);
            info.setPpqPosition(8.0);
            info.setIsPlaying(playing);
            return info;
        }
    } playHead;
    physiology();
    preparePath();
    // 90 bpm is 1.5 beats a second, so one 48000-sample block moves ppq from 8 to 9.5.
    play(1, 48000, {}, nullptr, &playHead);
    EXPECT_TRUE(path.transport().valid);
    EXPECT_NEAR(path.transport().ppq, 8.0 + 1.5, 1e-9) << "one second at 90 bpm";

    playHead.playing = false;
    // With the host stopped, the clock takes the host's position as it is.
    play(1, 4800, {}, nullptr, &playHead);
    EXPECT_DOUBLE_EQ(path.transport().ppq, 8.0);

    // Without a play head the transport is marked invalid and ppq keeps its last value.
    play(1, 4800);
    EXPECT_FALSE(path.transport().valid);
    EXPECT_DOUBLE_EQ(path.transport().ppq, 8.0) << "without a position the clock stands still";

    struct BrokenPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm(std::numeric_limits<double>::quiet_NaN());
            info.setPpqPosition(std::numeric_limits<double>::infinity());
            info.setIsPlaying(true);
            return info;
        }
    } broken;
    // A NaN tempo falls back to 120 bpm, and an infinite position does not reach ppq.
    play(1, 4800, {}, nullptr, &broken);
    EXPECT_TRUE(std::isfinite(path.transport().ppq));
    EXPECT_DOUBLE_EQ(path.transport().bpm, 120.0);
}

TEST_F(AnatomicalFixture, SwitchingAwayReleasesTheKeyboard)
{
    physiology();
    preparePath();
    juce::MidiBuffer midi;
    midi.addEvent(noteOn(60, 100), 0);
    // The pedal goes down in the same block as the note, so the release must clear the sustain as
    // well as the held key.
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
    play(2, 512, midi);
    path.releaseForSwitch();
    EXPECT_EQ(path.midiState().heldCount, 0);
    EXPECT_FALSE(path.midiState().sustain);
    EXPECT_FALSE(path.midiState().noteLatched);
    EXPECT_EQ(path.midiState().physioPressure, 0.0f);

    play(2, 512, midi);
    // The same held state, cleared this time by allNotesOff rather than by the switch release.
    path.allNotesOff(); // bypass: the pedal rises too, its rise would be lost
    EXPECT_EQ(path.midiState().heldCount, 0);
    EXPECT_FALSE(path.midiState().sustain);
    EXPECT_EQ(path.midiState().physioPressure, 0.0f);
}
} // namespace
