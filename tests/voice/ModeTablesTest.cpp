/*
 * Compares the tables of mode frequencies and shapes with known values. Each series is checked by
 * its size, its first few entries and its last one, so a mode missed or put in the wrong order
 * along the way shifts the end and is noticed. The beam functions and the hash are checked at
 * single points.
 */
#include "engine/voice/ModeTables.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tambrel;

TEST (ModeTables, MembraneSeriesIsTheBesselZeros)
{
    const auto& m = membraneModes();
    ASSERT_EQ (m.size(), 56u);
    // Ratios to the lowest zero. The table is sorted by frequency, so the orders below interleave
    // instead of running in sequence.
    const double ratios[] = { 1, 1.593, 2.136, 2.295, 2.653, 2.917, 3.155, 3.500, 3.598 };
    const int orders[] = { 0, 1, 2, 0, 3, 1, 4, 2, 0 };
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR (m[(size_t) i].zero / m[0].zero, ratios[i], 0.0015) << "mode " << i;
        EXPECT_EQ (m[(size_t) i].order, orders[i]) << "mode " << i;
    }
    EXPECT_NEAR (m[0].zero, 2.404826, 1e-5);
    EXPECT_NEAR (m[55].zero / m[0].zero, 9.54, 0.01);
    // The shape runs from the centre at index 0 to the rim at index 64. The lowest mode has order
    // 0, whose Bessel function is 1 at the centre.
    EXPECT_NEAR (m[0].shape[0], 1.0f, 1e-6f);
    EXPECT_NEAR (m[0].shape[64], 0.0f, 1e-6f) << "the rim does not move";
}

TEST (ModeTables, PlateAndCymbalSeries)
{
    const auto& p = plateModes();
    ASSERT_EQ (p.size(), 72u);
    const float plate[] = { 1.0f, 2.043f, 2.957f, 3.781f, 4.000f };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (p[(size_t) i].ratio, plate[i], 0.001f) << "plate mode " << i;
    EXPECT_NEAR (p[71].ratio, 50.44f, 0.01f);

    const auto& c = cymbalModes();
    ASSERT_EQ (c.size(), 96u);
    const float cymbal[] = { 1.0f, 1.029f, 2.098f, 2.182f };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (c[(size_t) i].ratio, cymbal[i], 0.001f) << "cymbal mode " << i;
    EXPECT_NEAR (c[95].ratio, 64.29f, 0.01f);
}

TEST (ModeTables, FreeBeamRatiosAndShapes)
{
    const double bar[] = { 1, 2.757, 5.404, 8.933, 13.344 };
    // A beam's frequencies go with the square of beta: for the second mode, (7.853 / 4.730)
    // squared is 2.757.
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR (std::pow (beamBeta (j) / beamBeta (0), 2.0), bar[j], 0.001);
    // The free ends move most; the first mode has nodes near 0.224 of the length.
    EXPECT_NEAR (beamShape (0, 0.0), 2.0, 1e-6);
    EXPECT_NEAR (beamShape (0, 0.2242), 0.0, 0.002);
    EXPECT_NEAR (beamShape (1, 0.5), 0.0, 1e-6) << "the second mode is odd about the middle";
}

TEST (ModeTables, Hash01IsFixed)
{
    // Values worked out by hand from the hash: the cymbal's mode detuning depends on them.
    struct Case { int32_t a, b; float expected; };
    // The pairs 12, 5 and 5, 12 show that the order of the arguments matters.
    const Case cases[] = {
        { 0, 0, 0.0f }, { 3, 7, 0.0607003905f }, { 12, 5, 0.728328347f }, { 5, 12, 0.446860462f },
        { 1, 0, 0.387655437f }, { 0, 1, 0.68889904f }, { 2, 34, 0.658976138f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (hash01 (c.a, c.b), c.expected) << c.a << ", " << c.b;
}
