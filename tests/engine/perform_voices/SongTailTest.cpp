// What a perform slot sings after a syllable of its song, step by step: the
// gesture falls silent, the breath envelope is still decaying.
#include "ChainRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace
{
using namespace chaintest;

constexpr double kNote = 7200.0;
constexpr int kSettled = 300; // 200 ms: the envelope has reached the syllable's level
const double kUnset = GestureFrame::kUnset;

GestureFrame syllable(double cents, double side, std::array<double, 3> extra)
{
    GestureFrame g;
    g.active = true;
    g.pitchCents = cents;
    g.ampDb = 0.0;
    g.tone = 0.1;
    g.side = side;
    g.extra = extra;
    return g;
}

// A calm chain (no scoop, vibrato or fall) whose held note sits apart from
// the song, so anything of the held note in a tail shows.
void calm(ChainRun& run, double leash)
{
    run.in.motion = 0.0;
    run.in.leash = leash;
    run.slot.noteCents = kNote;
}

struct GapCase
{
    const char* name;
    double leash;
    bool released; // the key goes up as the syllable ends
    double side;
    std::array<double, 3> extra;
};

class SongTailGap : public ::testing::TestWithParam<GapCase> {};

void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

// While the song leads, the gap after a syllable keeps what the syllable
// sang last: its pitch (the held note only in the leash's own share), its
// register position (tension noise), throat, gape and side or second
// voice. Only the song's level is gone. The next syllable takes over from its
// first frame.
TEST_P(SongTailGap, KeepsWhereTheSyllableLeftOffUntilTheNextOne)
{
    const auto& c = GetParam();
    ChainRun run;
    calm(run, c.leash);
    run.source.frame = syllable(8000.0, c.side, c.extra);
    run.steps(kSettled);
    const ControlFrame sung = run.frames.back();
    const double sungPitch = run.pitch.back();
    ASSERT_EQ(sungPitch, (1.0 - c.leash) * kNote + c.leash * 8000.0);

    run.source.frame = GestureFrame::silent();
    run.slot.held = !c.released;
    run.steps(45); // 30 ms of tail
    const double gapLevel = c.released ? 0.0 : (1.0 - c.leash) * sung.pressure;
    for (int i = kSettled; i < kSettled + 45; ++i)
    {
        SCOPED_TRACE(testing::Message() << "gap step " << i - kSettled);
        const auto& f = run.frames[(size_t) i];
        ASSERT_EQ(run.pitch[(size_t) i], sungPitch);
        ASSERT_EQ(f.gateL, sung.gateL);
        ASSERT_EQ(f.gateR, sung.gateR);
        ASSERT_EQ(f.oecFreqHz, sung.oecFreqHz);
        ASSERT_EQ(f.beakGape, sung.beakGape);
        ASSERT_EQ(f.tensionSigma, sung.tensionSigma);
        ASSERT_NEAR(f.pressure, gapLevel, 1e-6);
    }

    // The next syllable starts from silence, as every element's ramp does.
    run.source.frame = syllable(7600.0, c.side, c.extra);
    run.source.frame.ampDb = -60.0;
    run.steps(1);
    EXPECT_EQ(run.pitch.back(), (1.0 - c.leash) * kNote + c.leash * 7600.0) << "the next syllable";
}

INSTANTIATE_TEST_SUITE_P(
    Leads, SongTailGap,
    ::testing::Values(GapCase {"LeashOne", 1.0, false, 0.6, {3.0, 0.8, kUnset}},
                      GapCase {"LeashThreeQuarters", 0.75, false, 0.6, {3.0, 0.8, kUnset}},
                      GapCase {"ReleasedAtTheSyllablesEnd", 1.0, true, -0.8, {3.0, 0.8, kUnset}},
                      GapCase {"SecondVoice", 1.0, false, 0.0, {kUnset, kUnset, 700.0}}),
    [](const auto& p) { return std::string(p.param.name); });

// Once the held note leads (leash one half or below), it comes back after
// the syllable at the player's glide: at once without one, a third of the
// way left after one glide time, all of it after a few.
TEST(SongTail, BelowOneHalfTheHeldNoteComesBackAtTheGlide)
{
    for (double glideS : {0.0, 0.03, 0.1})
    {
        SCOPED_TRACE(testing::Message() << "glide " << glideS << " s");
        ChainRun run;
        calm(run, 0.4);
        run.in.glideSeconds = glideS;
        run.source.frame = syllable(8000.0, kUnset, {kUnset, kUnset, kUnset});
        run.steps(kSettled);
        const double sungPitch = run.pitch.back();
        run.source.frame = GestureFrame::silent();
        run.steps((int) kControlRate);
        auto left = [&](double seconds) {
            const int step = kSettled + std::max(0, (int) std::lround(seconds * kControlRate) - 1);
            return (run.pitch[(size_t) step] - kNote) / (sungPitch - kNote);
        };
        if (glideS == 0.0)
        {
            EXPECT_NEAR(run.pitch[(size_t) kSettled], kNote, 1e-9) << "the first step of the gap";
            continue;
        }
        for (int i = kSettled + 1; i < (int) run.pitch.size(); ++i)
            ASSERT_LE(std::fabs(run.pitch[(size_t) i] - kNote), std::fabs(run.pitch[(size_t) i - 1] - kNote));
        EXPECT_NEAR(left(1.0 / kControlRate), 1.0, 0.05) << "no jump as the syllable ends";
        EXPECT_NEAR(left(glideS), std::exp(-1.0), 0.01);
        EXPECT_NEAR(run.pitch.back(), kNote, 1e-9) << "all the way back";
    }
}

// An element's own fade (its last milliseconds, the silent part of a trill
// period) is quiet but still the gesture's: while the song leads the voice
// stays at the pitch it last sang loudly, and follows the fade's level; under
// a leading held note the gesture is followed to its last frame.
TEST(SongTail, AQuietEndOfAnElementKeepsItsSungPitchWhileTheSongLeads)
{
    for (double leash : {1.0, 0.4})
    {
        SCOPED_TRACE(testing::Message() << "leash " << leash);
        ChainRun run;
        calm(run, leash);
        run.source.frame = syllable(8000.0, kUnset, {kUnset, kUnset, kUnset});
        run.steps(kSettled);
        const ControlFrame sung = run.frames.back();
        const double sungPitch = run.pitch.back();
        run.source.frame.ampDb = -40.0;
        run.source.frame.pitchCents = 7000.0;
        run.steps(20);
        const double quietLevel = (0.01 * leash + 1.0 - leash) * sung.pressure;
        EXPECT_NEAR(run.frames.back().pressure, quietLevel, 1e-6);
        if (leash > 0.5)
            EXPECT_EQ(run.pitch.back(), sungPitch);
        else
            EXPECT_EQ(run.pitch.back(), (1.0 - leash) * kNote + leash * 7000.0);
    }
}

// A note that starts from silence starts clean: nothing of the last note's
// tail, even when its gesture has not sung yet.
TEST(SongTail, AFreshNoteForgetsTheLastTail)
{
    ChainRun run;
    calm(run, 1.0);
    run.source.frame = syllable(8000.0, kUnset, {kUnset, kUnset, kUnset});
    run.steps(kSettled);
    run.source.frame = GestureFrame::silent();
    run.slot.held = false;
    run.steps((int) kControlRate); // the sound has gone
    ASSERT_EQ(run.pitch.back(), 8000.0) << "the tail lasted through the release";
    run.slot.held = true;
    run.steps(1);
    EXPECT_EQ(run.chain.restartCount, 2) << "a fresh onset";
    EXPECT_NEAR(run.pitch.back(), kNote, 1e-9);
}
} // namespace

// As a syllable of the leading song dies away, its tension noise fades from
// the whole of it, while the activation is well inside the range that sounds
// the pitch, to none once it has fallen to the range's bottom (there the
// dying lips' pitch is many times more sensitive to the tension). A held
// note that leads keeps its noise through its release.
TEST(SongTail, TheTensionNoiseFadesAsTheDyingSyllableLeavesItsRange)
{
    for (double leash : {1.0, 0.4})
    {
        SCOPED_TRACE(testing::Message() << "leash " << leash);
        ChainRun run;
        calm(run, leash);
        run.in.paramFrame.tensionSigma = ControlFrame {}.tensionSigma;
        run.source.frame = syllable(8000.0, kUnset, {kUnset, kUnset, kUnset});
        run.steps(kSettled);
        const float sung = run.frames.back().tensionSigma;
        ASSERT_GT(sung, 0.0f);
        run.source.frame = GestureFrame::silent();
        run.slot.held = false;
        run.steps(45); // 30 ms of tail
        EXPECT_EQ(run.frames[(size_t) kSettled].tensionSigma, sung) << "the tail's first step";
        for (int i = kSettled + 1; i < kSettled + 45; ++i)
        {
            const float sigma = run.frames[(size_t) i].tensionSigma;
            const float before = leash <= 0.5 ? sung : run.frames[(size_t) i - 1].tensionSigma;
            if (leash <= 0.5)
            {
                ASSERT_EQ(sigma, before) << "step " << i - kSettled;
            }
            else
            {
                ASSERT_LE(sigma, before) << "step " << i - kSettled;
            }
        }
        if (leash > 0.5)
        {
            EXPECT_EQ(run.frames.back().tensionSigma, 0.0f) << "gone 30 ms into the tail";
        }
    }
}
