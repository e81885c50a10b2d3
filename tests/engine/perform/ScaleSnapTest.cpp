#include "control/ScaleTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using fenwip::control::nearestScaleCents;

struct SnapCase
{
    double cents;
    int scale;
    int root;
    double expected;
};

TEST(ScaleSnap, NearestScaleNote)
{
    const SnapCase cases[] = {
        {6950.0, 1, 0, 6900.0},   // pitch class 9 is in C major, 10 is not
        {7000.0, 1, 0, 6900.0},   // halfway to 6900 and 7100: degree 9 comes before 11
        {6950.0, 0, 0, 7000.0},   // chromatic: halves round away from zero
        {-50.0, 0, 0, -100.0},    //
        {6450.0, 1, 2, 6400.0},   // D major: 6400 is degree 2 above D
        {6950.0, 9, 0, 7000.0},   // past the last scale counts as whole tone
        {6150.0, 3, 0, 6200.0},   // pentatonic major: 6100 is not a degree, 6200 is
        {6050.0, 4, -3, 6000.0},  // root -3 is 9 (A minor pentatonic: 0 is a degree)
        {6050.0, 4, 21, 6000.0},  // and so is 21
        {-1050.0, 2, 0, -1000.0}, // below zero: pitch classes stay non-negative
    };
    for (const SnapCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.cents << " scale " << c.scale << " root " << c.root);
        EXPECT_DOUBLE_EQ(nearestScaleCents(c.cents, c.scale, c.root), c.expected);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(nearestScaleCents(nan, 1, 0)));
    EXPECT_EQ(nearestScaleCents(INFINITY, 1, 0), INFINITY);
}

} // namespace
