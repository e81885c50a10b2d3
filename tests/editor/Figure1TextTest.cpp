// Fig. 1's lettering: the live notes, the kHz rounding, the scale of
// millimetres and where the labels go.
#include "Figure1Text.h"

#include <gtest/gtest.h>

using namespace orvane::ui;

namespace
{
// The expected notes hold non-ASCII bytes written as UTF-8 escapes, so they are decoded explicitly
// as UTF-8 before the comparison, whatever the platform does with a plain char string.
juce::String utf8(const char* s)
{
    return juce::String::fromUTF8(s);
}

// The finch at rest, ringing at the reference note with the resting tension.
Fig1Readings finchAtRest()
{
    // Only the ring frequency and the tension are set. Every other reading keeps its default, so
    // the rows below also pin down how those defaults read, such as the 8.0 mm beak and the 100 %
    // full air sac.
    Fig1Readings r;
    r.ringHz = 3685.0;
    r.tension = 0.15;
    return r;
}
} // namespace

TEST(Fig1Notes, FinchAtRest)
{
    const Fig1Readings r = finchAtRest();
    const struct
    {
        const char* key;
        const char* note;
    } rows[] = {
        { "beak", "8.0 mm \xc2\xb7 opens 50 % on the middle note" },
        { "pouch", "swells to 0.64 cm\xc2\xb3 \xc2\xb7 now tuned to 3.7 kHz" },
        { "trachea", "33 mm \xc2\xb7 echoes at 2.7 & 8.0 kHz" },
        { "muscle", "tension 15 %: tighter, higher" },
        { "glottis", "the door of the windpipe" },
        { "keel", "works the bellows (a bird has no diaphragm)" },
        { "orvane", "two pairs of lips, left & right" },
        { "lung", "fed by the two bronchi" },
        { "sacs", "the bellows \xc2\xb7 100 % full" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(fig1Note(row.key, r), utf8(row.note));
    }
    // At the reference note the tuned volume is the rest volume itself.
    EXPECT_NEAR(shownPouchResonanceHz(r), 3685.0, 1e-6);
}

TEST(Fig1Notes, FollowTheSongAndTheAnatomy)
{
    struct Row
    {
        const char* what;
        const char* key;
        void (*set)(Fig1Readings&);
        const char* note;
    };
    // The echo pairs fit 350 / (4 × length in metres) and three times that. 33 mm gives 2651.5 and
    // 7954.5 Hz, shown as 2.7 and 8.0. 7 mm gives 12500 and 37500 Hz, shown as 13 and 38 because
    // from 10 kHz up whole kilohertz are shown. Lengths scale with size: 40 mm at size 2 reads 80
    // mm, and the 8.0 mm beak reads 16.0.
    const Row rows[] = {
        { "twin below", "orvane", [](Fig1Readings& r) { r.shown.twin_st = -7.0; },
          "both sides sing, 7.0 semitones apart" },
        { "twin at the threshold", "orvane", [](Fig1Readings& r) { r.shown.twin_st = 0.05; },
          "two pairs of lips, left & right" },
        { "low side sings", "orvane", [](Fig1Readings& r) { r.singEnv = 1.0; r.highSide = 0.2; },
          "the left side sings (low)" },
        { "high side sings", "orvane", [](Fig1Readings& r) { r.singEnv = 1.0; r.highSide = 0.9; },
          "the right side sings (high)" },
        { "both sides", "orvane", [](Fig1Readings& r) { r.singEnv = 0.5; r.highSide = 0.5; }, "both sides sing" },
        { "singing glottis", "glottis", [](Fig1Readings& r) { r.singEnv = 0.31; }, "open: the bird sings" },
        { "gasp", "keel", [](Fig1Readings& r) { r.gasp = 0.5; r.singEnv = 1.0; }, "swings out: a quick breath" },
        { "singing keel", "keel", [](Fig1Readings& r) { r.singEnv = 1.0; }, "presses in: the air is driven out" },
        { "quiver", "muscle", [](Fig1Readings& r) { r.shown.tremor = 0.75; r.tension = 0.4; },
          "tension 40 %: tighter, higher \xc2\xb7 quiver 75 %" },
        { "leak", "sacs", [](Fig1Readings& r) { r.airFill = 0.62; r.shown.breath = 0.35; },
          "the bellows \xc2\xb7 62 % full \xc2\xb7 leak 35 %" },
        { "giant", "trachea", [](Fig1Readings& r) { r.shown.size = 2.0; r.shown.trachea_mm = 40.0; },
          "80 mm \xc2\xb7 echoes at 1.1 & 3.3 kHz" },
        { "giant beak", "beak", [](Fig1Readings& r) { r.shown.size = 2.0; r.shown.gape = 0.15; },
          "16.0 mm \xc2\xb7 opens 15 % on the middle note" },
        { "giant pouch", "pouch", [](Fig1Readings& r) { r.shown.size = 2.0; r.shown.pouch = 1.4; },
          "swells to 7.22 cm\xc2\xb3 \xc2\xb7 now tuned to 1.8 kHz" },
        { "short windpipe, small bird", "trachea", [](Fig1Readings& r) { r.shown.size = 0.5; r.shown.trachea_mm = 14.0; },
          "7 mm \xc2\xb7 echoes at 13 & 38 kHz" },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // A fresh reading for each row, so only the lambda's changes differ from rest and no row
        // inherits the previous one's. The thresholds show here: a second voice of 0.05 semitones
        // still counts as none, and a gasp outranks singing for the keel.
        Fig1Readings r = finchAtRest();
        row.set(r);
        EXPECT_EQ(fig1Note(row.key, r), utf8(row.note));
    }
}

// Below 10 kHz one decimal is shown, from 10 kHz whole numbers, and the choice is made after
// rounding. 9949 Hz gives 9.9, but 9950 Hz would round to 10.0 and so reads 10. Halves round up,
// so 12500 Hz reads 13.
TEST(Fig1Notes, KiloHertzNeverShowsTenPointZero)
{
    const struct
    {
        double hz;
        const char* shown;
    } rows[] = { { 9949.0, "9.9" }, { 9950.0, "10" }, { 3685.0, "3.7" }, { 999.0, "1.0" },
                 { 12499.0, "12" }, { 12500.0, "13" }, { 2651.5, "2.7" } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.hz);
        EXPECT_EQ(kiloHertz(row.hz), row.shown);
    }
}

TEST(Fig1Scale, LengthIsTheLongestThatFits130Units)
{
    const struct
    {
        double unitsPerMm;
        int mm;
    } rows[] = { { 2.6, 50 }, { 2.61, 20 }, { 6.5, 20 }, { 6.51, 10 }, { 13.0, 10 }, { 26.0, 5 }, { 26.1, 2 },
                 { 80.0, 2 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.unitsPerMm);
        EXPECT_EQ(scaleMillimetres(row.unitsPerMm), row.mm);
    }
}

// A size within half a hundredth of 1 (1.0049 here) reads as the finch itself. Otherwise the size
// is given to two places with the shift 12·log2(size): 1.25 gives 3.86, shown as 3.9 semitones
// lower.
TEST(Fig1Scale, CaptionNamesTheSizeAgainstTheFinch)
{
    const struct
    {
        double size;
        const char* caption;
    } rows[] = {
        { 1.0, "Scale of millimetres \xc2\xb7 the size of the finch" },
        { 1.0049, "Scale of millimetres \xc2\xb7 the size of the finch" },
        { 2.0, "Scale of millimetres \xc2\xb7 2.00 \xc3\x97 the finch, singing 12.0 semitones lower" },
        { 0.5, "Scale of millimetres \xc2\xb7 0.50 \xc3\x97 the finch, singing 12.0 semitones higher" },
        { 1.25, "Scale of millimetres \xc2\xb7 1.25 \xc3\x97 the finch, singing 3.9 semitones lower" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.size);
        EXPECT_EQ(scaleCaption(row.size), utf8(row.caption));
    }
}

// Equal anchors stack 38 units apart, starting at the anchor but never above the top line (70
// here, so anchor 50 starts at 70). When the stack would pass the bottom line, as from 640, it is
// shifted up so the last label sits at 662, 4 × 38 below the first.
TEST(Fig1Labels, SpreadFromTheTopLineDownAtLeastOneGapApart)
{
    // Five labels (the left side) with every anchor at one height.
    const struct
    {
        double anchor;
        std::vector<double> placed;
    } rows[] = {
        { 50.0, { 70, 108, 146, 184, 222 } },
        { 80.0, { 80, 118, 156, 194, 232 } },
        { 300.0, { 300, 338, 376, 414, 452 } },
        // Too low for five: pushed back up from the bottom line.
        { 640.0, { 510, 548, 586, 624, 662 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.anchor);
        std::vector<double> ys(5, row.anchor);
        spreadLabels(ys);
        EXPECT_EQ(ys, row.placed);
    }
}

// For the +1 side the tip height passed in (310) decides: the beak goes 96 above it at 214. Pouch
// and glottis, though anchored above the tip at 280 and 290, go below it, at 402 and then one 38
// gap further down. The breastbone keeps its lower anchor, and the -1 side's lungs rise to the top
// line from 20.
TEST(Fig1Labels, BeakLabelAboveTheTipAndTheOthersBelowIt)
{
    std::vector<Fig1Label> labels = {
        { "beak", +1, "Beak", { 700, 300 } },    { "pouch", +1, "Throat pouch", { 650, 280 } },
        { "glottis", +1, "Glottis", { 640, 290 } }, { "keel", +1, "Breastbone", { 600, 500 } },
        { "lung", -1, "Lungs", { 300, 20 } },
    };
    placeLabels(labels, 310.0);
    EXPECT_EQ(labels[0].y, 214.0);       // 96 above the tip
    EXPECT_EQ(labels[1].y, 402.0);       // 92 below the tip
    EXPECT_EQ(labels[2].y, 440.0);       // and one gap further
    EXPECT_EQ(labels[3].y, 500.0);       // its anchor is lower still
    EXPECT_EQ(labels[4].y, kLabelTop);   // never above the top line
}
