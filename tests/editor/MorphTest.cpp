// The lit test of the specimen buttons and the glide's
// arithmetic, without a processor.
#include "Morph.h"
#include "PreparedBirds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane::ui;
using fenwip::model::anatomy::field;
using fenwip::model::anatomy::Params;

TEST(Specimens, ButtonLightsWithinAThousandthOfEachRange)
{
    const Params giant = specimens()[7].params;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        int index;
        double offset;
        bool lit;
    };
    // Tolerances: a thousandth of size 0.5..2, windpipe 14..80, twin -12..12, tuning 0..1.
    const Case cases[] = {
        { "exact", 0, 0.0, true },
        { "size just within its tolerance", 0, -0.00149, true },
        { "size beyond it", 0, -0.0016, false },
        { "windpipe just within its tolerance", 1, 0.0659, true },
        { "windpipe beyond it", 1, 0.067, false },
        { "twin just within its tolerance", 7, -0.0239, true },
        { "twin beyond it", 7, 0.025, false },
        { "tuning beyond its tolerance", 6, -0.0011, false },
        { "a value that is not a number", 3, nan, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Params shown = giant;
        field(shown, c.index) += c.offset;
        EXPECT_EQ(showsSpecimen(shown, giant), c.lit);
    }
    // A target outside the ranges is compared after sanitising.
    EXPECT_TRUE(showsSpecimen(with({ { 0, 2.0 } }), with({ { 0, 5.0 } })));
}

// Halfway through the glide, size and pouch land on the square root of the product of their two
// ends, while windpipe, lips and buzz land on the plain mean of theirs.
TEST(Morph, SizeAndPouchGlideGeometricallyTheRestLinearly)
{
    const Params finch;
    const Params giant = specimens()[7].params;
    const Params half = morphValues(finch, giant, 0.5);
    EXPECT_NEAR(half.size, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(half.pouch, std::sqrt(1.4), 1e-12);
    EXPECT_NEAR(half.trachea_mm, 36.5, 1e-12);
    EXPECT_NEAR(half.lips, 0.225, 1e-12);
    EXPECT_NEAR(half.buzz, 0.125, 1e-12);
    EXPECT_EQ(half.tuning, 1.0);
}

// The weight is smoothstep 3t² − 2t³, clamped to the range 0..1. For 0.25 this gives 0.1875 −
// 0.03125 = 0.15625.
TEST(Morph, SmoothstepOverFiftyFiveHundredths)
{
    struct Case
    {
        double progress, weight;
    };
    const Case cases[] = { { -0.5, 0.0 }, { 0.0, 0.0 }, { 0.25, 0.15625 }, { 0.5, 0.5 }, { 0.75, 0.84375 },
                           { 1.0, 1.0 },  { 3.0, 1.0 } };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(morphWeight(c.progress), c.weight) << c.progress;

    AnatomyMorph morph { Params {}, specimens()[6].params, 0.0 };
    // Advancing 0.275 reaches progress 0.5, so the glide lasts 0.55. Weight 0.5 puts tremor at
    // 0.375, halfway to the 0.75 it reaches at the end.
    Params at = morph.advance(0.275);
    EXPECT_DOUBLE_EQ(morph.progress, 0.5);
    EXPECT_NEAR(at.tremor, 0.375, 1e-12);
    EXPECT_FALSE(morph.finished());
    at = morph.advance(0.3); // past the end: held at the target
    EXPECT_TRUE(morph.finished());
    EXPECT_DOUBLE_EQ(morph.progress, 1.0);
    EXPECT_NEAR(at.tremor, 0.75, 1e-12);
    EXPECT_NEAR(at.breath, 0.35, 1e-12);
}
