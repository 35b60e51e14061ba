#include "engine/dsp/Float4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace tambrel
{
namespace
{

// Each lane must give what the scalar function gives, down to the sign of zero: the spring
// ring and the reverbs rely on it to sound the same whichever way they are computed.
TEST (Float4, LanesMatchTheScalarFunctionsBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = { 0.0f, -0.0f, 1.5f, -1.5f, 1.0e-30f, -3.0e38f, inf, -inf };
    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };

    for (const float x : values)
        for (const float y : values)
        {
            const Float4 a = float4::splat (x), b = float4::splat (y);
            EXPECT_TRUE (same (float4::abs (a)[1], std::fabs (x))) << x;
            EXPECT_TRUE (same (float4::copySign (a, b)[2], std::copysign (x, y))) << x << ", " << y;
            EXPECT_TRUE (same (float4::min (a, b)[3], x < y ? x : y)) << x << ", " << y;
            EXPECT_TRUE (same (float4::max (a, b)[0], x > y ? x : y)) << x << ", " << y;
        }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (std::isnan (float4::abs (float4::splat (-nan))[0]));
    EXPECT_FALSE (std::signbit (float4::abs (float4::splat (-nan))[0]));

    // The lanes are summed in one fixed order: (x0 + x1) + (x2 + x3).
    const Float4 parts { 1.0e8f, 1.0f, -1.0e8f, 1.0f };
    EXPECT_EQ (float4::sum (parts), (1.0e8f + 1.0f) + (-1.0e8f + 1.0f));

    const Float4 picked = float4::select (Float4 { 1.0f, 2.0f, 3.0f, 4.0f } < float4::splat (2.5f),
                                          float4::splat (-1.0f), Float4 { 5.0f, 6.0f, 7.0f, 8.0f });
    EXPECT_EQ (picked[0], -1.0f);
    EXPECT_EQ (picked[1], -1.0f);
    EXPECT_EQ (picked[2], 7.0f);
    EXPECT_EQ (picked[3], 8.0f);
}

} // namespace
} // namespace tambrel
