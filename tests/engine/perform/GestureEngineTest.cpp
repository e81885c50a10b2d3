/*
 * Drives a GestureEngine one 32-sample control period per next() call and checks what it sings,
 * using the GestureDriver helpers to collect frames or the syllables started after a noteOn. The
 * engine is set through public fields (motion, density, speed, variation, freeze, tempo and scale
 * settings) before noteOn, and noteOff and later noteOns restart or end the song on the same
 * object. The tests cover seeded repeatability, the kElement/kGap/kEnded state changes on release,
 * replay of the stored motif, snapping of gaps to the tempo grid, duration scaling, scale
 * snapping, and keeping non-finite input out of the frames.
 */
#include "GestureDriver.h"

#include "control/ScaleTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace {

using namespace fenwip::control;
using namespace performtest;

// Each call to next advances the engine by one control period, so count frames cover count ×
// 32/48000 s (3000 frames are 2 s).
std::vector<GestureFrame> framesOf(GestureEngine& engine, int count)
{
    std::vector<GestureFrame> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(engine.next(kControlPeriodS));
    return frames;
}

// Notes, a release and a new note on the same engine.
std::vector<GestureFrame> song(std::uint32_t seed)
{
    auto engine = makeEngine();
    engine->motion = 0.7;
    engine->density = 0.8;
    engine->noteOn(6800.0, 90, seed);
    std::vector<GestureFrame> frames = framesOf(*engine, 3000);
    engine->noteOff();
    for (const GestureFrame& f : framesOf(*engine, 800))
        frames.push_back(f);
    engine->noteOn(7150.0, 20, 99);
    for (const GestureFrame& f : framesOf(*engine, 2000))
        frames.push_back(f);
    return frames;
}

// Compares frame by frame through sameFrame, which counts a NaN as equal to a NaN, so the idle
// frames with NaN side and extras still match.
bool sameSong(const std::vector<GestureFrame>& a, const std::vector<GestureFrame>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameFrame(a[i], b[i]))
            return false;
    return true;
}

TEST(GestureEngine, SameSeedSameSong)
{
    const auto first = song(42);
    EXPECT_TRUE(sameSong(first, song(42)));
    EXPECT_FALSE(sameSong(first, song(43)));
    EXPECT_TRUE(sameSong(song(0), song(1))); // seed 0 counts as 1
    int active = 0;
    for (const GestureFrame& f : first)
        active += f.active ? 1 : 0;
    // Some frames, but not all of them, are active: the song has gaps and a release in which
    // nothing sounds.
    EXPECT_GT(active, 500);
    EXPECT_LT(active, static_cast<int>(first.size()));
}

TEST(GestureEngine, NoteOffInAGapEndsAtOnce)
{
    auto engine = makeEngine();
    engine->noteOn(6900.0, 100, 9);
    // Steps until the first gap; the loop has no call limit and relies on seed 9 reaching kGap.
    while (engine->state() != GestureEngine::kGap)
        engine->next(kControlPeriodS);
    engine->noteOff();
    const GestureFrame f = engine->next(kControlPeriodS);
    EXPECT_FALSE(f.active);
    // A released engine in a gap gives the idle frame at once: pitch 0, tone 0.5, and NaN side and
    // extras.
    EXPECT_EQ(f.pitchCents, 0.0);
    EXPECT_EQ(f.tone, 0.5);
    EXPECT_TRUE(std::isnan(f.side) && std::isnan(f.extra[0]));
    EXPECT_EQ(engine->state(), GestureEngine::kEnded);
    for (const GestureFrame& later : framesOf(*engine, 500))
        ASSERT_FALSE(later.active);
}

// Released during the first element of a syllable of several: that element
// sings to its end, the rest of the syllable and the song do not follow.
TEST(GestureEngine, NoteOffInAnElementLetsItFinish)
{
    auto engine = makeEngine();
    engine->motion = 1.0;
    int tried = 0;
    // Tries seeds 1 to 199 until three of them start with a syllable of two or more elements. Each
    // noteOn restarts the same engine, including one that has already ended.
    for (std::uint32_t seed = 1; tried < 3 && seed < 200; ++seed)
    {
        engine->noteOn(6900.0, 100, seed);
        if (engine->currentSyllable().count < 2)
            continue;
        ++tried;
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const double durationS = engine->currentSyllable().elements[0].instance.durationMs / 1000.0;
        engine->noteOff();
        int active = 0;
        for (const GestureFrame& f : framesOf(*engine, 5000))
            active += f.active ? 1 : 0;
        // Only the first element sounds, so the active frames are its duration in control periods
        // rounded up: 50 ms / 0.6667 ms = 75 frames. The 1e-9 stops an exact multiple that lands a
        // hair above a whole number from counting one more.
        EXPECT_EQ(active, static_cast<int>(std::ceil(durationS / kControlPeriodS - 1e-9)));
        EXPECT_EQ(engine->state(), GestureEngine::kEnded);
    }
    EXPECT_EQ(tried, 3);
}

TEST(GestureEngine, VariationZeroReplaysTheMotifExactly)
{
    auto engine = makeEngine();
    engine->variation = 0.0;
    // Speed 4 shortens elements, so the 3 × length + 1 syllables arrive in fewer calls.
    engine->speed = 4.0;
    for (std::uint32_t seed : {3u, 17u, 256u})
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        engine->noteOn(6500.0, 100, seed);
        const int length = engine->motifSize();
        const auto sung = syllablesSung(*engine, 3 * length + 1);
        ASSERT_EQ(static_cast<int>(sung.size()), 3 * length + 1);
        // With no variation, each syllable matches the one a motif length earlier in every value
        // and curve, so the motif repeats with a period of motifSize.
        for (int k = length; k < static_cast<int>(sung.size()); ++k)
            EXPECT_TRUE(sameSyllable(sung[static_cast<std::size_t>(k)], sung[static_cast<std::size_t>(k - length)]))
                << "syllable " << k;
    }
}

// Freeze replays the whole motif, not only its first syllable: the archetypes
// repeat with the motif's length as their period.
TEST(GestureEngine, FreezeReplaysTheWholeMotif)
{
    auto engine = makeEngine();
    engine->freeze = true;
    engine->speed = 4.0;
    int notesWithDistinctSyllables = 0;
    for (std::uint32_t seed = 1; seed <= 8; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        engine->noteOn(7000.0, 100, seed);
        const int length = engine->motifSize();
        const auto sung = syllablesSung(*engine, 4 * length);
        ASSERT_EQ(static_cast<int>(sung.size()), 4 * length);
        EXPECT_EQ(engine->motifStored(), length);
        EXPECT_TRUE(engine->latched());
        std::set<std::vector<int>> forms;
        for (int k = 0; k < static_cast<int>(sung.size()); ++k)
        {
            forms.insert(archetypesOf(sung[static_cast<std::size_t>(k)]));
            if (k >= length)
            {
                EXPECT_EQ(archetypesOf(sung[static_cast<std::size_t>(k)]),
                          archetypesOf(sung[static_cast<std::size_t>(k - length)]))
                    << "syllable " << k;
            }
        }
        // A note whose syllables all share one form passes the period check trivially, so at least
        // 4 of the 8 notes must have more than one form.
        notesWithDistinctSyllables += forms.size() > 1 ? 1 : 0;
    }
    EXPECT_GE(notesWithDistinctSyllables, 4);
}

// At 120 bpm on a quarter-beat grid, an element ending at beat 3.99 is
// followed by a gap to 4.25: the line at 4.0 is only 5 ms away.
TEST(GestureEngine, TempoSyncedGapEndsOnTheGrid)
{
    auto engine = makeEngine();
    engine->tempoSync = true;
    engine->hostPlaying = true;
    engine->hostValid = true;
    engine->bpm = 120.0;
    engine->syncDivision = 2;
    // The host beat stays at 3.99 while the element sings, so the element ends there.
    engine->hostBeat = 3.99;
    engine->noteOn(6900.0, 100, 5);
    while (engine->state() == GestureEngine::kElement)
        engine->next(kControlPeriodS); // the element ends while the host stands at 3.99
    ASSERT_EQ(engine->state(), GestureEngine::kGap);
    int calls = 0;
    while (engine->state() == GestureEngine::kGap && calls < 100000)
    {
        ++calls;
        // Each call moves the host on by 2 beats/s × 0.667 ms ≈ 0.00133 beats, and the engine
        // reads the new beat before it steps.
        engine->hostBeat = 3.99 + 2.0 * calls * kControlPeriodS; // 2 beats per second
        engine->next(kControlPeriodS);
    }
    const double beatAtStart = 3.99 + 2.0 * calls * kControlPeriodS;
    // The gap ends within one call of 4.25: it skips the line at 4.0, which is only 0.01 beats (5
    // ms) away.
    EXPECT_NEAR(beatAtStart, 4.25, 2.0 * kControlPeriodS);
}

TEST(GestureEngine, SpeedShortensElementsDownToEightMilliseconds)
{
    int floored = 0;
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        auto normal = makeEngine();
        auto fast = makeEngine();
        fast->speed = 4.0;
        // Both engines get the same seed and motion, so their syllables can be compared one by
        // one; speed must not change which syllables are chosen.
        for (GestureEngine* e : {normal.get(), fast.get()})
        {
            e->motion = 1.0;
            e->noteOn(6900.0, 100, seed);
        }
        const auto a = syllablesSung(*normal, 6);
        const auto b = syllablesSung(*fast, 6);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k)
            for (int e = 0; e < a[k].count; ++e)
            {
                const double slow = a[k].elements[static_cast<std::size_t>(e)].instance.durationMs;
                const double quick = b[k].elements[static_cast<std::size_t>(e)].instance.durationMs;
                // Speed 4 divides each duration by 4 and holds the result at no less than 8 ms:
                // 100 ms becomes 25 ms, but 20 ms becomes 8 ms instead of 5 ms.
                EXPECT_DOUBLE_EQ(quick, std::max(8.0, slow / 4.0));
                floored += slow / 4.0 < 8.0 ? 1 : 0;
            }
    }
    EXPECT_GT(floored, 0); // chips of under 32 ms were held at 8 ms
}

TEST(GestureEngine, SnapPutsSyllablesOnTheScale)
{
    const std::set<int> dMajor = {2, 4, 6, 7, 9, 11, 1};
    auto engine = makeEngine();
    engine->scale = 1;
    engine->root = 2;
    engine->speed = 4.0;
    int offGrid = 0;
    for (double snap : {1.0, 0.0})
    {
        engine->snap = snap;
        for (std::uint32_t seed = 1; seed <= 10; ++seed)
        {
            engine->noteOn(6930.0, 100, seed);
            for (const auto& syllable : syllablesSung(*engine, 8))
            {
                const double pitch = syllable.elements[0].instance.basePitchCents;
                // On the scale means a whole multiple of 100 cents whose pitch class is in the
                // set: 6900 gives 69 % 12 = 9, which is in it.
                const bool onScale = std::fmod(pitch, 100.0) == 0.0 &&
                                     dMajor.count(static_cast<int>(pitch / 100.0) % 12) == 1;
                if (snap > 0.5)
                    EXPECT_TRUE(onScale) << pitch;
                else
                    offGrid += onScale ? 0 : 1;
            }
        }
    }
    EXPECT_GT(offGrid, 40); // unsnapped syllables scatter around the note
}

TEST(GestureEngine, NonFiniteInputsNeverReachTheFrames)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, inf, -inf})
    {
        SCOPED_TRACE(bad);
        auto engine = makeEngine();
        // Every floating control, the host beat and the note start out NaN or infinite, and every
        // seventh next call gets the bad value as its time step.
        engine->motion = engine->range = engine->speed = engine->variation = bad;
        engine->density = engine->tone = engine->snap = engine->bpm = bad;
        engine->scale = 1;
        engine->tempoSync = engine->hostPlaying = engine->hostValid = true;
        engine->hostBeat = bad;
        engine->noteOn(bad, 100, 3);
        int active = 0;
        for (int i = 0; i < 6000; ++i)
        {
            const GestureFrame f = engine->next(i % 7 == 0 ? bad : kControlPeriodS);
            ASSERT_TRUE(std::isfinite(engine->beatPosition()));
            if (!f.active)
                continue;
            ++active;
            ASSERT_TRUE(std::isfinite(f.pitchCents) && std::isfinite(f.ampDb));
            ASSERT_TRUE(f.tone >= 0.0 && f.tone <= 1.0);
            // Active frames must keep finite pitch and amplitude, tone in [0, 1] and side in [-1,
            // 1], and beatPosition must stay finite on every call.
            ASSERT_TRUE(f.side >= -1.0 && f.side <= 1.0);
        }
        // More than 100 active frames show that the engine still sings despite the bad inputs, so
        // the checks above did not pass just because everything was silent.
        EXPECT_GT(active, 100);
    }
}

} // namespace
