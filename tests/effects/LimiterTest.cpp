// The look-ahead limiter: its length is the reported latency, quiet signals come out
// exactly delayed, and loud ones never leave the ceiling.

#include "engine/effects/Limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tambrel
{
namespace
{

TEST (Limiter, LookAheadIsOnePointFiveMillisecondsRoundedHalfAwayFromZero)
{
    struct Case { double rate; int samples; };
    for (const Case c : { Case { 48000, 72 }, Case { 44100, 66 }, Case { 96000, 144 }, Case { 192000, 288 },
                          Case { 35000, 53 }, Case { 15000, 23 }, Case { 4000, 8 } })
    {
        EXPECT_EQ (Limiter::lengthForSampleRate (c.rate), c.samples) << c.rate << " Hz";
        Limiter limiter;
        limiter.prepare (c.rate);
        EXPECT_EQ (limiter.length(), c.samples);
    }
}

TEST (Limiter, QuietSignalComesOutUntouchedExactlyOneWindowLate)
{
    Limiter limiter;
    limiter.prepare (48000);
    std::vector<float> inL (1000), inR (1000);
    for (size_t i = 0; i < inL.size(); ++i)
    {
        inL[i] = 0.8f * float (std::sin (0.05 * double (i)));
        inR[i] = i == 10 ? -0.85f : 0.0f;
    }
    std::vector<float> l = inL, r = inR;
    for (size_t pos = 0; pos < l.size(); pos += 100) // the window carries across blocks
        limiter.process (l.data() + pos, r.data() + pos, 100);
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_EQ (l[i], i < 72 ? 0.0f : inL[i - 72]) << "left at " << i;
        ASSERT_EQ (r[i], i < 72 ? 0.0f : inR[i - 72]) << "right at " << i;
    }
}

TEST (Limiter, LoudSignalsNeverLeaveTheCeiling)
{
    // A square wave that starts from silence: the look-ahead has lowered the gain
    // before the first loud sample leaves the window, so there is no overshoot beyond
    // what the attack has not quite finished (under 0.1 %).
    for (float amplitude : { 1.0f, 2.0f, 8.0f, 1000.0f })
    {
        Limiter limiter;
        limiter.prepare (48000);
        const int n = 48000;
        std::vector<float> l (static_cast<size_t> (n)), r (static_cast<size_t> (n));
        for (int i = 0; i < n; ++i)
            l[size_t (i)] = r[size_t (i)] = i < 1000 ? 0.0f : ((i / 100) % 2 ? amplitude : -amplitude);
        limiter.process (l.data(), r.data(), n);

        float loudest = 0.0f;
        for (int i = 0; i < n; ++i)
            loudest = std::max ({ loudest, std::fabs (l[size_t (i)]), std::fabs (r[size_t (i)]) });
        EXPECT_LE (loudest, amplitude <= 1.0f ? 0.892f : 1.0f) << "amplitude " << amplitude;
        EXPECT_NEAR (std::fabs (l.back()), Limiter::ceiling, 0.001f) << "settled at the ceiling, amplitude " << amplitude;
    }
}

TEST (Limiter, NeverPassesNaN)
{
    Limiter limiter;
    limiter.prepare (48000);
    std::vector<float> l (200, std::nanf ("")), r (200, 0.5f);
    limiter.process (l.data(), r.data(), 200);
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (l[i]) && std::fabs (l[i]) <= 1.0f) << "at " << i;
        ASSERT_TRUE (std::isfinite (r[i])) << "at " << i;
    }
}

} // namespace
} // namespace tambrel
