// The tempo delay heard through its bus: where the echoes land, which side they come
// from, that they always die away, and that their tails end in true zeros.

#include "engine/effects/TempoDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tambrel
{
namespace
{
constexpr double fs = 48000.0;

TEST (DelayLine, ReadsWholeAndFractionalDelaysAcrossTheWrap)
{
    DelayLine line;
    line.resize (8);
    // The values count up from 0 to 10, so a delay of d must read 11 - d. A wrong index or
    // interpolation weight shows directly in the number returned.
    for (int i = 0; i < 11; ++i) // wraps: slots hold 8, 9, 10, 3, 4, 5, 6, 7
        line.write (float (i));
    EXPECT_EQ (readDelayLine (line, 1.0f), 10.0f) << "the newest sample";
    EXPECT_EQ (readDelayLine (line, 4.0f), 7.0f) << "across the wrap";
    EXPECT_FLOAT_EQ (readDelayLine (line, 2.25f), 8.75f);
    // Halfway between 8 in slot 0 and 7 in slot 7, so the two neighbours lie at opposite ends of
    // the buffer.
    EXPECT_FLOAT_EQ (readDelayLine (line, 3.5f), 7.5f) << "interpolates across the buffer's end";
    EXPECT_TRUE (std::isfinite (readDelayLine (line, std::nanf (""))));

    // The fixed tap must agree with the general read up to the edge of the line: 7.75 mixes the
    // two oldest samples, 4 and 3, into 3.25.
    for (float d : { 1.0f, 2.25f, 3.5f, 4.0f, 7.75f })
        EXPECT_FLOAT_EQ (readFixedTap (line, makeFixedTap (d)), readDelayLine (line, d)) << "a fixed tap of " << d;
}

TEST (TempoDelay, TimeFollowsTheNoteValueAndTempo)
{
    struct Case { int delayTime; double bpm; double rate; float samples; const char* what; };
    // Without the limits the result is beats x 60 / bpm x rate. A dotted eighth is 0.75 beat: 0.75
    // x 0.5 s x 48000 = 18000. The last row would come to 0.375 samples, which the lower limit
    // raises to 2.
    const Case cases[] = {
        { 4, 120, 48000, 24000, "a quarter at 120 BPM is half a second" },
        { 3, 120, 48000, 18000, "a dotted eighth" },
        { 1, 120, 48000, 8000, "an eighth triplet" },
        { 6, 40, 48000, 120000, "two beats at 40 BPM are capped at 2.5 s" },
        { 0, 20, 48000, 36000, "at 20 BPM a beat counts 3 s" },
        { 2, 5, 48000, 72000, "below 20 BPM a beat still counts 3 s" },
        { -3, 120, 48000, 6000, "settings below 0 read as a sixteenth" },
        { 9, 120, 48000, 48000, "settings above 6 read as a half" },
        { 0, 400, 10, 2, "never shorter than two samples" },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (TempoDelay::targetSamples (c.delayTime, c.bpm, c.rate), c.samples) << c.what;
}

// Energy of one channel in a window around an expected echo.
double energyNear (const std::vector<float>& x, int at)
{
    double e = 0.0;
    // The window opens 8 samples early for interpolation and runs 2000 on, because the tone filter
    // smears later echoes. Clamping both ends keeps it inside the buffer; a window wholly past the
    // end sums to 0.
    for (int i = std::max (0, at - 8); i < std::min (int (x.size()), at + 2000); ++i)
        e += double (x[size_t (i)]) * x[size_t (i)];
    return e;
}

struct Render
{
    std::vector<float> left, right;
};

// An impulse (left and/or right) through a prepared delay, in blocks of 480.
Render renderImpulse (TempoDelay& delay, int seconds, float inL, float inR, int delayTime, double bpm,
                      float feedback, float tone, bool ping)
{
    Render r;
    const int n = int (seconds * fs);
    r.left.assign (size_t (n), 0.0f);
    r.right.assign (size_t (n), 0.0f);
    r.left[0] = inL;
    r.right[0] = inR;
    // The buffers serve as input and output: each block of the impulse is replaced by the echoes
    // alone. The delay keeps its state afterwards, so a caller that renders twice decides whether
    // to reset in between.
    for (int pos = 0; pos < n; pos += 480)
        delay.process (r.left.data() + pos, r.right.data() + pos, std::min (480, n - pos), bpm, delayTime, feedback, tone, ping);
    return r;
}

TEST (TempoDelay, FirstEchoLandsOneQuarterLaterAndPingPongAlternatesSides)
{
    TempoDelay delay;
    delay.prepare (fs);
    // Two seconds hold the echoes at 24000, 48000 and 72000; the fourth would fall on 96000, just
    // past the end.
    const Render ping = renderImpulse (delay, 2, 1.0f, 1.0f, 4, 120, 0.5f, 1.0f, true);

    // The first echo is the unfiltered tap: the mono mix of a centred click, at exactly 24000.
    EXPECT_FLOAT_EQ (ping.left[24000], 1.1f * 1.0f);
    for (int i = 0; i < 24000; ++i)
        ASSERT_EQ (ping.left[size_t (i)], 0.0f) << "nothing before the first echo, at " << i;

    const double quiet = 1.0e-12;
    EXPECT_LT (energyNear (ping.right, 24000), quiet) << "first echo only on the left";
    EXPECT_GT (energyNear (ping.right, 48000), 0.01) << "second echo on the right";
    EXPECT_LT (energyNear (ping.left, 48000), quiet) << "second echo only on the right";
    EXPECT_GT (energyNear (ping.left, 72000), 0.001) << "third echo back on the left";
    EXPECT_LT (energyNear (ping.right, 72000), quiet);

    // Without the reset, echoes of the first render would still be in the line and would sound on
    // the right, where the next check expects silence.
    delay.reset();
    const Render straight = renderImpulse (delay, 2, 1.0f, 0.0f, 4, 120, 0.5f, 1.0f, false);
    EXPECT_GT (energyNear (straight.left, 48000), 0.01) << "without ping-pong echoes stay on their side";
    EXPECT_LT (energyNear (straight.right, 48000), quiet);
}

TEST (TempoDelay, FullFeedbackStillDiesAway)
{
    for (bool ping : { false, true })
    {
        TempoDelay delay;
        delay.prepare (fs);
        // A sixteenth at 400 BPM repeats every 1800 samples: 200 echoes in 7.5 s.
        const Render r = renderImpulse (delay, 8, 1.0f, 1.0f, 0, 400, 1.0f, 1.0f, ping);
        // Starts far above any real energy, so the first comparison passes and later ones measure
        // against the echo or pair before.
        double previous = 1.0e9;
        double first = 0.0;
        for (int echo = 1; echo <= 200; ++echo)
        {
            const int at = echo * 1800;
            const double e = energyNear (r.left, at) + energyNear (r.right, at);
            if (echo == 1)
                first = e;
            // In ping-pong each echo lives on one side only: compare pairs of echoes.
            if (! ping || echo % 2 == 0)
            {
                // Only even echoes get here in ping-pong, so echo 2 is summed with 1 and echo 4
                // with 3, and no pair shares an echo with another.
                const double pair = ping ? e + energyNear (r.left, at - 1800) + energyNear (r.right, at - 1800) : e;
                EXPECT_LT (pair, previous) << (ping ? "ping-pong" : "straight") << " echo " << echo << " grew";
                previous = pair;
            }
            if (echo == 200)
            {
                // Energy is amplitude squared, so a ratio of 1.0e-8 is 80 dB. Over 199 repeats
                // that asks for an average loss of about 0.4 dB each.
                EXPECT_LT (e, first * 1.0e-8) << "after 200 echoes the loop has lost more than 80 dB";
            }
        }
    }
}

TEST (TempoDelay, GlidesToANewTempoWithAnEightyMillisecondLag)
{
    TempoDelay delay;
    delay.prepare (fs);
    std::vector<float> l (3840, 0.0f), r (3840, 0.0f);
    delay.process (l.data(), r.data(), 480, 120, 4, 0.3f, 0.5f, true);
    EXPECT_EQ (delay.currentDelay(), 24000.0f) << "the first block snaps to its time";

    delay.process (l.data(), r.data(), 3840, 240, 4, 0.3f, 0.5f, true); // 80 ms at the new tempo
    // The lag leaves 1/e of the 12000-sample distance after one time constant of 3840 samples, so
    // the delay should stand near 16415.
    const float expected = 12000.0f + 12000.0f * std::exp (-1.0f);
    EXPECT_NEAR (delay.currentDelay(), expected, expected * 0.01f);
}

TEST (TempoDelay, TailsEndInZerosNotSubnormals)
{
    TempoDelay delay;
    delay.prepare (fs);
    // If a pass keeps about a tenth of the level, some 38 passes bring a full-scale click down to
    // where floats turn subnormal. Six seconds leave room for 160 passes.
    const Render r = renderImpulse (delay, 6, 1.0f, 1.0f, 0, 400, 0.1f, 0.3f, true);
    for (size_t i = 0; i < r.left.size(); ++i)
    {
        ASSERT_NE (std::fpclassify (r.left[i]), FP_SUBNORMAL) << "left at " << i;
        ASSERT_NE (std::fpclassify (r.right[i]), FP_SUBNORMAL) << "right at " << i;
    }
    // The output alone can't show what is left inside the delay, so its stored state is checked as
    // well.
    EXPECT_FALSE (delay.hasSubnormalState());
    EXPECT_EQ (r.left.back(), 0.0f);
    EXPECT_EQ (r.right.back(), 0.0f);
}

TEST (TempoDelay, RestsOnceTheRepeatsDieAndStillFollowsTheTempo)
{
    TempoDelay delay;
    delay.prepare (fs);
    renderImpulse (delay, 1, 1.0f, 1.0f, 4, 120, 0.5f, 0.5f, true);

    std::vector<float> l (480), r (480);
    int blocks = 0;
    // The cap of 4000 blocks is 40 s of audio. A delay that never rests then fails the assertion
    // below instead of hanging the test.
    for (; ! delay.isAsleep() && blocks < 4000; ++blocks)
    {
        // process leaves its echoes in these buffers; without the fill they would go back in as
        // new sound and keep the delay awake.
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        delay.process (l.data(), r.data(), 480, 120, 4, 0.5f, 0.5f, true);
    }
    ASSERT_TRUE (delay.isAsleep()) << "silent echoes must come to rest";

    // At rest the time still glides to a new tempo as it would while echoing.
    std::vector<float> ls (3840, 0.0f), rs (3840, 0.0f);
    delay.process (ls.data(), rs.data(), 3840, 240, 4, 0.5f, 0.5f, true);
    const float expected = 12000.0f + 12000.0f * std::exp (-1.0f);
    EXPECT_NEAR (delay.currentDelay(), expected, expected * 0.01f);
    EXPECT_TRUE (delay.isAsleep());
    for (size_t i = 0; i < ls.size(); ++i)
        ASSERT_EQ (ls[i] + rs[i], 0.0f) << "at " << i;

    // A new sound wakes it once the glide has arrived: its first echo lands a beat later,
    // alone on the left.
    for (int i = 0; i < 100; ++i)
        delay.process (l.data(), r.data(), 480, 240, 4, 0.5f, 0.5f, true);
    // The 100 blocks before this last a second, 12.5 time constants, so the glide is within a few
    // hundredths of a sample of 12000.
    const Render woken = renderImpulse (delay, 2, 1.0f, 1.0f, 4, 240, 0.5f, 0.5f, true);
    EXPECT_FALSE (delay.isAsleep());
    int first = -1;
    for (size_t i = 0; i < woken.left.size() && first < 0; ++i)
        if (std::fabs (woken.left[i]) > 0.1f)
            first = int (i);
    // The glide may still leave a fractional delay that splits the click over neighbouring
    // samples, hence the tolerance of 2. If no echo is found, first stays -1 and this fails.
    EXPECT_NEAR (first, 12000, 2);
    EXPECT_LT (energyNear (woken.right, 12000), 1.0e-12);
}

} // namespace
} // namespace tambrel
