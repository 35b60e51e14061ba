/*
 * Runs the Exciter on its own at 48 kHz and checks the lengths, the total push and the randomness
 * of its strokes, along with the noise generator. A stroke begins with start, which works out the
 * lengths, and next then gives one force and contact pair per sample until active goes false. Some
 * tests therefore read the fields straight after start, while others collect the whole stroke
 * through play.
 */
#include "engine/voice/Exciter.h"
#include "engine/voice/NoiseGenerator.h"
#include "model/VoiceParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tambrel;

namespace
{
    constexpr double fs = 48000.0;

    struct Stroke
    {
        std::vector<float> force, contact;
        int length = 0;
    };

    // The length is read before the loop, as start left it. The loop relies on the exciter
    // clearing active by itself: one that never did would hang the test.
    Stroke play (int type, float vel, float hardness, float density = 0.5f, float length = 0.4f)
    {
        Exciter e;
        e.sampleRate = fs;
        e.start (type, vel, hardness, density, length);
        Stroke s;
        s.length = e.length;
        while (e.active)
        {
            const auto o = e.next (0.0f);
            s.force.push_back (o.force);
            s.contact.push_back (o.contact);
        }
        return s;
    }
}

TEST (NoiseGenerator, IsTheLinearCongruentialSequenceMappedToTheUnitRanges)
{
    uint32_t state = 22222;
    const float first = nextBipolar (state);
    // The expected state is worked out in unsigned arithmetic, which wraps modulo 2^32 just as the
    // generator's state does.
    EXPECT_EQ (state, 22222u * 1664525u + 1013904223u);
    // The upper 24 bits fit a float exactly, and 16777216 is 2^24. The largest value is thus just
    // below 1, which is why the ranges below leave out their upper end.
    EXPECT_FLOAT_EQ (first, 2.0f * (float) (state >> 8) / 16777216.0f - 1.0f);
    for (int i = 0; i < 10000; ++i)
    {
        const float b = nextBipolar (state);
        const float u = nextUnit (state);
        ASSERT_TRUE (b >= -1.0f && b < 1.0f);
        ASSERT_TRUE (u >= 0.0f && u < 1.0f);
    }
}

TEST (Exciter, StickPulseAndClickLengthsFollowHardnessAndVelocity)
{
    Exciter e;
    e.sampleRate = fs;
    e.start (exciterStick, 1.0f, 1.0f, 0.5f, 0.4f);
    // 2.4 samples are 0.00005 s at 48 kHz, the shortest contact. A half sine of length L and
    // height pi / (2 L) has an area of 1, which gives the pi / 4.8 below. The stroke has to
    // outlast the longer of its two parts, here the click.
    EXPECT_NEAR (e.pulseLength, 2.4f, 1e-4f);
    EXPECT_NEAR (e.pulseAmp, 3.14159265f / 4.8f, 1e-5f);
    EXPECT_NEAR (e.clickLength, 28.8f, 1e-4f);
    EXPECT_EQ (e.length, 30);

    e.start (exciterStick, 1.0f, 0.0f, 0.5f, 0.4f);
    EXPECT_NEAR (e.pulseLength, 578.4f, 0.01f) << "a soft mallet touches for about 12 ms";
    // Kept in a copy because the next start overwrites pulseLength.
    const float fullHit = e.pulseLength;
    e.start (exciterStick, 0.2f, 0.0f, 0.5f, 0.4f);
    EXPECT_GT (e.pulseLength, fullHit) << "softer hits touch longer";
    e.start (exciterStick, 0.0f, 0.0f, 0.5f, 0.4f);
    // Velocity 0 would make the negative power infinite. The expected value holds it at 0.05
    // instead, which lengthens the 578.4 samples by about 1.82 to some 1053.
    EXPECT_NEAR (e.pulseLength, (0.012f + 0.00005f) * std::pow (0.05f, -0.2f) * 48000.0f, 0.05f);
}

TEST (Exciter, StickAndHandPushesDeliverTheVelocityAsImpulse)
{
    for (int type : { (int) exciterStick, (int) exciterHand })
        for (float vel : { 0.3f, 1.0f })
        {
            // Hardness 0 leaves the stick without roughness and the hand's slap without push.
            const auto s = play (type, vel, 0.0f);
            double sum = 0.0;
            for (float f : s.force)
                sum += f;
            EXPECT_NEAR (sum, vel, 0.01 * vel) << exciterNames[type] << " at velocity " << vel;
        }
}

TEST (Exciter, VelocityZeroIsSilentForEveryExciterButTheBow)
{
    for (int type = 0; type < exciterCount; ++type)
    {
        const auto s = play (type, 0.0f, 0.6f, 0.5f, 0.3f);
        float loudest = 0.0f;
        for (size_t i = 0; i < s.force.size(); ++i)
            loudest = std::max ({ loudest, std::abs (s.force[i]), std::abs (s.contact[i]) });
        if (type == exciterBow)
            EXPECT_GT (loudest, 0.0f) << "the bow still moves at its base speed";
        else
            EXPECT_EQ (loudest, 0.0f) << exciterNames[type];
    }
}

TEST (Exciter, LengthsOfTheTimedExciters)
{
    // A length setting of 0.4 gives about 55 ms, or 2636.5 samples, so the brush and the noise
    // stop after 2637.
    const double L04 = 0.005 * std::pow (400.0, 0.4);
    struct Case { int type; float length; int expected; };
    // The bow and the scrape are tried at length 0 to show their lower limits. The pluck's
    // expected length doesn't use its length setting: 4.2 ms are 201.6 samples, so it ends after
    // 202.
    const Case cases[] = {
        { exciterBrush, 0.4f, (int) std::floor (L04 * fs) + 1 },
        { exciterNoise, 0.4f, (int) std::floor (L04 * fs) + 1 },
        { exciterBow, 0.0f, 2400 },   // at least 50 ms
        { exciterScrape, 0.0f, 960 }, // at least 20 ms
        { exciterShaker, 0.4f, (int) std::floor ((L04 + 0.25) * fs) },
        { exciterPluck, 0.4f, (int) std::floor ((0.006 * 0.5 + 0.0012) * fs) + 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (play (c.type, 1.0f, 0.5f, 0.5f, c.length).length, c.expected) << exciterNames[c.type];

    Exciter e;
    e.sampleRate = fs;
    e.start (99, 1.0f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ (e.length, 1) << "an unknown exciter stops after one sample";
}

TEST (Exciter, ClapBurstsAreNineToThirteenMillisecondsApartBeforeTheTail)
{
    Exciter e;
    e.sampleRate = fs;
    e.start (exciterClap, 1.0f, 0.5f, 1.0f, 1.0f);
    ASSERT_EQ (e.bursts, 10);
    // The gaps are random, so only their range is checked: about 432 to 624 samples at 48 kHz.
    for (int b = 1; b < e.bursts; ++b)
    {
        const int gap = e.burstStart[b] - e.burstStart[b - 1];
        EXPECT_GE (gap, (int) (0.009 * fs));
        EXPECT_LE (gap, (int) (0.013 * fs));
    }
    EXPECT_EQ (e.tailStart, (int) std::floor (0.007 * fs) + e.burstStart[9]);
    EXPECT_EQ (e.length, e.tailStart + (int) std::floor (4.01 * fs));

    // The same exciter is started again, so the ten bursts of the previous clap must not linger in
    // the count.
    e.start (exciterClap, 1.0f, 0.5f, 0.0f, 0.5f);
    EXPECT_EQ (e.bursts, 1);
}

TEST (Exciter, TheSeedMovesOnWithEveryHitSoRepeatedStrokesDiffer)
{
    // Both strokes come from one exciter because the seed lives in it. start must carry the seed
    // on; resetting it would make the two strokes equal.
    Exciter e;
    e.sampleRate = fs;
    auto stroke = [&] {
        e.start (exciterBrush, 1.0f, 0.5f, 0.5f, 0.2f);
        std::vector<float> c;
        while (e.active)
            c.push_back (e.next (0.0f).contact);
        return c;
    };
    const auto a = stroke();
    const auto b = stroke();
    EXPECT_NE (a, b);
}
