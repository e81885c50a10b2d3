/*
 * Checks sinCos and sinCosFloat against std::sin and std::cos at 20001 evenly spaced points in
 * each range, and expSmall against std::exp on [-0.15, 0.15]. The double version must stay within
 * 2e-9 everywhere, including negative and multi-turn phases. The single-precision one is held to
 * 5e-7 only where wrapped is set.
 */
#include "dsp/FastSine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Range
{
    const char* name;
    double from, to;
    bool wrapped; // inside [0, 2 pi), where the single-precision version is used
};

TEST(FastSine, MatchesTheLibraryOverTheOscillatorsPhases)
{
    // The narrow ranges around π/2 and 3π/2 sample densely at the quadrant edges.
    const Range ranges[] = {{"one turn", 0.0, 6.283185307179586, true},
                            {"a few turns", 6.0, 40.0, false},
                            {"around a quadrant edge", 1.5707, 1.5709, true},
                            {"around the last quadrant edge", 4.7123, 4.7125, true},
                            {"negative", -7.0, 0.0, false}};
    for (const auto& r : ranges)
    {
        SCOPED_TRACE(r.name);
        double worst = 0.0, worstFloat = 0.0;
        for (int k = 0; k <= 20000; ++k)
        {
            const double x = r.from + (r.to - r.from) * k / 20000.0;
            double s = 0.0, c = 0.0;
            fenwip::dsp::sinCos(x, s, c);
            worst = std::max({worst, std::fabs(s - std::sin(x)), std::fabs(c - std::cos(x))});
            float sf = 0.0f, cf = 0.0f;
            fenwip::dsp::sinCosFloat(x, sf, cf);
            worstFloat = std::max({worstFloat, std::fabs(sf - std::sin(x)), std::fabs(cf - std::cos(x))});
        }
        EXPECT_LT(worst, 2e-9);
        if (r.wrapped)
        {
            EXPECT_LT(worstFloat, 5e-7);
        }
    }
}

TEST(FastSine, SmallExponentsMatchTheLibrary)
{
    // Steps of 0.001 give about 300 points, each of which must be within 1e-12 of std::exp.
    for (double x = -0.15; x <= 0.15; x += 0.001)
        EXPECT_NEAR(fenwip::dsp::expSmall(x), std::exp(x), 1e-12) << x;
}

} // namespace
