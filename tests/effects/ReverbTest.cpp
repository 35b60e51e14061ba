// The room and plate reverbs measured from impulse responses: decay times against
// size, the first reflection of the modelled room, geometry caching, the plate's
// pre-delay, and tails that end in true zeros.

#include "engine/effects/Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tambrel
{
namespace
{
constexpr double fs = 48000.0;

struct Response
{
    std::vector<float> left, right;
};

Response impulseResponse (Reverb& reverb, double seconds, float size, float damp, int block = 512)
{
    Response r;
    const int n = int (seconds * fs);
    r.left.assign (size_t (n), 0.0f);
    r.right.assign (size_t (n), 0.0f);
    r.left[0] = r.right[0] = 1.0f;
    for (int pos = 0; pos < n; pos += block)
        reverb.process (r.left.data() + pos, r.right.data() + pos, std::min (block, n - pos), size, damp);
    return r;
}

Reverb prepared (bool plate)
{
    Reverb r;
    r.plate = plate;
    r.prepare (fs);
    return r;
}

// Decay time from the Schroeder energy decay curve between -5 and -25 dB, times 3.
double measuredT60 (const Response& r)
{
    const size_t n = r.left.size();
    std::vector<double> remaining (n + 1, 0.0);
    for (size_t i = n; i-- > 0;)
        remaining[i] = remaining[i + 1] + double (r.left[i]) * r.left[i] + double (r.right[i]) * r.right[i];
    long at5 = -1, at25 = -1;
    for (size_t i = 0; i < n && at25 < 0; ++i)
    {
        const double db = 10.0 * std::log10 (remaining[i] / remaining[0]);
        if (at5 < 0 && db <= -5.0)
            at5 = long (i);
        if (db <= -25.0)
            at25 = long (i);
    }
    return at25 > at5 && at5 >= 0 ? 3.0 * double (at25 - at5) / fs : -1.0;
}

bool allFinite (const Response& r)
{
    for (size_t i = 0; i < r.left.size(); ++i)
        if (! std::isfinite (r.left[i]) || ! std::isfinite (r.right[i]))
            return false;
    return true;
}

TEST (Reverb, TailsAreFiniteDecayAndGrowWithSize)
{
    struct Case { bool plate; float damp; };
    for (const Case c : { Case { false, 0.45f }, Case { true, 0.4f } })
    {
        double previous = 0.0;
        for (float size : { 0.0f, 0.5f, 1.0f })
        {
            Reverb reverb = prepared (c.plate);
            const Response r = impulseResponse (reverb, 10.0, size, c.damp);
            const char* what = c.plate ? "plate" : "room";
            ASSERT_TRUE (allFinite (r)) << what << " size " << size;

            // The nominal decay time holds at low frequencies; the damping in the loop
            // shortens the broadband decay somewhat.
            const double nominal = c.plate ? 3.7 * size + 0.8 : 2.2 * size * size * (1.1 - 0.6 * c.damp) + 0.25;
            const double t60 = measuredT60 (r);
            EXPECT_GT (t60, previous) << what << " size " << size << ": a bigger space rings longer";
            EXPECT_GT (t60, 0.6 * nominal) << what << " size " << size;
            EXPECT_LT (t60, 1.1 * nominal) << what << " size " << size;
            previous = t60;
        }
    }
}

TEST (Reverb, NearestReflectionComesFromTheModelledRoom)
{
    // Hand-worked from the room's geometry for the left microphone, damping 0.45: in
    // the 3.5 x 3 x 2.4 m room the ceiling is nearest, in the 14 x 11 x 5 m room the floor.
    struct Case { float size; float delaySamples; float gain; };
    for (const Case c : { Case { 0.0f, 120.499f, 0.39993f }, Case { 1.0f, 183.075f, 0.45080f } })
    {
        Reverb reverb = prepared (false);
        impulseResponse (reverb, 0.01, c.size, 0.45f);
        ASSERT_EQ (reverb.tapCountFor (0), 24) << "every first- and second-order image arrives within 180 ms";
        EXPECT_NEAR (reverb.tap (0, 0).delay, c.delaySamples, 0.05) << "size " << c.size;
        EXPECT_NEAR (reverb.tap (0, 0).gain, c.gain, 1.0e-4) << "size " << c.size;
        for (int i = 1; i < reverb.tapCountFor (0); ++i)
            EXPECT_LE (reverb.tap (0, i - 1).delay, reverb.tap (0, i).delay) << "taps are nearest first";
    }
}

TEST (Reverb, SmallSizeMovesKeepTheGeometryAndLargerOnesKeepTheTail)
{
    Reverb reverb = prepared (false);
    std::vector<float> l (4800, 0.0f), r (4800, 0.0f);
    l[0] = r[0] = 1.0f;
    reverb.process (l.data(), r.data(), 4800, 0.5f, 0.45f);
    const float tap = reverb.tap (0, 0).delay;
    const float line = reverb.lineDelayOf (0);

    std::fill (l.begin(), l.end(), 0.0f);
    std::fill (r.begin(), r.end(), 0.0f);
    reverb.process (l.data(), r.data(), 64, 0.502f, 0.45f);
    EXPECT_EQ (reverb.tap (0, 0).delay, tap) << "a move of 0.002 changes nothing";
    EXPECT_EQ (reverb.lineDelayOf (0), line);

    reverb.process (l.data(), r.data(), 64, 0.51f, 0.45f);
    EXPECT_NE (reverb.tap (0, 0).delay, tap) << "a larger move recomputes the room";
    EXPECT_NE (reverb.lineDelayOf (0), line);
    EXPECT_GT (std::fabs (l[0]) + std::fabs (r[0]), 1.0e-6f) << "without clearing the ringing tail";
}

int firstSound (const Response& r)
{
    for (size_t i = 0; i < r.left.size(); ++i)
        if (r.left[i] != 0.0f || r.right[i] != 0.0f)
            return int (i);
    return -1;
}

TEST (Reverb, PlateHasNoEarlyReflectionsAndStartsAfterItsPreDelay)
{
    // The taps read the pre-delay after the current sample went in, so a reflection d
    // samples late is interpolated between d - 2 and d - 1 samples back.
    Reverb room = prepared (false);
    const Response roomResponse = impulseResponse (room, 0.1, 0.45f, 0.4f);
    EXPECT_EQ (firstSound (roomResponse), int (room.tap (0, 0).delay) - 1) << "the room speaks with its first reflection";

    // The plate's first sound is the tail: 12 ms of pre-delay, then one trip round the
    // shortest line of the network.
    Reverb plate = prepared (true);
    const Response plateResponse = impulseResponse (plate, 0.1, 0.45f, 0.4f);
    EXPECT_EQ (firstSound (plateResponse), int (0.012 * fs) + int (plate.lineDelayOf (0)));
}

TEST (Reverb, TailsEndInZerosNotSubnormals)
{
    // The shortest room rings 0.25 s: without care it would sit in subnormal numbers
    // after about three seconds.
    Reverb reverb = prepared (false);
    const Response r = impulseResponse (reverb, 10.0, 0.0f, 0.45f);
    for (size_t i = 0; i < r.left.size(); ++i)
    {
        ASSERT_NE (std::fpclassify (r.left[i]), FP_SUBNORMAL) << "left at " << i;
        ASSERT_NE (std::fpclassify (r.right[i]), FP_SUBNORMAL) << "right at " << i;
    }
    EXPECT_FALSE (reverb.hasSubnormalState());
    EXPECT_EQ (r.left.back(), 0.0f);

    // A reset after a loud hit silences everything at once.
    impulseResponse (reverb, 0.2, 0.8f, 0.2f);
    reverb.reset();
    std::vector<float> l (512, 0.0f), rr (512, 0.0f);
    reverb.process (l.data(), rr.data(), 512, 0.8f, 0.2f);
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_EQ (l[i] + rr[i], 0.0f) << "at " << i;
}

TEST (Reverb, RestsOnceItsTailHasDiedAndWakesAsIfNew)
{
    for (bool plate : { false, true })
    {
        SCOPED_TRACE (plate ? "plate" : "room");
        Reverb reverb = prepared (plate);
        impulseResponse (reverb, 0.1, 0.6f, 0.3f);

        std::vector<float> l (512), r (512);
        float lastPeak = 0.0f;
        int blocks = 0;
        for (; ! reverb.isAsleep() && blocks < 4000; ++blocks)
        {
            std::fill (l.begin(), l.end(), 0.0f);
            std::fill (r.begin(), r.end(), 0.0f);
            reverb.process (l.data(), r.data(), 512, 0.6f, 0.3f);
            lastPeak = 0.0f;
            for (size_t i = 0; i < l.size(); ++i)
                lastPeak = std::max ({ lastPeak, std::fabs (l[i]), std::fabs (r[i]) });
        }
        ASSERT_TRUE (reverb.isAsleep()) << "a silent reverb must come to rest";
        EXPECT_LT (lastPeak, 1.0e-7f) << "it rests only once its tail is far below hearing";

        // At rest silence comes out as exact zeros, and the first sound afterwards meets a
        // network as quiet as a new one.
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        reverb.process (l.data(), r.data(), 512, 0.6f, 0.3f);
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_EQ (l[i] + r[i], 0.0f) << "at " << i;

        Reverb fresh = prepared (plate);
        const Response woken = impulseResponse (reverb, 1.0, 0.6f, 0.3f);
        const Response expected = impulseResponse (fresh, 1.0, 0.6f, 0.3f);
        EXPECT_FALSE (reverb.isAsleep());
        EXPECT_TRUE (woken.left == expected.left && woken.right == expected.right);
    }
}

} // namespace
} // namespace tambrel
