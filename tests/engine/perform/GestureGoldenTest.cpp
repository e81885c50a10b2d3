// A short recorded song of one seed, so a change anywhere in composition,
// curves, replay or gaps shows up. After a deliberate change, run with
// ORVANE_REGENERATE_GOLDEN=1 to print fresh values and paste them below.
#include "GestureDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace performtest;

// Only every 40th step is kept, so 2400 steps give 60 recorded frames (i = 0, 40, …, 2360).
// Changing either constant changes points.size(), and the ASSERT_EQ against kGolden then fails
// until the table is regenerated.
constexpr int kStride = 40; // control periods between recorded frames
constexpr int kFrames = 2400;

// These are the fields sampled from each GestureFrame. An inactive frame is compared only on
// active, so its other fields are stored as zeros.
struct GoldenFrame
{
    double pitchCents;
    double ampDb;
    double tone;
    double side;
    bool active;
};

std::vector<GoldenFrame> recordSong()
{
    auto engine = makeEngine();
    // The engine settings and every noteOn argument are fixed, so each run records the same song.
    // Changing any of them changes every recorded frame.
    engine->motion = 0.6;
    engine->speed = 1.5;
    engine->density = 0.7;
    engine->tone = 0.5;
    engine->noteOn(7200.0, 100, 2024);
    std::vector<GoldenFrame> points;
    for (int i = 0; i < kFrames; ++i)
    {
        // next runs on every iteration, not just on kept ones, so each recorded frame depends on
        // all the steps before it.
        const GestureFrame f = engine->next(kControlPeriodS);
        if (i % kStride == 0)
            points.push_back({f.pitchCents, f.ampDb, f.tone, f.side, f.active});
    }
    return points;
}

// There is one row per recorded frame, in order, in the layout the regeneration branch prints.
const GoldenFrame kGolden[] = {
    {7452.23157525, -60, 0.386482214928, -1, true},
    {7284.2826527, -47.437918842, 0.386482214928, -1, true},
    {0, 0, 0, 0, false},
    {7186.00902036, -0.943268143378, 0.0713275891542, -1, true},
    {7186.00902036, -53.4885940804, 0.0713275891542, -1, true},
    {0, 0, 0, 0, false},
    {7091.79782439, 0, 0.8, -1, true},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {7117.43214206, 0, 0.183457194567, -1, true},
    {0, 0, 0, 0, false},
    {7407.46209373, 0, 0.274052596092, -1, true},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {6937.74186125, -0.649100786337, 0.8, -1, true},
    {7175.39304829, 0, 0.8, -1, true},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {7308.28985195, -60, 0.486150296529, -1, true},
    {7330.39478722, -17.107380081, 0.486150296529, -1, true},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {7221.4502703, -0.0534972168514, 0.124194848984, -1, true},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {7247.52657016, 0, 0.8, -1, true},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {7242.09333144, 0, 0.858960607648, -1, true},
    {7173.31487772, 0, 0.858960607648, -1, true},
    {7135.68973056, 0, 0.858960607648, -1, true},
    {7129.21346098, 0, 0.858960607648, -1, true},
    {7153.89108794, 0, 0.858960607648, -1, true},
    {7209.71873504, 0, 0.858960607648, -1, true},
    {7272.00258765, -37.7646490629, 0.660076798002, -1, true},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {7225.76650451, 0, 0.276969494658, -1, true},
    {7196.0713755, 0, 0.276969494658, -1, true},
    {7166.37624649, 0, 0.276969494658, -1, true},
    {7136.68111748, -27.0603880451, 0.276969494658, -1, true},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {7199.88461545, -44.9268489011, 0.0395024379094, -1, true},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {7280.06133199, -2.32030802654, 0.121786468551, -1, true},
    {7280.06133199, -3.26093951792, 0.121786468551, -1, true},
    {7280.06133199, -16.3864038428, 0.121786468551, -1, true},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
    {0, 0, 0, 0, false},
};

TEST(GestureGolden, SongMatchesTheRecordedFrames)
{
    const auto points = recordSong();
    // Any value of the variable, even an empty one, turns the test into a printer instead of a
    // comparison.
    if (std::getenv("ORVANE_REGENERATE_GOLDEN") != nullptr)
    {
        for (const GoldenFrame& p : points)
        {
            // Inactive frames are printed as all zeros to match the kGolden rows, since only their
            // active flag is ever compared.
            if (p.active)
                std::printf("    {%.12g, %.12g, %.12g, %.12g, true},\n", p.pitchCents, p.ampDb, p.tone, p.side);
            else
                std::printf("    {0, 0, 0, 0, false},\n");
        }
        // GTEST_SKIP returns from the test body, so a regeneration run never reaches the
        // comparisons and cannot fail on them.
        GTEST_SKIP() << "printed fresh golden frames";
    }
    // ASSERT stops the test on a length mismatch, so the loop never indexes past the end of
    // kGolden.
    ASSERT_EQ(points.size(), std::size(kGolden));
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        // The trace reports the control period, not the row; for example, row 3 prints as frame
        // 120.
        SCOPED_TRACE(testing::Message() << "frame " << i * kStride);
        EXPECT_EQ(points[i].active, kGolden[i].active);
        // If the engine is active where the golden frame is not, the EXPECT_EQ above has already
        // failed, so the values are skipped.
        if (!kGolden[i].active)
            continue;
        // %.12g keeps 12 significant digits. A pitch like 7452.23157525 therefore has only 8
        // decimals, while a tone like 0.386482214928 has 12, which is why pitch and level use 1e-6
        // and tone and side use 1e-9.
        EXPECT_NEAR(points[i].pitchCents, kGolden[i].pitchCents, 1e-6);
        EXPECT_NEAR(points[i].ampDb, kGolden[i].ampDb, 1e-6);
        EXPECT_NEAR(points[i].tone, kGolden[i].tone, 1e-9);
        EXPECT_NEAR(points[i].side, kGolden[i].side, 1e-9);
    }
}

} // namespace
