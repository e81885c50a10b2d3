/*
 * Checks the tension calibration used by the physiology voice: the paired tables kF0Hz and
 * kBetaAtF0, and crudeBetaFromMidi, which turns a MIDI note plus a bend into a tension. The tables
 * must rise in frequency while tension climbs in equal steps from -0.2 to 1.2. Known notes must
 * land on fixed tensions or clamp to the ends. Each table point must map back to its own tension,
 * and non-finite input must still give a finite, in-range value.
 */
#include "control/PhysiologyCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using fenwip::control::crudeBetaFromMidi;
using fenwip::control::kBetaAtF0;
using fenwip::control::kF0Hz;

TEST(PhysiologyCalibration, TablesAreMonotoneAndSpanTheTensionRange)
{
    for (size_t i = 1; i < kF0Hz.size(); ++i)
    {
        EXPECT_LT(kF0Hz[i - 1], kF0Hz[i]) << i;
        // Each tension step must be 0.05, so the tension table is a straight line from its first
        // to its last entry.
        EXPECT_NEAR(kBetaAtF0[i] - kBetaAtF0[i - 1], 0.05f, 1e-6f) << i;
    }
    EXPECT_FLOAT_EQ(kBetaAtF0.front(), -0.2f);
    EXPECT_FLOAT_EQ(kBetaAtF0.back(), 1.2f);
}

TEST(PhysiologyCalibration, KnownNotes)
{
    struct Case
    {
        float note, bend, beta;
    };
    // The bend is added to the note in semitones: 60 bent by +2 and 64 bent by -2 both give the
    // tension of note 62. Notes at or below 48 clamp to -0.2, and notes at or above 72 clamp to
    // 1.2, even with a bend.
    const Case cases[] = {
        {60.0f, 0.0f, -0.0338f}, {62.0f, 0.0f, 0.0436f}, {64.0f, 0.0f, 0.1544f}, {69.0f, 0.0f, 0.6638f},
        {72.0f, 0.0f, 1.2f},     {48.0f, 0.0f, -0.2f},   {30.0f, 0.0f, -0.2f},   {72.0f, 5.0f, 1.2f},
        {120.0f, 0.0f, 1.2f},    {60.0f, 2.0f, 0.0436f}, {64.0f, -2.0f, 0.0436f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "note " << c.note << " bend " << c.bend);
        EXPECT_NEAR(crudeBetaFromMidi(c.note, c.bend), c.beta, 1e-4f);
    }
}

TEST(PhysiologyCalibration, TablePointsMapToTheirTension)
{
    for (size_t i = 0; i < kF0Hz.size(); ++i)
    {
        // Converts each table frequency to a fractional MIDI note with note 60 at kMiddleCHz, so
        // twice that frequency gives 72. The 2e-3 tolerance absorbs float rounding in the round
        // trip.
        const float note = 60.0f + 12.0f * std::log2(kF0Hz[i] / fenwip::control::kMiddleCHz);
        EXPECT_NEAR(crudeBetaFromMidi(note, 0.0f), kBetaAtF0[i], 2e-3f) << i;
    }
}

TEST(PhysiologyCalibration, NonFiniteInputGivesAFiniteTension)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float v : {nan, inf, -inf})
    {
        const float beta = crudeBetaFromMidi(v, 0.0f);
        EXPECT_TRUE(std::isfinite(beta));
        EXPECT_GE(beta, -0.2f);
        EXPECT_LE(beta, 1.2f);
        // A non-finite bend on an ordinary note must also give a finite tension.
        EXPECT_TRUE(std::isfinite(crudeBetaFromMidi(60.0f, v)));
    }
}
} // namespace
