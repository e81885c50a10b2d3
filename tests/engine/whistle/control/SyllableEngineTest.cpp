/*
 * Exercises the syllable engine and its player through EngineRig, which takes a syllable bank, an
 * optional rate and seed, renders a list of timed play events into left and right buffers, and
 * records feed entries of frequency, amplitude and length per sub-block. Most tests build a bank
 * with makeBank, adjust rig.settings, render one or more calls and then check player state, the
 * feed or the samples themselves. Onset and pitch are measured from the output with firstNonZero
 * and zeroCrossingHz, so the assertions hold at the sample level. The SyllablePlayer tests drive a
 * player directly from a PlayerStart built over local contour arrays.
 */
#include "../EngineHarness.h"
#include "../TestBank.h"

#include "control/ContourLength.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace fenwip::control;
using namespace fenwip::testing;

namespace {

// Full turn in radians, the upper bound that players and wrapPhase must keep the phase below.
constexpr double kTwoPi = 6.283185307179586;

// One syllable in one phrase with its contour at hz. The tests treat lengthMs as a count of 1 ms
// contour points, so the defaults give a one-second syllable at 4000 Hz.
SyllableBank oneLongSyllable(int lengthMs = 1000, double hz = 4000.0)
{
    return makeBank({{{0, lengthMs, hz, "long"}}});
}

// Index of the first non-zero sample, used as the onset time of a note. It is -1 when the buffer
// is empty or wholly silent.
int firstNonZero(const std::vector<float>& x)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return static_cast<int>(i);
    return -1;
}

// Frequency from rising zero crossings over [from, to).
double zeroCrossingHz(const std::vector<float>& x, int from, int to, double rate)
{
    // Counts rising crossings, a sample at or below zero followed by one above it, and divides the
    // cycles between the first and last crossing by the samples they span. Crossings at 100, 112
    // and 124 at 48000 Hz give 2 * 48000 / 24 = 4000 Hz, and fewer than two crossings give 0. The
    // loop starts at from + 1 because each step reads the sample before, and the caller must keep
    // [from, to) inside x.
    int first = -1, last = -1, count = 0;
    for (int i = from + 1; i < to; ++i)
        if (x[static_cast<std::size_t>(i - 1)] <= 0.0f && x[static_cast<std::size_t>(i)] > 0.0f)
        {
            if (first < 0)
                first = i;
            last = i;
            ++count;
        }
    return count > 1 ? (count - 1) * rate / (last - first) : 0.0;
}

// A syllable played without stretch keeps its own point count and reads the bank's pool in place.
// Once the stretch is pinned to a single value, with stretchMin and both stretchMax entries set
// alike, the point count becomes the rounded product of length and stretch. That count is at least
// 8 and at most kMaxContourPoints.
TEST(SyllableEngine, PlaysInPlaceOnlyWithoutStretchAndRange)
{
    {
        EngineRig rig(makeBank({{{0, 5, 4000.0, "tiny"}}}));
        rig.render({on(0, 60)}, 64);
        EXPECT_EQ(rig.engine.player(0).points, 5); // no minimum of 8 in place
        // With a single syllable in the bank its contour starts the pool, so pointer equality
        // shows that no copy was made.
        EXPECT_EQ(rig.engine.player(0).logFreq, rig.bank.logFreqPool.data());
    }
    struct Case
    {
        int length;
        double stretch;
        int points;
    };
    // Worked counts: 5 * 1.2 = 6 is raised to 8, 100 * 1.5 = 150, 1500 * 1.9 = 2850 is held at the
    // cap, and 441 * 0.8 = 352.8 rounds to 353.
    const Case cases[] = {{5, 1.2, 8}, {100, 1.5, 150}, {1500, 1.9, kMaxContourPoints}, {441, 0.8, 353}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        EngineRig rig(makeBank({{{0, c.length, 4000.0, "x"}}}));
        rig.settings.naturalVariation = 1.0;
        rig.settings.stretchMin = rig.settings.stretchMax[0] = rig.settings.stretchMax[1] = c.stretch;
        rig.render({on(0, 60)}, 64);
        EXPECT_EQ(rig.engine.player(0).points, c.points);
        // Each point lasts 1 ms, which is 48 samples at 48 kHz, so 150 points give a duration of
        // 7200 samples.
        EXPECT_EQ(rig.engine.player(0).duration, std::llround(c.points * 48.0));
    }
}

// A note at offset 200 must sound from sample 200 exactly. The single feed entry for the
// 256-sample call carries the whole sub-block length and the contour frequency shifted 400 cents
// down, about 3175 Hz.
TEST(SyllableEngine, ARequestStartsAtItsOffsetAndReportsAtTheSubBlockEnd)
{
    EngineRig rig(oneLongSyllable());
    rig.render({on(200, 60)}, 256);
    EXPECT_EQ(firstNonZero(rig.left), 200);
    ASSERT_EQ(rig.feed.entries.size(), 1u);
    EXPECT_GT(rig.feed.entries[0].a, 0.0f);
    // Contour 4000 Hz shifted by w - anchor = 9600 - 10000 cents.
    EXPECT_NEAR(rig.feed.entries[0].f, 4000.0 * std::exp2(-400.0 / 1200.0), 1e-2);
    EXPECT_EQ(rig.feed.entries[0].n, 256);
}

// With no events the feed still gets one entry per sub-block of at most 256 samples, each with
// zero frequency and amplitude.
TEST(SyllableEngine, SilentSubBlocksReportNothingSounding)
{
    EngineRig rig(oneLongSyllable());
    rig.render({}, 1000);
    ASSERT_EQ(rig.feed.entries.size(), 4u); // 256, 256, 256, 232
    EXPECT_EQ(rig.feed.entries[3].n, 232);
    for (const auto& e : rig.feed.entries)
    {
        EXPECT_EQ(e.f, 0.0f);
        EXPECT_EQ(e.a, 0.0f);
    }
}

// Each case holds a key on the one-second syllable and measures the pitch that sounds.
// expectedCents is the target height minus the anchor 10000, so key 61 at its own height gives
// -300 cents and 4000 * 2^(-300/1200), about 3364 Hz, with a tolerance of about 3.4 Hz.
TEST(SyllableEngine, AHeldKeyFollowsTheShiftedContour)
{
    struct Case
    {
        const char* name;
        int note;
        int follow;
        double size;
        double expectedCents; // shift of the 4000 Hz contour (anchor 10000)
    };
    const Case cases[] = {
        {"own height", 61, 0, 0.0, 9700.0 - 10000.0},
        {"own height, key class kept", 66, 0, 0.0, 10200.0 - 10000.0},
        {"own height, size -7 picks the octave below", 66, 0, -7.0, 9000.0 - 10000.0},
        {"follow the keyboard", 64, 1, 0.0, 10000.0 - 10000.0},
        {"follow the keyboard, size -7", 64, 1, -7.0, 9300.0 - 10000.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EngineRig rig(oneLongSyllable(1000));
        rig.settings.followKeyboard = c.follow;
        rig.settings.sizeSemitones = c.size;
        // Half a second at 48 kHz stays inside the syllable, and the pitch window from 1000 to
        // 23000 keeps clear of both ends of the block.
        rig.render({on(0, c.note)}, 24000);
        const double expected = 4000.0 * std::exp2(c.expectedCents / 1200.0);
        EXPECT_NEAR(zeroCrossingHz(rig.left, 1000, 23000, 48000.0), expected, expected * 1e-3);
    }
}

// At every rate a 200-point syllable must last round(0.2 * rate) samples, which is 8820 at 44100
// Hz, end on its last sample and keep its pitch. Rendering 0.3 s lets the player finish and go
// inactive.
TEST(SyllableEngine, TimingAndPitchHoldAtEveryRate)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        EngineRig rig(oneLongSyllable(200), rate);
        const int n = static_cast<int>(rate * 0.3);
        rig.render({on(0, 61)}, n);
        const auto& p = rig.engine.player(0);
        EXPECT_FALSE(p.active);
        EXPECT_EQ(p.duration, std::llround(0.2 * rate)); // 200 points of 1 ms
        // Scans back from the end to the last non-zero sample, which must be duration - 1. It
        // stops at 0 if everything is silent.
        const int last = [&] {
            int k = n - 1;
            while (k > 0 && rig.left[static_cast<std::size_t>(k)] == 0.0f)
                --k;
            return k;
        }();
        EXPECT_EQ(last, p.duration - 1);
        const double expected = 4000.0 * std::exp2(-300.0 / 1200.0);
        // The window from n / 20 to n / 2, which is 15 ms to 150 ms, lies inside the 200 ms
        // syllable at every rate.
        EXPECT_NEAR(zeroCrossingHz(rig.left, n / 20, n / 2, rate), expected, expected * 1e-3);
    }
}

// Forty keys one sample apart with polyphony 16 must leave 32 players active. The eight oldest
// serials are gone, and the next four oldest are releasing over 240 samples, 5 ms at 48 kHz, so 28
// players sound unreleased.
TEST(SyllableEngine, TwentyEightSoundingPlayersReleaseTheOldestThirtyTwoTakeItOver)
{
    EngineRig rig(oneLongSyllable(1000));
    rig.settings.polyphony = 16;
    std::vector<PlayEvent> events;
    for (int k = 0; k < 40; ++k)
        events.push_back(on(k, 40 + k));
    rig.render(events, 64);
    EXPECT_EQ(rig.activePlayers(), 32);
    // Starts above any serial, so the minimum over all players is the oldest one left.
    int minSerial = 1 << 30;
    std::vector<int> releasing;
    for (int k = 0; k < SyllableEngine::kPlayers; ++k)
    {
        const auto& p = rig.engine.player(k);
        minSerial = std::min(minSerial, p.serial);
        if (p.releasing())
        {
            releasing.push_back(p.serial);
            EXPECT_EQ(p.releaseLength, 240); // 5 ms
        }
    }
    EXPECT_EQ(minSerial, 9); // serials 1..8 were taken over
    std::sort(releasing.begin(), releasing.end());
    EXPECT_EQ(releasing, (std::vector<int>{9, 10, 11, 12}));
}

// The first call leaves one player sounding. In the second call the key at 10 starts a player
// before the all-sound-off at 100, yet both earlier players must be released. Only the key at 150
// sounds, with one singer left in modeAB.
TEST(SyllableEngine, AllSoundOffReleasesFromTheSubBlockStartIncludingSyllablesJustStarted)
{
    EngineRig rig(oneLongSyllable(1000));
    rig.render({on(0, 60)}, 256);
    ASSERT_EQ(rig.activePlayers(), 1);
    // A second key at 10, all sound off at 100, a third key at 150.
    rig.render({on(10, 64), ctl(100, PlayEvent::AllSoundOff), on(150, 67)}, 256);
    int sounding = 0;
    for (int k = 0; k < SyllableEngine::kPlayers; ++k)
    {
        const auto& p = rig.engine.player(k);
        if (p.active)
        {
            ++sounding;
            EXPECT_FALSE(p.releasing()); // only the key after the all-off
        }
    }
    EXPECT_EQ(sounding, 1);
    EXPECT_EQ(rig.engine.modeAB().activeSingers(), 1);
    // The first two fade out within 5 ms of their first sample in this block.
    for (int i = 250; i < 256; ++i)
        ASSERT_EQ(rig.right[static_cast<std::size_t>(i)] == 0.0f, false); // the third sounds
}

// Each case puts more than 128 events in one sub-block: 200 or 300 controller events at offset 0
// come before a note on at 5 and its note off at 40. Both must still take effect, whether the
// crowded sub-block ends the call (64 samples) or is the first of four (1024 samples).
TEST(SyllableEngine, NoEventIsLostBeyondOneHundredTwentyEightInASubBlock)
{
    struct Case
    {
        const char* name;
        int span;       // samples of the call
        int fillers;    // controller events before the note
    };
    const Case cases[] = {
        {"last sub-block of the call", 64, 200},
        {"a sub-block followed by others", 1024, 300},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EngineRig rig(oneLongSyllable(1000));
        std::vector<PlayEvent> events;
        for (int k = 0; k < c.fillers; ++k)
            events.push_back(ctl(0, PlayEvent::Controller, 0.5f));
        events.push_back(on(5, 60));
        events.push_back(off(40, 60));
        rig.render(events, c.span);
        EXPECT_EQ(firstNonZero(rig.left), 5); // the note starts on time
        EXPECT_EQ(rig.engine.modeAB().activeSingers(), 0); // and its release is heard
    }
}

// A note off at 5000 in a 512-sample call takes effect at the call's last sample, so no singer
// remains.
TEST(SyllableEngine, EventsBeyondTheSpanCountAsItsLastSample)
{
    EngineRig rig(oneLongSyllable(1000));
    rig.render({on(0, 60), off(5000, 60)}, 512);
    EXPECT_EQ(rig.engine.modeAB().activeSingers(), 0);
}

TEST(SyllablePhase, WrapsFullyForAnyIncrement)
{
    const double increments[] = {0.1, 7.0, 39.3, 1.0e6, 3.0e9};
    for (double inc : increments)
    {
        SCOPED_TRACE(inc);
        double phase = 0.0;
        double exact = 0.0;
        for (int k = 0; k < 50; ++k)
        {
            phase += inc;
            wrapPhase(phase);
            exact += inc;
            ASSERT_GE(phase, 0.0);
            ASSERT_LT(phase, kTwoPi);
        }
        EXPECT_NEAR(std::sin(phase), std::sin(std::fmod(exact, kTwoPi)), 1e-6 * std::max(1.0, inc));
    }
}

// Eight calls of 4096 samples, 32768 in all, keep the one-second syllable sounding. The phase
// bound is therefore checked on an active player after each call, while its frequency far exceeds
// the rate.
TEST(SyllableEngine, AFrequencyAboveTheSampleRateKeepsThePhaseBounded)
{
    // Follow the keyboard, top key, size +12: 300 kHz from a 4 kHz contour.
    EngineRig rig(oneLongSyllable(1000));
    rig.settings.followKeyboard = 1;
    rig.settings.sizeSemitones = 12.0;
    for (int b = 0; b < 8; ++b)
    {
        rig.render(b == 0 ? std::vector<PlayEvent>{on(0, 127)} : std::vector<PlayEvent>{}, 4096);
        const auto& p = rig.engine.player(0);
        ASSERT_TRUE(p.active);
        EXPECT_GE(p.phase, 0.0);
        EXPECT_LT(p.phase, kTwoPi);
        for (float v : rig.left)
            ASSERT_TRUE(std::isfinite(v));
    }
}

// Phrase 0 holds the broken syllable, so the first note must stay silent for its 2048 samples. The
// second note must still give only finite samples with real energy over 9600 samples. rateMin and
// rateMax are pinned to the same factor so each case reaches its overflow.
TEST(SyllableEngine, NonFiniteContoursOrPitchesAreSilentAndSpareTheRoom)
{
    struct Case
    {
        const char* name;
        TestSyllable syllable;
        double rateMax;
    };
    // The fifth field is the anchor: -1e300 here against the 10000 used elsewhere. The second case
    // keeps the usual anchor and raises the contour to 1e300 Hz instead.
    TestSyllable hugeAnchor{0, 300, 4000.0, "a", -1.0e300};
    TestSyllable hugeFrequency{0, 300, 1.0e300, "b", 10000.0};
    const Case cases[] = {
        {"pitch shift overflows", hugeAnchor, 1.6},
        {"range factor pushes ln f past the double range", hugeFrequency, 1.6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first note sings phrase 0 and plans phrase 1 next; the second
        // note starts phrase 2.
        EngineRig rig(makeBank({{c.syllable}, {{0, 300, 4000.0, "ok"}}, {{0, 300, 4000.0, "ok"}}}));
        rig.settings.room = true;
        rig.settings.order = 1;
        rig.settings.naturalVariation = 1.0;
        rig.settings.rateMin = rig.settings.rateMax = c.rateMax;
        rig.render({on(0, 60)}, 2048);
        for (float v : rig.left)
            ASSERT_EQ(v, 0.0f);
        rig.render({on(0, 62)}, 9600);
        double energy = 0.0;
        for (float v : rig.left)
        {
            ASSERT_TRUE(std::isfinite(v));
            energy += v * v;
        }
        EXPECT_GT(energy, 1.0); // the healthy syllable and its room sound
    }
}

// A 10-point contour has point 3 replaced. start must leave the player inactive whenever a point
// or the pitch shift gives a non-finite value. ln f = 800 overflows because exp(800) exceeds the
// double range, and so does a shift of 1e300 cents. A shift of -1e300 cents drives the factor to
// zero, which stays finite, so the player still starts. Every case must render finite samples.
TEST(SyllablePlayer, StartsSilentOnAContourOrPitchThatIsNotFinite)
{
    struct Case
    {
        const char* name;
        double badLogFreq; // written at point 3
        float badAmp;
        double pitchCents;
        bool sounds;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"healthy", std::log(4000.0), 0.5f, 0.0, true},
        {"NaN frequency", nan, 0.5f, 0.0, false},
        {"infinite frequency", std::numeric_limits<double>::infinity(), 0.5f, 0.0, false},
        {"frequency beyond any use", 800.0, 0.5f, 0.0, false},
        {"NaN amplitude", std::log(4000.0), std::numeric_limits<float>::quiet_NaN(), 0.0, false},
        {"pitch shift overflows", std::log(4000.0), 0.5f, 1.0e300, false},
        {"pitch shift to nothing still finite", std::log(4000.0), 0.5f, -1.0e300, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<double> logFreq(10, std::log(4000.0));
        std::vector<float> amp(10, 0.5f);
        logFreq[3] = c.badLogFreq;
        amp[3] = c.badAmp;
        SyllablePlayer p;
        p.prepare(48000.0);
        // Only the contour, its length and the pitch are set, and every other PlayerStart field
        // keeps its default.
        PlayerStart start;
        start.logFreq = logFreq.data();
        start.amp = amp.data();
        start.points = 10;
        start.pitchCents = c.pitchCents;
        p.start(start);
        EXPECT_EQ(p.active, c.sounds);
        std::vector<float> l(256, 0.0f), r(256, 0.0f);
        p.renderPlain(l.data(), r.data(), 256);
        for (float v : l)
            ASSERT_TRUE(std::isfinite(v));
    }
}

// The player against a direct evaluation of the contour, phase, envelope and
// pan at every sample: the per-segment stepping must not drift. With the
// weak harmonics on, a contour high enough to take them (and at last the
// fundamental) through the fade below half the rate.
TEST(SyllablePlayer, PlainRenderingMatchesADirectEvaluation)
{
    struct Case
    {
        double rate;
        bool harmonics;
        double baseHz, stepHz; // contour point k: base + step k + 400 sin(0.7 k)
    };
    // In the harmonic cases the contour climbs from 6000 Hz to about 22200 Hz by point 36. With
    // the 250-cent shift that becomes about 25600 Hz, beyond half of either rate. The other cases
    // stay between about 2600 Hz and 6700 Hz.
    const Case cases[] = {{44100.0, false, 3000.0, 90.0}, {48000.0, false, 3000.0, 90.0},
                          {96000.0, false, 3000.0, 90.0}, {48000.0, true, 6000.0, 450.0},
                          {44100.0, true, 6000.0, 450.0}};
    // 1 up to 0.45 of the rate, smoothstep down to 0 at half the rate and beyond.
    auto nearHalfRate = [](double hz, double rate) {
        // t runs from 1 at 0.45 of the rate to 0 at half the rate. At 48 kHz, 22800 Hz gives t =
        // 0.5 and a weight of 0.5.
        const double t = std::clamp((0.5 * rate - hz) / (0.05 * rate), 0.0, 1.0);
        return t * t * (3.0 - 2.0 * t);
    };
    for (const auto& c : cases)
    {
        const double rate = c.rate;
        SCOPED_TRACE(std::to_string(rate) + (c.harmonics ? " Hz, harmonics" : " Hz"));
        const int points = 37;
        std::vector<double> logFreq(points);
        std::vector<float> amp(points);
        for (int k = 0; k < points; ++k)
        {
            logFreq[static_cast<std::size_t>(k)] = std::log(c.baseHz + c.stepHz * k + 400.0 * std::sin(0.7 * k));
            // Amplitudes cycle through 0.2, 0.35, 0.5, 0.65 and 0.8 over every five points.
            amp[static_cast<std::size_t>(k)] = 0.2f + 0.6f * static_cast<float>(k % 5) / 4.0f;
        }
        SyllablePlayer p;
        p.prepare(rate);
        PlayerStart start = contourStart(logFreq, amp);
        start.pitchCents = 250.0;
        start.level = 0.4;
        start.pan = 0.3f;
        start.harmonics = c.harmonics;
        p.start(start);
        const auto duration = p.duration;
        std::vector<float> l(static_cast<std::size_t>(duration + 100), 0.0f), r(l.size(), 0.0f);
        // Rendering in calls of 256 samples checks that the stepping carries across call
        // boundaries. The 100 extra samples after the duration must be silent.
        for (std::size_t s0 = 0; s0 < l.size(); s0 += 256)
            p.renderPlain(l.data() + s0, r.data() + s0, static_cast<int>(std::min<std::size_t>(256, l.size() - s0)));

        // A shift of 250 cents is a factor of about 1.155.
        const double ratio = std::exp2(250.0 / 1200.0);
        // Raised-cosine fades last 2.5 ms at each end, which is 120 samples at 48 kHz and
        // round(110.25) = 110 at 44.1 kHz. They are shortened to half the duration for short
        // syllables.
        const int fade = static_cast<int>(std::min<long long>(duration / 2, std::llround(rate * 0.0025)));
        // Pan maps to an angle of (pan + 1) π/4, with its cosine as the left gain. Pan -1 gives
        // full left, and pan 0.3 gives about 1.021 rad and a gain of about 0.522.
        const double angle = (0.3 + 1.0) * kTwoPi / 8.0;
        double phase = 0.0, worst = 0.0;
        for (long long q = 0; q < duration; ++q)
        {
            // Time in milliseconds indexes the 1 ms contour points: i is the segment and frac the
            // position within it. Samples past the last point are held at that point's value.
            const double t = static_cast<double>(q) / rate * 1000.0;
            long long i = static_cast<long long>(t);
            double frac = t - static_cast<double>(i);
            if (i >= points - 1)
            {
                i = points - 2;
                frac = 1.0;
            }
            const double f = std::exp((1.0 - frac) * logFreq[static_cast<std::size_t>(i)]
                                      + frac * logFreq[static_cast<std::size_t>(i + 1)]) * ratio;
            // The phase advances before the sine is taken, so sample q uses the phase after its
            // own increment.
            phase = std::fmod(phase + kTwoPi * f / rate, kTwoPi);
            const double a = (1.0 - frac) * amp[static_cast<std::size_t>(i)] + frac * amp[static_cast<std::size_t>(i + 1)];
            double w = 1.0;
            // Both fades use half-sample centres, so neither the first nor the last sample is
            // weighted to zero.
            if (q < fade)
                w = 0.5 - 0.5 * std::cos(3.141592653589793 * (static_cast<double>(q) + 0.5) / fade);
            else if (q >= duration - fade)
                w = 0.5 - 0.5 * std::cos(3.141592653589793 * (static_cast<double>(duration - q) - 0.5) / fade);
            // Each partial is weighted by nearHalfRate of its own frequency, so the harmonics fade
            // out before the fundamental does.
            double z = nearHalfRate(f, rate) * std::sin(phase);
            if (c.harmonics)
                z += nearHalfRate(2.0 * f, rate) * 0.03162277660168379 * std::sin(2.0 * phase + 0.6)
                     + nearHalfRate(3.0 * f, rate) * 0.0223872113856834 * std::sin(3.0 * phase + 0.9);
            // The left sample is the left pan gain times the sum of partials, times the amplitude,
            // the level 0.4 and the fade.
            const double expected = std::cos(angle) * z * a * 0.4 * w;
            worst = std::max(worst, std::fabs(expected - l[static_cast<std::size_t>(q)]));
        }
        // The bound must hold at every sample of the syllable, not just on average.
        EXPECT_LT(worst, 2e-6);
        for (std::size_t q = static_cast<std::size_t>(duration); q < l.size(); ++q)
            ASSERT_EQ(l[q], 0.0f);
    }
}

// A size-2 bird settles the pitch factor at 0.5 within a second. With the bird removed, the log of
// the factor decays toward 0 with a time constant of 1440 samples, 30 ms at 48 kHz. After 256
// samples the factor is about 0.5^0.837, roughly 0.56, and a default bird brings it back to
// exactly 1.
TEST(SyllableEngine, NullOrNeutralBirdGlidesThePitchFactorBackWithThirtyMilliseconds)
{
    EngineRig rig(oneLongSyllable(1000));
    fenwip::model::anatomy::Bird big;
    fenwip::model::anatomy::Params params;
    params.size = 2.0;
    big.set(params);
    rig.settings.bird = &big;
    rig.render({}, 48000);
    EXPECT_NEAR(rig.engine.pitchFactor(), 0.5, 1e-9);
    rig.settings.bird = nullptr;
    rig.render({}, 256);
    EXPECT_NEAR(std::log(rig.engine.pitchFactor()), std::log(0.5) * std::exp(-256.0 / 1440.0), 1e-12);
    fenwip::model::anatomy::Bird neutral;
    rig.settings.bird = &neutral;
    rig.render({}, 48000);
    EXPECT_EQ(rig.engine.pitchFactor(), 1.0);
}

// With the factor at 0.5, key 64 sounds the 4000 Hz contour at 2000 Hz. At 48 kHz, 0.45 of the
// rate is 21600 Hz and half is 24000 Hz. So 22000 Hz is silent only with the lips bird, and 30000
// Hz is silent either way. displayFrequency still reports the syllable's own height.
TEST(SyllableEngine, ShapedRenderingFollowsTheBodySizeAndSilencesAboveTheLimit)
{
    fenwip::model::anatomy::Bird big;
    fenwip::model::anatomy::Params params;
    params.size = 2.0;
    big.set(params);
    EngineRig rig(oneLongSyllable(1000));
    rig.settings.bird = &big;
    rig.render({}, 48000); // let the pitch factor settle at 0.5
    rig.render({on(0, 64)}, 24000);
    EXPECT_NEAR(zeroCrossingHz(rig.left, 2000, 22000, 48000.0), 2000.0, 2.0);

    // Above 0.45 of the rate: silent with anatomy; without it heard up to
    // half the rate, silent from there on (where it would fold back).
    fenwip::model::anatomy::Bird lips;
    params = {};
    params.lips = 0.5;
    lips.set(params);
    struct Case
    {
        double hz;
        bool anatomy;
        bool heard;
    };
    const Case cases[] = {{22000.0, true, false}, {22000.0, false, true}, {30000.0, true, false},
                          {30000.0, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.hz) + (c.anatomy ? " Hz with anatomy" : " Hz without"));
        EngineRig high(oneLongSyllable(1000, c.hz));
        high.settings.bird = c.anatomy ? &lips : nullptr;
        high.render({on(0, 64)}, 4800);
        ASSERT_TRUE(high.engine.player(0).active);
        EXPECT_NEAR(high.engine.player(0).displayFrequency, c.hz, 1.0) << "the syllable at its own height";
        EXPECT_EQ(firstNonZero(high.left) != -1, c.heard);
    }
}

// Two runs with seed 42, each of 200 calls of 512 samples, must match byte for byte under memcmp
// over the concatenated left and right buffers. A run with seed 43 must differ.
TEST(SyllableEngine, SameSeedSameEventsGiveBitIdenticalOutput)
{
    const SyllableBank bank = makeRegularBank(6, 5, true);
    const fenwip::model::anatomy::Bird bird = fullAnatomy();
    auto run = [&](std::uint64_t seed) {
        EngineRig rig(bank, 48000.0, seed);
        rig.settings = WhistleSettings{};
        rig.settings.bird = &bird;
        std::vector<float> all;
        for (int b = 0; b < 200; ++b)
        {
            std::vector<PlayEvent> ev;
            if (b == 0)
                ev = {on(3, 60, 0.8f), on(100, 67, 0.5f)};
            if (b == 120)
                ev = {off(17, 60), off(18, 67)};
            rig.render(ev, 512);
            all.insert(all.end(), rig.left.begin(), rig.left.end());
            all.insert(all.end(), rig.right.begin(), rig.right.end());
        }
        return all;
    };
    const auto a = run(42);
    const auto b = run(42);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    EXPECT_NE(a, run(43));
}

// A zero-length call with no events must leave the output untouched and add no feed entry.
TEST(SyllableEngine, AnEmptySpanRendersNothing)
{
    EngineRig rig(oneLongSyllable());
    float l = 1.0f, r = 2.0f;
    rig.engine.process(nullptr, 0, 0, rig.settings, &l, &r);
    EXPECT_EQ(l, 1.0f);
    EXPECT_EQ(r, 2.0f);
    EXPECT_TRUE(rig.feed.entries.empty());
}

// Releasing in a pause ends every singer at once, while a player still sounds the final call.
// Ring-out must then last at least four calls of 4800 samples, 0.4 s at 48 kHz, and the loop caps
// it at 100 calls. The call after it must be silent.
TEST(SyllableEngine, ReleaseGivesTheFinalCallThenTheTailThenSilence)
{
    EngineRig rig(makeRegularBank(1, 3, true));
    rig.settings.room = true;
    rig.settings.order = 1;
    rig.render({on(0, 60)}, 48000);
    rig.render({off(0, 60)}, 4800); // released at 1.0 s in a pause: the call is due at once
    EXPECT_EQ(rig.engine.modeAB().activeSingers(), 0);
    EXPECT_TRUE(rig.engine.anyPlayerActive());
    // The call is 80 ms; the room rings 0.4 s longer, then everything stops.
    int blocks = 0;
    while (rig.engine.needsRingOut() && blocks < 100)
    {
        rig.render({}, 4800);
        ++blocks;
    }
    EXPECT_FALSE(rig.engine.needsRingOut());
    EXPECT_GE(blocks, 4);
    rig.render({}, 4800);
    for (float v : rig.left)
        ASSERT_EQ(v, 0.0f);
}

} // namespace
