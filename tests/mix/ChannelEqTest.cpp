// The channel equaliser measured as a listener would: sine gains through the running
// filter against the nominal band gains, the redesign cache, switching, and stability.

#include "engine/mix/ChannelEq.h"
#include "engine/mix/EqDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tambrel
{
namespace
{
using Params = std::array<float, param::count>;

constexpr double pi = 3.14159265358979323846;

// A voice with the equaliser on and every band flat (gains 0 dB, no low cut).
Params flatEqOn()
{
    // Value initialisation leaves every parameter not set below at 0. The band gains sit at 0.5,
    // which is 0 dB, so a test that moves one band measures that band alone.
    Params p {};
    p[param::eqOn] = 1.0f;
    p[param::eqCut] = 0.0f;
    p[param::eqLowFreq] = 0.5f;
    p[param::eqLowGain] = 0.5f;
    p[param::eqMidFreq] = 0.5f;
    p[param::eqMidGain] = 0.5f;
    // 0.35 maps to a Q of 0.4 * 15^0.35 = 1.03, the default width checked further down.
    p[param::eqMidQ] = 0.35f;
    p[param::eqHighFreq] = 0.5f;
    p[param::eqHighGain] = 0.5f;
    return p;
}

// Normalised settings for a wanted unit value, inverting the knob mappings.
float forGainDb (double db) { return float (db / 30.0 + 0.5); }
// Solves value = bottom * base^position for the position, so base is the ratio of the knob's top
// to its bottom. For the low shelf at 100 Hz, ln(100 / 40) / ln(10) = 0.398 on a 40 to 400 Hz
// knob. The gain helper above is linear: -15, 0 and +15 dB give 0, 0.5 and 1.
float logPosition (double value, double base, double bottom) { return float (std::log (value / bottom) / std::log (base)); }

// Gain in dB of a sine of frequency hz through the equaliser, measured by RMS over
// the second half of a two-second render (the filters have settled by then).
double measuredGainDb (const Params& p, double hz, double fs = 48000.0)
{
    ChannelEq eq;
    eq.prepare (fs);
    eq.update (p);
    // At 48 kHz this is 96000 samples, and the measured half is exactly one second. A whole number
    // of hertz therefore fits whole cycles into it, even at 5 Hz, and no partial cycle skews the
    // energy ratio.
    const int n = int (2.0 * fs);
    double inEnergy = 0.0, outEnergy = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float x = float (std::sin (2.0 * pi * hz * i / fs));
        const float y = eq.process (x);
        if (i >= n / 2)
        {
            inEnergy += double (x) * x;
            outEnergy += double (y) * y;
        }
    }
    // Both sums cover the same samples, so their ratio needs no division by a count. Taking 10
    // log10 of an energy ratio equals 20 log10 of the amplitude ratio.
    return 10.0 * std::log10 (outEnergy / inEnergy);
}

struct BandCase
{
    std::string what;
    // Edits a flat parameter set in place, touching only the band under test.
    std::function<void (Params&)> set;
    double hz;
    double expectedDb;
};

TEST (ChannelEq, EachBandHasItsNominalGainAtItsCentreAndFarFromIt)
{
    // The shelf and peak helpers take a gain and return a setter that has captured it, so lowShelf
    // (15) can be stored in a BandCase.
    const auto lowShelf = [] (double db) { return [db] (Params& p) { p[param::eqLowFreq] = logPosition (100, 10, 40); p[param::eqLowGain] = forGainDb (db); }; };
    const auto midPeak = [] (double db) { return [db] (Params& p) { p[param::eqMidFreq] = logPosition (1000, 40, 200); p[param::eqMidGain] = forGainDb (db); p[param::eqMidQ] = logPosition (1, 15, 0.4); }; };
    const auto highShelf = [] (double db) { return [db] (Params& p) { p[param::eqHighFreq] = logPosition (4000, 8, 2000); p[param::eqHighGain] = forGainDb (db); }; };
    // The low cut has no gain, so this is a setter itself and goes into the table without a call.
    // At the corner a second-order high-pass has a gain equal to its Q, so the two sections give
    // 0.54 * 1.31 = 0.707, or -3 dB.
    const auto lowCut = [] (Params& p) { p[param::eqCut] = logPosition (100, 20, 20); };

    // Shelves with slope 1 reach half their gain at the corner; the peak its full
    // gain at its centre; the fourth-order low cut is 3 dB down at its corner and
    // 24 dB down an octave below.
    const std::vector<BandCase> cases = {
        { "low shelf +15 at its corner", lowShelf (15), 100, 7.5 },
        { "low shelf -15 at its corner", lowShelf (-15), 100, -7.5 },
        { "low shelf +15 far below", lowShelf (15), 5, 15 },
        { "low shelf +15 an octave above (slope 1)", lowShelf (15), 200, 1.26 },
        { "low shelf -15 far above", lowShelf (-15), 5000, 0 },
        { "mid +15 at its centre", midPeak (15), 1000, 15 },
        { "mid -15 at its centre", midPeak (-15), 1000, -15 },
        { "mid +15 far below", midPeak (15), 15, 0 },
        { "high shelf +15 at its corner", highShelf (15), 4000, 7.5 },
        { "high shelf -15 at its corner", highShelf (-15), 4000, -7.5 },
        { "high shelf -15 far above", highShelf (-15), 23000, -15 },
        { "high shelf +15 far below", highShelf (15), 40, 0 },
        { "high shelf +15 an octave below (slope 1)", highShelf (15), 2000, 1.19 },
        { "low cut at its corner", lowCut, 100, 20 * std::log10 (0.54 * 1.31) },
        { "low cut an octave below", lowCut, 50, -24.11 },
        { "low cut far above", lowCut, 10000, 0 },
    };

    for (const auto& c : cases)
    {
        // Each case starts again from flat settings, otherwise the previous case's band would add
        // to the measured gain.
        Params p = flatEqOn();
        c.set (p);
        EXPECT_NEAR (measuredGainDb (p, c.hz), c.expectedDb, 0.1) << c.what;
    }
}

TEST (ChannelEq, MappingsAndFrequencyCapFollowTheKnobs)
{
    EXPECT_EQ (eqCutHz (0.0099f), 0.0f) << "below 0.01 the low cut is off";
    // 20 * 20^0.01 = 20.6 Hz, so the cut starts just above the knob's 20 Hz bottom once it
    // switches on.
    EXPECT_NEAR (eqCutHz (0.01f), 20.6, 0.05);
    EXPECT_NEAR (eqCutHz (1.0f), 400.0, 0.01);
    EXPECT_NEAR (eqMidQ (0.35f), 1.032, 0.001) << "the default width reads Q 1.0";
    EXPECT_NEAR (eqHighShelfHz (1.0f), 16000.0, 0.1);

    // A 16 kHz shelf is designed at 16 kHz at 44.1 kHz, but at 0.45 fs = 14.4 kHz at 32 kHz.
    const auto sameDesign = [] (const Biquad& a, const Biquad& b) {
        // Exact comparison is intended: two requests that end at the same capped frequency must
        // give identical coefficients.
        return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
    };
    Biquad atSetting, atCap;
    designHighShelf (atSetting, 32000, 16000, 6);
    designHighShelf (atCap, 32000, 14400, 6);
    EXPECT_TRUE (sameDesign (atSetting, atCap));
    designHighShelf (atSetting, 44100, 16000, 6);
    // 0.45 * 44100 = 19845 Hz lies above 16 kHz, so the two designs must differ here. They would
    // match if the cap came in too low and caught both.
    designHighShelf (atCap, 44100, 19845, 6);
    EXPECT_FALSE (sameDesign (atSetting, atCap));

    // Damaged settings never reach a filter as NaN.
    Params p = flatEqOn();
    // Overwrites everything from eqOn to the end of the parameter list, so none of the mapped
    // values below can come from an intact setting.
    for (int i = param::eqOn; i < param::count; ++i)
        p[size_t (i)] = std::nanf ("");
    const EqSettings s = mapEqSettings (p.data());
    for (float v : { s.cutHz, s.lowHz, s.lowDb, s.midHz, s.midDb, s.midQ, s.highHz, s.highDb })
        EXPECT_TRUE (std::isfinite (v));
}

TEST (ChannelEq, FlatBandsPassTheSignalUnchanged)
{
    ChannelEq eq;
    eq.prepare (48000);
    eq.update (flatEqOn());
    uint32_t seed = 1;
    for (int i = 0; i < 4800; ++i)
    {
        // Unsigned arithmetic wraps by definition, so the noise is the same on every run and a
        // failing sample index can be reproduced.
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly. The division gives 0 up
        // to but not including 1, and the rest stretches that to -1 up to 1.
        const float x = float (seed >> 8) / float (1u << 24) * 2.0f - 1.0f;
        ASSERT_NEAR (eq.process (x), x, 1.0e-5f) << "at sample " << i;
    }
}

// The result of update() tells whether it designed filters, so the test can watch the cache
// without looking at coefficients.
TEST (ChannelEq, RedesignsOnlyWhenItsOwnSettingsChange)
{
    std::array<ChannelEq, 16> channels;
    std::array<Params, 16> voices;
    voices.fill (flatEqOn());
    for (auto& c : channels)
        c.prepare (48000);

    for (size_t i = 0; i < 16; ++i)
        EXPECT_TRUE (channels[i].update (voices[i])) << "a prepared channel designs at its first block";
    for (size_t i = 0; i < 16; ++i)
        EXPECT_FALSE (channels[i].update (voices[i])) << "an idle block designs nothing";

    // A gain of 0.7 is (0.7 - 0.5) * 30 = +6 dB. Only voice 3 changes, so a redesign on another
    // channel would mean that the cache is shared or too coarse.
    voices[3][param::eqMidGain] = 0.7f;
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ (channels[i].update (voices[i]), i == 3) << "channel " << i;

    // The settings of voice 5 are the ones already designed, so only prepare() can cause the
    // redesign. Coefficients kept from 48 kHz would put the bands at the wrong frequencies at 96
    // kHz.
    channels[5].prepare (96000);
    EXPECT_TRUE (channels[5].update (voices[5])) << "a new sample rate redesigns without a setting change";
}

// Runs a burst of noise so the states are far from zero.
void excite (ChannelEq& eq)
{
    // The input is a repeating seven-sample ramp from -0.9 to 0.9, so the states it leaves are the
    // same on every run.
    for (int i = 0; i < 200; ++i)
        eq.process ((i % 7) * 0.3f - 0.9f);
}

TEST (ChannelEq, SwitchingOnRestartsFromSilenceButMovingAGainDoesNot)
{
    Params p = flatEqOn();
    // The low cut must be on, here at 20 * 20^0.5 = 89 Hz, because the frozen state is read from
    // its first section later.
    p[param::eqCut] = 0.5f;
    p[param::eqMidGain] = 0.9f;
    ChannelEq eq;
    eq.prepare (48000);
    eq.update (p);
    excite (eq);
    // Guards the checks that follow: if the state were already zero, neither the kept state nor
    // the later reset would prove anything.
    ASSERT_NE (eq.mid.z1, 0.0f);

    p[param::eqMidGain] = 0.2f;
    eq.update (p);
    EXPECT_NE (eq.mid.z1, 0.0f) << "a gain move while on keeps the filter running";

    p[param::eqOn] = 0.0f;
    eq.update (p);
    // Read after the update that switches off, so the comparison below covers process() alone.
    const float frozen = eq.lowCut1.z1;
    EXPECT_EQ (eq.process (0.25f), 0.25f) << "off passes the signal through";
    EXPECT_EQ (eq.lowCut1.z1, frozen) << "off freezes the states";

    p[param::eqOn] = 1.0f;
    // The reset belongs to the update that sees off turn to on. The states are checked before
    // another sample is processed, since a sample could fill them again.
    eq.update (p);
    for (const Biquad* s : { &eq.lowCut1, &eq.lowCut2, &eq.lowShelf, &eq.mid, &eq.highShelf })
    {
        EXPECT_EQ (s->z1, 0.0f);
        EXPECT_EQ (s->z2, 0.0f);
    }
}

// Both poles of z^2 + a1 z + a2 inside the unit circle.
bool stable (const Biquad& s)
{
    // The complex square root covers conjugate poles, where the discriminant is negative. With a1
    // = 0 and a2 = 0.81 it is 1.8i, and both radii come out at 0.9.
    const std::complex<double> disc = std::sqrt (std::complex<double> (double (s.a1) * s.a1 - 4.0 * s.a2));
    const double r1 = std::abs ((-double (s.a1) + disc) * 0.5);
    const double r2 = std::abs ((-double (s.a1) - disc) * 0.5);
    // The comparison is strict, so a pole on the circle counts as unstable. A NaN coefficient
    // fails too, because comparisons with NaN are false.
    return r1 < 1.0 && r2 < 1.0;
}

TEST (ChannelEq, EverySettingIsStableAtEverySampleRate)
{
    // 0 and 0.01 lie on either side of the low cut's switching point, 0.5 is 0 dB for the gains,
    // and 0 and 1 are the ends of the knobs.
    const float grid[] = { 0.0f, 0.01f, 0.25f, 0.5f, 0.75f, 1.0f };
    int unstable = 0, checked = 0;
    // At 8 kHz the top high-shelf setting of 16 kHz is far above half the sample rate, so these
    // cases depend on the cap at 0.45 fs, here 3600 Hz.
    for (double fs : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (float freq : grid)
            for (float gain : grid)
                for (float q : grid)
                {
                    Params p = flatEqOn();
                    p[param::eqCut] = freq;
                    // All bands move together, which holds the grid to 6 * 6 * 6 * 6 = 1296
                    // settings and 6480 sections.
                    p[param::eqLowFreq] = p[param::eqMidFreq] = p[param::eqHighFreq] = freq;
                    p[param::eqLowGain] = p[param::eqMidGain] = p[param::eqHighGain] = gain;
                    p[param::eqMidQ] = q;
                    ChannelEq eq;
                    eq.prepare (fs);
                    eq.update (p);
                    for (const Biquad* s : { &eq.lowCut1, &eq.lowCut2, &eq.lowShelf, &eq.mid, &eq.highShelf })
                    {
                        ++checked;
                        // ADD_FAILURE does not end the test, so every unstable setting is listed.
                        // The comma keeps the count inside the unbraced if.
                        if (! stable (*s))
                            ADD_FAILURE() << "unstable at fs " << fs << " freq " << freq << " gain " << gain << " q " << q, ++unstable;
                    }
                }
    EXPECT_EQ (unstable, 0) << "of " << checked << " sections";
}

// Four channels run side by side give each channel's own output and states to the bit,
// with and without the low cut in the same group, and across runs as the mixer calls it.
TEST (ChannelEq, FourChannelsSideBySideSoundExactlyAsEachAlone)
{
    ChannelEq together[4], alone[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        Params p = flatEqOn();
        // Lanes 0 and 2 get a low cut at about 49 Hz and lanes 1 and 3 have none, so one group
        // mixes both cases.
        p[param::eqCut] = lane % 2 == 0 ? 0.3f : 0.0f;
        // The lanes get -9, -3, +3 and +9 dB here and +9, +6, +3 and 0 dB in the middle band, so
        // coefficients swapped between lanes would show.
        p[param::eqLowGain] = 0.2f + 0.2f * (float) lane;
        p[param::eqMidGain] = 0.8f - 0.1f * (float) lane;
        p[param::eqHighGain] = 0.7f;
        // Both copies are prepared and updated alike, so any later difference comes from the way
        // they are processed.
        for (auto* eq : { &together[lane], &alone[lane] })
        {
            eq->prepare (48000.0);
            eq->update (p);
        }
    }

    constexpr int run = 32;
    std::vector<float> samples[4];
    // Each lane has its own sine frequency plus a 0.5 click every 13 samples. The clicks start at
    // samples 0, 6, 12 and 5 for lanes 0 to 3, so they never coincide between lanes.
    for (int lane = 0; lane < 4; ++lane)
        for (int i = 0; i < 10 * run; ++i)
            samples[lane].push_back ((float) std::sin (0.01 * (i + 1) * (lane + 1)) + ((i * 7919 + lane) % 13 == 0 ? 0.5f : 0.0f));

    ChannelEq* const eqs[4] = { &together[0], &together[1], &together[2], &together[3] };
    for (int start = 0; start < 10 * run; start += run)
    {
        float expected[4][run], got[4][run];
        for (int lane = 0; lane < 4; ++lane)
            for (int i = 0; i < run; ++i)
            {
                // got holds the input at first, because the four-channel call works in place. The
                // reference has to read it before that call overwrites it.
                got[lane][i] = samples[lane][(size_t) (start + i)];
                expected[lane][i] = alone[lane].process (got[lane][i]);
            }
        float* const runs[4] = { got[0], got[1], got[2], got[3] };
        processFourChannels (eqs, runs, run);
        // Comparing bytes is stricter than comparing floats: it tells 0 from -0, which == treats
        // as equal.
        for (int lane = 0; lane < 4; ++lane)
            for (int i = 0; i < run; ++i)
                ASSERT_EQ (std::memcmp (&got[lane][i], &expected[lane][i], sizeof (float)), 0)
                    << "channel " << lane << ", sample " << start + i << ": " << got[lane][i] << " for " << expected[lane][i];
    }
    // The states left after the last run must match too, since the next run would continue from
    // them.
    for (int lane = 0; lane < 4; ++lane)
        for (auto section : { &ChannelEq::lowCut1, &ChannelEq::lowCut2, &ChannelEq::lowShelf, &ChannelEq::mid, &ChannelEq::highShelf })
        {
            EXPECT_EQ ((together[lane].*section).z1, (alone[lane].*section).z1) << "channel " << lane;
            EXPECT_EQ ((together[lane].*section).z2, (alone[lane].*section).z2) << "channel " << lane;
        }
}

} // namespace
} // namespace tambrel
