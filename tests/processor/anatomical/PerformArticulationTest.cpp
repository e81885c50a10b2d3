// Perform mode's articulation as it is heard: the scoop into a note, the
// vibrato after its delay and the fall after the release, measured from the
// rendered audio at 48 kHz.
#include "AnatomicalFixture.h"

#include "analysis/SongAnalysis.h"

#include <cmath>

namespace
{
using songtest::centsOfHz;
using songtest::hzOfCents;

constexpr double kRate = 48000.0;
constexpr int kNote = 96; // 2093 Hz, inside the map's band: no octave folding
constexpr double kTarget = kNote * 100.0;

struct Articulation
{
    double scoopCents = 0.0;
    double vibratoStartSeconds = 0.0;
    double vibratoHz = 0.0;
    double vibratoCents = 0.0;
};

struct PerformArticulation : AnatomicalFixture
{
    void perform(float motion)
    {
        setPlain("voice.type", 1.0f);
        setPlain("perf.mode", 0.0f);
        setPlain("perf.motion", motion);
        setPlain("perf.range", 1.0f);
        setPlain("noise.beta_sigma", 0.0f);
    }

    // A held note from a control step on; `seconds` of audio.
    std::vector<float> hold(double seconds)
    {
        juce::MidiBuffer midi;
        midi.addEvent(noteOn(kNote, 100), 0);
        return play((int) std::ceil(seconds * kRate / 512.0), 512, midi);
    }

    // A note held for `seconds` (whole blocks), then released and followed
    // for `tailBlocks` blocks.
    std::vector<float> holdAndRelease(double seconds, int tailBlocks)
    {
        auto y = hold(seconds);
        juce::MidiBuffer off;
        off.addEvent(noteOff(kNote), 0);
        const auto tail = play(tailBlocks, 512, off);
        y.insert(y.end(), tail.begin(), tail.end());
        return y;
    }

    // Deviation from the target in cents at each sample, the latency taken
    // out (index 0 is the note-on).
    std::vector<double> deviation(const std::vector<float>& y) const
    {
        const auto track = songtest::pitchTrack(y, kRate, hzOfCents(kTarget));
        std::vector<double> d;
        for (std::size_t i = (std::size_t) path.latencySamples(); i < track.size(); ++i)
            d.push_back(track[i] > 0.0 ? track[i] - kTarget : 0.0);
        return d;
    }

    // The middle of a square vibrato over [from, to): the mean of its two
    // plateaus' medians.
    static double centre(const std::vector<double>& d, double from, double to)
    {
        std::vector<double> upper, lower;
        for (auto i = (std::size_t) (from * kRate); i < (std::size_t) (to * kRate); ++i)
            (d[i] > songtest::median({d.begin() + (long) (from * kRate), d.begin() + (long) (to * kRate)}) ? upper
                                                                                                          : lower)
                .push_back(d[i]);
        return 0.5 * (songtest::median(upper) + songtest::median(lower));
    }

    // How late the heard pitch follows the chain's: the voice, its tract and
    // the analysis take a moment to answer a step of the pitch wheel (150
    // cents, at a control step, so the chain ramps it over the next 32
    // samples).
    double responseLagSeconds()
    {
        perform(0.0f);
        setPlain("perf.glide_ms", 0.0f);
        preparePath();
        auto y = hold(0.2);
        const int stepAt = (int) y.size();
        juce::MidiBuffer bend;
        bend.addEvent(juce::MidiMessage::pitchWheel(1, 8192 + 6144), 0);
        const auto rest = play(20, 512, bend);
        y.insert(y.end(), rest.begin(), rest.end());
        const auto d = deviation(y);
        std::size_t i = (std::size_t) stepAt;
        while (i < d.size() && d[i] < 75.0)
            ++i;
        return ((double) i - (stepAt + 16)) / kRate;
    }

    static Articulation measure(const std::vector<double>& d, double lag)
    {
        Articulation a;
        // Scoop: -D exp(-t / tau) on the voice's time, fitted in log form
        // once the lips have started (7 ms) until it is within 15 cents of
        // the note.
        double sx = 0, sy = 0, sxx = 0, sxy = 0, n = 0;
        for (int i = (int) (0.007 * kRate); i < (int) (0.030 * kRate); ++i)
            if (d[(size_t) i] < -15.0)
            {
                const double t = i / kRate - lag, v = std::log(-d[(size_t) i]);
                sx += t, sy += v, sxx += t * t, sxy += t * v, ++n;
            }
        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        a.scoopCents = std::exp((sy - slope * sx) / n);

        // Vibrato: depth from the two plateaus, rate from the swings across
        // half the depth, start from the first rise through 20 cents (its
        // ramp lasts 50 ms, the square's edge 1 ms).
        std::vector<double> upper, lower;
        const std::size_t from = (std::size_t) (0.15 * kRate), to = (std::size_t) (0.45 * kRate);
        for (std::size_t i = from; i < to; ++i)
            (d[i] > 0 ? upper : lower).push_back(std::fabs(d[i]));
        a.vibratoCents = 0.5 * (songtest::median(upper) + songtest::median(lower));
        int swings = 0;
        bool high = d[from] > 0;
        std::size_t firstSwing = 0, lastSwing = 0;
        for (std::size_t i = from; i < to; ++i)
            if (high ? d[i] < -0.5 * a.vibratoCents : d[i] > 0.5 * a.vibratoCents)
            {
                high = !high;
                lastSwing = i;
                if (swings++ == 0)
                    firstSwing = i;
            }
        a.vibratoHz = (swings - 1) / 2.0 / ((double) (lastSwing - firstSwing) / kRate);
        std::size_t rise = (std::size_t) (0.05 * kRate);
        while (rise < d.size() && d[rise] < 20.0)
            ++rise;
        a.vibratoStartSeconds = rise / kRate - lag - 0.05 * 20.0 / a.vibratoCents - 0.001;
        return a;
    }
};

// The drawn articulation lies within its ranges (scoop 270..330 cents,
// vibrato after 72..88 ms at 31.5..38.5 Hz and 135..165 cents, fall
// 180..220 cents: the control chain's tests); here the audio must carry what
// was drawn. The lips take the first 30 ms of a note to follow the pitch
// exactly while the breath rises, so a fit of the scoop back to the onset
// reads a few per cent deeper than drawn.
TEST_F(PerformArticulation, MotionOneScoopsAndVibratesAsDrawn)
{
    const double lag = responseLagSeconds();
    EXPECT_GT(lag, 0.0);
    EXPECT_LT(lag, 0.002);
    for (float seed : {1.0f, 2.0f, 3.0f})
    {
        SCOPED_TRACE(testing::Message() << "engine.seed " << seed);
        perform(1.0f);
        setPlain("engine.seed", seed);
        preparePath();
        const auto y = hold(0.5);
        const auto a = measure(deviation(y), lag);
        const auto& drawn = path.performVoices().slot(0).chain;
        EXPECT_GE(a.scoopCents, 0.97 * drawn.scoopDepth);
        EXPECT_LE(a.scoopCents, 1.08 * drawn.scoopDepth);
        EXPECT_NEAR(a.vibratoStartSeconds, drawn.vibDelay, 0.002);
        EXPECT_NEAR(a.vibratoHz, drawn.vibRate, 0.01 * drawn.vibRate);
        EXPECT_NEAR(a.vibratoCents, drawn.vibDepth, 0.03 * drawn.vibDepth);
        EXPECT_GE(drawn.scoopDepth, 270.0);
        EXPECT_LE(drawn.vibDepth, 165.0);
    }
}

// The fall, in the single voice (a polyphonic release fades out within 5 ms,
// before the fall is through) with a long release: the mean pitch over whole
// vibrato cycles before the release and after the fall.
TEST_F(PerformArticulation, MotionOneFallsAfterTheRelease)
{
    for (float seed : {1.0f, 4.0f})
    {
        SCOPED_TRACE(testing::Message() << "engine.seed " << seed);
        perform(1.0f);
        setPlain("engine.seed", seed);
        setPlain("perf.polyphony", 1.0f);
        setPlain("resp.release_ms", 200.0f);
        // The top of the register keeps the lips above their threshold for
        // as long as the fall lasts.
        setPlain("perf.tone", 1.0f);
        preparePath();
        const auto d = deviation(holdAndRelease(0.512, 24));
        const double release = 0.512;
        // The fall lasts the release time, 200 ms; the vibrato goes on, so
        // compare the middles of its plateaus before and as the fall ends.
        const double before = centre(d, release - 0.06, release);
        const double after = centre(d, release + 0.19, release + 0.225);
        const double drawn = path.performVoices().slot(0).chain.fallDepth;
        EXPECT_NEAR(before, 0.0, 10.0);
        EXPECT_NEAR(before - after, drawn, 0.05 * drawn);
        EXPECT_GE(drawn, 180.0);
        EXPECT_LE(drawn, 220.0);
    }
}

TEST_F(PerformArticulation, MotionZeroHasNoScoopVibratoOrFall)
{
    perform(0.0f);
    setPlain("perf.polyphony", 1.0f);
    setPlain("resp.release_ms", 200.0f);
    preparePath();
    const auto d = deviation(holdAndRelease(0.512, 12));
    for (std::size_t i = (std::size_t) (0.01 * kRate); i < (std::size_t) (0.7 * kRate); ++i)
        ASSERT_LT(std::fabs(d[i]), 10.0) << "at " << i / kRate << " s";
}
// Every MIDI event cuts the audio into shorter pieces, but the chains step
// on the fixed 32-sample grid: a controller every 10 samples leaves the
// vibrato's rate, and everything else, as it was.
TEST_F(PerformArticulation, DenseMidiDoesNotSpeedUpTheControlClock)
{
    perform(1.0f);
    preparePath();
    const double lag = responseLagSeconds();
    perform(1.0f);
    preparePath();
    const auto plain = hold(0.5);

    preparePath();
    std::vector<float> dense;
    for (int block = 0; block < (int) plain.size() / 480; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent(noteOn(kNote, 100), 0);
        for (int i = 5; i < 480; i += 10)
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, (i / 10) % 128), i);
        const auto y = play(1, 480, midi);
        dense.insert(dense.end(), y.begin(), y.end());
    }
    const auto a = measure(deviation(plain), lag);
    const auto b = measure(deviation(dense), lag);
    EXPECT_NEAR(b.vibratoHz, a.vibratoHz, 0.01 * a.vibratoHz);
    EXPECT_NEAR(b.vibratoStartSeconds, a.vibratoStartSeconds, 0.001);
    EXPECT_NEAR(b.scoopCents, a.scoopCents, 0.02 * a.scoopCents);
    // The same sound, but for the rounding of frames interpolated at the cuts.
    std::vector<float> difference(dense.size());
    for (std::size_t i = 0; i < dense.size(); ++i)
        difference[i] = dense[i] - plain[i];
    EXPECT_LT(songtest::rms(difference, 0, difference.size()), 1e-4 * songtest::rms(plain, 0, dense.size()));
}
// Each polyphonic note has its own body size (within 3 %); the map asks for
// the tension that sounds the note at that size, so the voice must have it
// from the note's start. Slid there from the last note's size, the pitch
// would start up to 50 cents off and still be 10 cents off after a tenth
// of a second. (In the first 30 ms, while the breath rises, the lips run a
// little flat of the map whatever the body: up to 35 cents at 10 ms on the
// lowest notes of the band.)
TEST_F(PerformArticulation, EveryNoteSingsInTuneFromItsStart)
{
    perform(0.0f);
    preparePath();
    for (int note : {90, 93, 96, 99, 102, 104, 91, 97})
    {
        SCOPED_TRACE(testing::Message() << "note " << note);
        juce::MidiBuffer on;
        on.addEvent(noteOn(note, 100), 0);
        const auto y = play(24, 512, on);
        juce::MidiBuffer off;
        off.addEvent(noteOff(note), 0);
        play(4, 512, off);
        const auto track = songtest::pitchTrack(y, kRate, hzOfCents(note * 100.0));
        for (auto i = (std::size_t) (0.04 * kRate); i < (std::size_t) (0.25 * kRate); ++i)
            ASSERT_NEAR(track[i + (std::size_t) path.latencySamples()], note * 100.0, 5.0) << "at " << i / kRate << " s";
    }
}
} // namespace
