// Perform mode through the built bundle, as a host plays it at 48 kHz: held
// notes sing at the pitch the control chain derives for them, chords sing
// their pitches where the allocator pans them, a fifth note steals, synced
// syllables keep the host's grid, and the speed sets the pace of free song.
#include "PerformHost.h"

#include "analysis/SongAnalysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane::hosttest
{
namespace
{
constexpr double kRate = kPerformRate;

struct HeldPitch
{
    const char* name;
    std::vector<const char*> assignments;
    double medianCents;    // largest distance of a note's median from its target
    double windowCents;    // of any 50 ms window; 0: not checked
    double heldSeconds;    // long enough for a steady median of the tension noise's wander
};

class PerformPitch : public ::testing::TestWithParam<HeldPitch> {};

void PrintTo (const HeldPitch& c, std::ostream* os) { *os << c.name; }

TEST_P (PerformPitch, HeldNotesSingAtTheirTargetAcrossTheKeyboard)
{
    const auto& c = GetParam();
    auto instance = performInstance();
    ASSERT_NE (instance, nullptr);
    juce::String error;
    for (const char* a : c.assignments)
        ASSERT_TRUE (host::applyAssignment (*instance, a, error)) << error;

    for (int note = 48; note <= 108; ++note)
    {
        SCOPED_TRACE (testing::Message() << "note " << note);
        const auto out = render (*instance, host::makeHeldNote (note, 0.0, c.heldSeconds + 0.05), c.heldSeconds);
        const auto left = channel (out, 0);
        const double target = foldedTarget (note);
        const auto windows = songtest::windowCents (left, 4800, 2400, kRate, songtest::hzOfCents (target));
        ASSERT_EQ (windows.size(), (std::size_t) ((c.heldSeconds - 0.1) / 0.05 + 0.5));
        std::vector<double> errors;
        for (double w : windows)
            errors.push_back (w - target);
        EXPECT_LT (std::fabs (songtest::median (errors)), c.medianCents) << writeEvidence ("pitch_" + juce::String (note), out, kRate);
        if (c.windowCents > 0.0)
        {
            for (double e : errors)
                EXPECT_LT (std::fabs (e), c.windowCents);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, PerformPitch,
                          ::testing::Values (HeldPitch { "NoMotionNoTensionNoise", { "perf.motion=0", "noise.beta_sigma=0" }, 5.0, 10.0, 0.6 },
                                             HeldPitch { "Defaults", {}, 15.0, 0.0, 2.1 }),
                          [] (const auto& p) { return std::string (p.param.name); });

// Four held notes sing four pitches, each from its slot's place in the
// stereo field; a fifth steals the oldest, and 10 ms later the four newest
// sound.
TEST (PerformChord, FourPitchesPannedAsAllocatedAndAFifthSteals)
{
    auto instance = performInstance ({ "perf.motion=0", "noise.beta_sigma=0" });
    ASSERT_NE (instance, nullptr);
    const int notes[] = { 96, 99, 103, 106 }; // 2093 to 3729 Hz: no octave folding
    constexpr int kFifth = 101;
    constexpr double kFifthAt = 0.5;
    juce::MidiMessageSequence events;
    for (int n : notes)
        events.addEvent (juce::MidiMessage::noteOn (1, n, 0.8f), 0.0);
    events.addEvent (juce::MidiMessage::noteOn (1, kFifth, 0.8f), kFifthAt);
    host::Phrase phrase;
    phrase.events = events;
    phrase.lengthSeconds = kFifthAt;
    const auto out = render (*instance, phrase, 0.7);
    const auto left = channel (out, 0), right = channel (out, 1);

    const auto from = (std::size_t) (0.2 * kRate), length = (std::size_t) (0.25 * kRate);
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE (testing::Message() << "slot " << k << ", note " << notes[k]);
        const double expected = notes[k] * 100.0;
        const auto l = songtest::peakNear (left, from, length, kRate, songtest::hzOfCents (expected), 60.0);
        EXPECT_NEAR (songtest::centsOfHz (l.hz), expected, 10.0);
        // The allocator's constant-power place for slot k at spread 0.3.
        const double p = k * 0.6180339887498948 + 0.5;
        const double angle = (1.0 + 0.3 * (2.0 * (p - std::trunc (p)) - 1.0)) * 0.7853981633974483;
        const double r = songtest::spectrumAt (right, from, length, kRate, l.hz);
        EXPECT_NEAR (20.0 * std::log10 (r / l.magnitude), 20.0 * std::log10 (std::tan (angle)), 0.3);
    }

    const auto after = (std::size_t) ((kFifthAt + 0.010) * kRate);
    const auto level = [&] (int note, std::size_t at) {
        return songtest::peakNear (left, at, length, kRate, songtest::hzOfCents (note * 100.0), 30.0).magnitude;
    };
    for (int n : { notes[1], notes[2], notes[3] })
        EXPECT_GT (level (n, after), 0.5 * level (n, from)) << "note " << n << " sounds on";
    EXPECT_GT (level (kFifth, after), 0.5 * level (notes[3], from)) << "the fifth note sounds";
    EXPECT_LT (level (notes[0], after), 0.1 * level (notes[0], from)) << "the oldest was stolen";
}

// The gesture leads (leash 1) and gaps end on the host's grid of a quarter
// beat at 120 bpm (125 ms). Each syllable sounds from its grid line on; how
// soon it is heard depends on its own attack, which varies by a few
// milliseconds from syllable to syllable, but not over time, and not under
// a controller every 10 samples. Without variation the motif comes back
// unchanged, so the first and the last stretch hold the same syllables and
// their sharpest attacks compare like with like. (The control steps at which
// the syllables start sit within 0.67 ms of the lines, and free song keeps
// the pace its speed sets: the processor's tests.)
TEST (PerformSync, SyllablesKeepTheHostsGridForAMinute)
{
    constexpr double kSeconds = 60.0;
    auto onsetsOf = [&] (bool denseControllers) {
        auto instance = performInstance ({ "perf.leash=1", "perf.tempo_sync=1", "perf.variation=0", "noise.beta_sigma=0" });
        host::Phrase phrase = host::makeHeldNote (96, 0.0, kSeconds);
        if (denseControllers)
        {
            for (juce::int64 i = 5; i < (juce::int64) (kSeconds * kRate); i += 10)
                phrase.events.addEvent (juce::MidiMessage::controllerEvent (1, 7, (int) (i / 10) % 128), (double) i / kRate);
            phrase.events.sort();
        }
        const auto left = channel (render (*instance, phrase, kSeconds, 120.0), 0);
        // A syllable, not the breath's noise in a gap crossing the threshold
        // it sits at: the sound grows 40 dB within 10 ms.
        std::vector<std::size_t> syllables;
        for (auto onset : songtest::onsets (left, kRate, 1.0e-4f, (std::size_t) (0.01 * kRate)))
            if (songtest::peak (left, onset, onset + (std::size_t) (0.01 * kRate)) > 1.0e-2f)
                syllables.push_back (onset);
        return syllables;
    };
    const auto plain = onsetsOf (false);
    const auto dense = onsetsOf (true);
    ASSERT_GT (plain.size(), 100u);

    auto offsetMs = [] (std::size_t onset) {
        const double grid = 0.125 * kRate;
        return ((double) onset - grid * std::floor ((double) onset / grid)) / kRate * 1000.0;
    };
    // Unsynced onsets would fall anywhere in the 125 ms between lines.
    // A drift would move every onset; the earliest of each stretch (the
    // sharpest attack) shows it.
    std::vector<double> all, first, last;
    for (auto onset : plain)
    {
        const double offset = offsetMs (onset);
        EXPECT_LT (offset, 20.0) << "an onset " << offset << " ms after its line at " << onset / kRate << " s";
        all.push_back (offset);
        if (onset < 10.0 * kRate)
            first.push_back (offset);
        if (onset > (kSeconds - 10.0) * kRate)
            last.push_back (offset);
    }
    std::sort (all.begin(), all.end());
    EXPECT_LT (all[all.size() * 95 / 100], 6.0) << "most syllables are heard within 6 ms of their line";
    EXPECT_NEAR (*std::min_element (first.begin(), first.end()), *std::min_element (last.begin(), last.end()), 0.25)
        << "no drift";
    ASSERT_EQ (plain.size(), dense.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        ASSERT_NEAR ((double) dense[i], (double) plain[i], 0.001 * kRate) << "onset " << i;
}

// The same instance prepared again plays the same song, sample for sample.
TEST (PerformDeterminism, TwoRendersAfterANewPrepareAreIdentical)
{
    auto instance = performInstance ({ "perf.leash=0.7", "perf.polyphony=8" });
    ASSERT_NE (instance, nullptr);
    const auto a = render (*instance, host::makeDemoPhrase(), 3.0);
    const auto b = render (*instance, host::makeDemoPhrase(), 3.0);
    ASSERT_GT (host::measure (a).rms, 1e-3);
    for (int c = 0; c < a.getNumChannels(); ++c)
        EXPECT_EQ (channel (a, c), channel (b, c)) << "channel " << c;
}

} // namespace
} // namespace orvane::hosttest
