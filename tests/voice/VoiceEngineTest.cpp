/*
 * Plays whole hits through VoiceEngine and measures the sound that comes out: pitch, decay time,
 * level, and whether two renders are identical. An engine is prepared for a sample rate, triggered
 * with settings and a hit, and then rendered in short runs until it clears active. The tests of
 * choke groups and mute gains trigger through triggerWithChoke instead, and the last one also
 * sends the voices through the mixer, so that they can drive each other.
 */
#include "voice/VoiceTestSupport.h"

#include "engine/mix/VoiceMixer.h"
#include "engine/mix/ChannelEq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace tambrel;
using namespace tambrel::voicetest;

namespace
{
    std::string describe (int body, int exciter)
    {
        return std::string (bodyNames[body]) + " / " + exciterNames[exciter];
    }

    // Covers from up to but not including to, cut to the length of the buffer; an empty range
    // gives 0. A NaN never raises the peak, because std::max keeps its first argument when the
    // comparison fails, so the tests have to look for non-finite samples separately.
    float peakOf (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
    {
        float p = 0.0f;
        for (size_t i = from; i < std::min (to, x.size()); ++i)
            p = std::max (p, std::abs (x[i]));
        return p;
    }
}

// ---- pitch and decay ---------------------------------------------------------------------

TEST (VoiceEngine, BodiesSoundTheirFundamentalAtTheSetPitch)
{
    struct Case { int body; float pitch; };
    const Case cases[] = {
        { bodyMembrane, 0.2f }, { bodyMembrane, 0.45f }, { bodyMembrane, 0.7f },
        { bodyBar, 0.2f },      { bodyBar, 0.45f },      { bodyBar, 0.7f },
        { bodyPlate, 0.2f },    { bodyPlate, 0.45f },    { bodyPlate, 0.7f },
        { bodyString, 0.2f },   { bodyString, 0.45f },   { bodyString, 0.7f },
    };
    for (const auto& c : cases)
    {
        const auto v = makeVoice (c.body, exciterStick, { { param::pitch, c.pitch }, { param::decay, 0.6f } });
        const auto out = renderHit (v, 0.6);
        const double expected = pitchHzFor (c.pitch);
        // The window starts 50 ms in, after the strike itself, and lasts half a second. The 0.6 s
        // rendered above must cover both.
        const double measured = peakFrequency (out, 2400, 24000, expected);
        // 3 cents are about 0.17 percent, or 0.17 Hz at 100 Hz.
        EXPECT_NEAR (centsBetween (measured, expected), 0.0, 3.0)
            << bodyNames[c.body] << " at pitch " << c.pitch << " sounds " << measured << " Hz, not " << expected;
    }
}

TEST (VoiceEngine, PitchHoldsAtEverySampleRateAndAfterTheRateDrops)
{
    // One engine is prepared at each rate in turn, from high to low: the waveguide's lines
    // shrink, and a write position left over from the higher rate must not outlive them.
    VoiceEngine engine;
    for (double rate : { 192000.0, 96000.0, 44100.0, 22050.0 })
        for (int body : { (int) bodyMembrane, (int) bodyString, (int) bodyTube })
        {
            engine.prepare (rate);
            const auto v = makeVoice (body, exciterStick, { { param::pitch, 0.35f }, { param::decay, 0.6f }, { param::tone, 0.8f } });
            engine.trigger (v, makeHit (1.0f));
            std::vector<float> out ((size_t) (0.5 * rate), 0.0f);
            // The last run is shorter when the length is no multiple of 32: at 22050 Hz the 11025
            // samples end with a run of 17.
            for (size_t pos = 0; pos < out.size(); pos += 32)
                engine.render (out.data() + pos, (int) std::min<size_t> (32, out.size() - pos), nullptr);

            // Resample the measurement to the helpers' 48 kHz by measuring against a scaled pitch.
            const double f = pitchHzFor (0.35f) * fs / rate;
            // The helper takes the samples as 48 kHz, so a 100 Hz tone rendered at 192 kHz reads
            // as 25 Hz. Both the measured and the expected value carry that factor, and their
            // distance in cents stays true.
            const double measured = peakFrequency (out, (size_t) (0.05 * rate), (size_t) (0.4 * rate), f);
            EXPECT_NEAR (centsBetween (measured, f), 0.0, 5.0) << bodyNames[body] << " at " << rate << " Hz";
            EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float s) { return std::isfinite (s); }));
        }
}

TEST (VoiceEngine, TubeSoundsAnOddHarmonicSeriesOnItsPitch)
{
    for (float p : { 0.25f, 0.45f })
    {
        const auto v = makeVoice (bodyTube, exciterStick, { { param::pitch, p }, { param::decay, 0.6f }, { param::tone, 0.8f } });
        const auto out = renderHit (v, 0.6);
        const double f = pitchHzFor (p);
        EXPECT_NEAR (centsBetween (peakFrequency (out, 2400, 24000, f), f), 0.0, 5.0) << "tube at pitch " << p;

        const double fundamental = magnitudeAt (out, 2400, 24000, f);
        const double third = magnitudeAt (out, 2400, 24000, 3.0 * f);
        const double octave = magnitudeAt (out, 2400, 24000, 2.0 * f);
        const double twoOctaves = magnitudeAt (out, 2400, 24000, 4.0 * f);
        // A factor of 30 is about 29.5 dB.
        EXPECT_GT (fundamental, 30.0 * octave) << "a closed tube has no second harmonic";
        EXPECT_GT (third, 30.0 * twoOctaves) << "the third harmonic outweighs the fourth";
        // Without this, the comparison with the fourth harmonic could pass on two levels that are
        // both next to nothing.
        EXPECT_GT (third, 0.01 * fundamental);
    }
}

TEST (VoiceEngine, PitchModeFallsSixtyDecibelsInTheSetDecayTime)
{
    struct Case { int body; float decay; float tone; };
    const Case cases[] = {
        { bodyMembrane, 0.3f, 0.5f }, { bodyMembrane, 0.55f, 0.5f },
        { bodyBar, 0.45f, 0.5f },     { bodyPlate, 0.45f, 0.2f },
        { bodyString, 0.45f, 1.0f },  // the string's loss filter is open at tone 1
    };
    for (const auto& c : cases)
    {
        const float p = 0.4f;
        const auto v = makeVoice (c.body, exciterStick, { { param::pitch, p }, { param::decay, c.decay }, { param::tone, c.tone } });
        const double T = decaySecondsFor (c.decay);
        // The rendering has to outlast the measurement, whose later point lies at 0.05 + 0.6 T
        // with a window of at most 0.25 T. That ends by 0.05 + 0.85 T, inside the 0.15 + 0.9 T
        // rendered here.
        const auto out = renderHit (v, 0.05 + 0.9 * T + 0.1);
        // A span of 0.6 T covers a fall of about 36 dB, from which the time for the full 60 dB
        // follows.
        const double measured = t60At (out, pitchHzFor (p), 0.05, 0.05 + 0.6 * T, std::min (0.25 * T, 0.1));
        EXPECT_NEAR (measured / T, 1.0, 0.1) << bodyNames[c.body] << " at decay " << c.decay << ": " << measured << " s, not " << T;
    }
}

TEST (VoiceEngine, TensionStartsAHardHitAnOctaveAwayAndGlidesBackAsTheEnergyDecays)
{
    // Energy 1 after a full hit on a silent voice, falling with a time constant of 0.3 T.
    const float d = 0.6f;
    const double tau = 0.3 * decaySecondsFor (d);
    const double f = pitchHzFor (0.4f);
    for (float tension : { 1.0f, 0.0f })
    {
        const auto v = makeVoice (bodyMembrane, exciterStick, { { param::pitch, 0.4f }, { param::decay, d }, { param::tension, tension } });
        const auto out = renderHit (v, 0.6);
        // Full tension starts the note an octave above its resting pitch, and tension 0 an octave
        // below.
        const double sign = tension > 0.5f ? 1.0 : -1.0;
        struct Window { double start, length; };
        // Early on the pitch moves fast, so the first window is short. By the second the glide has
        // slowed, and a longer window places the peak more finely.
        for (const Window w : { Window { 0.0, 0.025 }, Window { 0.45, 0.1 } })
        {
            const double centre = w.start + 0.5 * w.length;
            const double expectedCents = sign * 1200.0 * std::exp (-centre / tau);
            // The search starts from the predicted frequency, because the resting pitch can be
            // almost an octave away from it.
            const double guess = f * std::pow (2.0, expectedCents / 1200.0);
            const double measured = peakFrequency (out, (size_t) (w.start * fs), (size_t) (w.length * fs), guess, 300.0);
            // The pitch still glides inside each window while the prediction is for its centre,
            // hence a far wider tolerance than in the pitch tests.
            EXPECT_NEAR (centsBetween (measured, f), expectedCents, 60.0) << "tension " << tension << " at " << centre << " s";
        }
    }
}

// ---- every body with every exciter ------------------------------------------------------

TEST (VoiceEngine, EveryBodyWithEveryExciterSoundsAndFallsSilent)
{
    for (int body = 0; body < bodyCount; ++body)
        for (int exciter = 0; exciter < exciterCount; ++exciter)
        {
            VoiceSettings v;
            v.body = body;
            v.exciter = exciter;
            VoiceEngine engine;
            engine.prepare (fs);
            engine.trigger (v, makeHit (0.8f));

            // 960000 samples are exactly 1875 runs of 512, so the last run ends at the end of the
            // buffer. Whatever isn't rendered because the voice stopped stays at zero.
            std::vector<float> out ((size_t) (20.0 * fs), 0.0f);
            size_t rendered = 0;
            while (rendered < out.size() && engine.active)
            {
                renderInto (engine, out, rendered, 512);
                rendered += 512;
            }
            bool finite = std::all_of (out.begin(), out.end(), [] (float s) { return std::isfinite (s); });
            EXPECT_TRUE (finite) << describe (body, exciter);
            EXPECT_GT (peakOf (out), 0.001f) << describe (body, exciter) << " is silent";
            EXPECT_FALSE (engine.active) << describe (body, exciter) << " still sounds after 20 s";
        }
}

TEST (VoiceEngine, ExtremeSettingsAndVelocitiesNeverGiveNaNInfinityOrDenormals)
{
    struct Extreme { const char* name; float value; float velocity; };
    const Extreme extremes[] = { { "all 0", 0.0f, 1.0f }, { "all 1", 1.0f, 1.0f }, { "all 1, velocity 0", 1.0f, 0.0f },
                                 { "all 0, velocity 0", 0.0f, 0.0f }, { "all 0.5", 0.5f, 0.3f } };
    for (const auto& e : extremes)
        for (int body = 0; body < bodyCount; ++body)
            for (int exciter = 0; exciter < exciterCount; ++exciter)
            {
                VoiceSettings v;
                v.body = body;
                v.exciter = exciter;
                // Sets every parameter at once, so body, exciter and all the extras are at their
                // extremes together.
                v.params.fill (e.value);
                VoiceEngine engine;
                engine.prepare (fs);
                std::vector<float> out ((size_t) (1.5 * fs), 0.0f);
                for (int k = 0; k < 3; ++k) // repeated hits pile up energy and glide
                {
                    // The engine isn't prepared again between the hits, so each one lands on what
                    // the last has left behind. The third is a dead stroke.
                    engine.trigger (v, makeHit (e.velocity, k == 1 ? 1.0f : -1.0f, k == 2));
                    renderInto (engine, out, (size_t) k * out.size() / 3, out.size() / 3);
                }
                // Zero doesn't count as subnormal, so silence passes. Subnormal numbers are
                // refused because many processors handle them far more slowly.
                const bool clean = std::all_of (out.begin(), out.end(), [] (float s) {
                    return std::isfinite (s) && std::fpclassify (s) != FP_SUBNORMAL && std::abs (s) < 3.0f;
                });
                EXPECT_TRUE (clean) << describe (body, exciter) << ", " << e.name;
            }
}

TEST (VoiceEngine, AVoiceStopsShortlyAfterItsSoundEnds)
{
    // A short block: its exciter and sound end within a few hundred milliseconds, and the
    // voice goes inactive 80 ms after its output stays below the threshold.
    const auto v = makeVoice (bodyBlock, exciterStick, { { param::decay, 0.0f } });
    VoiceEngine engine;
    engine.prepare (fs);
    engine.trigger (v, makeHit (1.0f));
    std::vector<float> out ((size_t) fs, 0.0f);
    size_t stoppedAt = 0;
    for (size_t pos = 0; pos < out.size() && engine.active; pos += 32)
    {
        renderInto (engine, out, pos, 32);
        // Known only to the end of a run: 32 samples are 0.67 ms, which fits within the 2 ms
        // allowed below.
        stoppedAt = pos + 32;
    }
    EXPECT_FALSE (engine.active);
    // The last sample at or above the threshold starts the 80 ms wait. The untouched rest of the
    // buffer is zero and can't move it.
    size_t lastLoud = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::abs (out[i]) >= 0.00003f)
            lastLoud = i;
    EXPECT_NEAR ((double) (stoppedAt - lastLoud) / fs, 0.08, 0.002);
}

TEST (VoiceEngine, CouplingInputKeepsAQuietVoiceAlive)
{
    const auto v = makeVoice (bodyBlock, exciterStick, { { param::decay, 0.0f }, { param::couple, 0.5f } });
    VoiceEngine engine;
    engine.prepare (fs);
    engine.trigger (v, makeHit (1.0f));
    // The input is constant at twice the 0.00001 that keeps a voice awake, yet below the 0.00003
    // used for the output in the test above.
    std::vector<float> out (32), input (32, 0.00002f);
    // Two seconds, well beyond the point where the same block without coupling would have stopped.
    for (int run = 0; run < 2 * 48000 / 32; ++run)
        engine.render (out.data(), 32, input.data());
    EXPECT_TRUE (engine.active) << "a coupling input above 0.00001 must keep the voice sounding";
}

TEST (VoiceEngine, WiresAndRivetsSoundOnlyWhileTheBodyMovesEnough)
{
    // A membrane draws nothing else from the voice's noise, so a noise that never sounds
    // leaves the output exactly as it is without it.
    struct Case { const char* what; int param; float amount; float velocity; bool heard; };
    const Case cases[] = {
        { "slack wires, soft hit", param::wires, 0.2f, 0.05f, false }, // threshold 0.26
        { "slack wires, hard hit", param::wires, 0.2f, 1.0f, true },
        { "tight wires, soft hit", param::wires, 1.0f, 0.05f, true },  // threshold 0.02
        { "rivets, whisper", param::rivets, 1.0f, 0.0005f, false },    // never above 0.006
        { "rivets, hard hit", param::rivets, 1.0f, 1.0f, true },
    };
    for (const auto& c : cases)
    {
        const auto plain = makeVoice (bodyMembrane, exciterStick, { { param::pitch, 0.3f }, { param::decay, 0.5f } });
        // A copy with one parameter changed, so any difference between the two renders comes from
        // that parameter.
        auto noisy = plain;
        noisy.params[(size_t) c.param] = c.amount;
        const auto a = renderHit (plain, 0.4, c.velocity);
        const auto b = renderHit (noisy, 0.4, c.velocity);
        // Comparing the whole buffers exactly means that one changed sample counts as heard. This
        // works because equal hits into fresh engines give equal output.
        EXPECT_EQ (a != b, c.heard) << c.what << " (peak " << peakOf (a) << ")";
    }
}

// ---- determinism -------------------------------------------------------------------------

// Also on the kernels for one voice alone, which the loudness calibration renders with.
TEST (VoiceEngine, TheSameHitsIntoTwoFreshEnginesGiveBitIdenticalOutput)
{
    for (int body : { (int) bodyCymbal, (int) bodyString, (int) bodySpringRing, (int) bodyMembrane, (int) bodyBell })
    {
        auto v = makeVoice (body, exciterClap, { { param::vary, 0.8f }, { param::wires, 0.6f }, { param::rivets, 0.5f },
                                                 { param::clamp, 0.3f }, { param::tension, 0.8f }, { param::feedback, 0.4f } });
        auto run = [&] (ModeLoad load) {
            VoiceEngine engine;
            // Set before prepare and trigger, so the whole render runs under the one load.
            engine.modeLoad = load;
            engine.prepare (fs);
            std::vector<float> out ((size_t) fs, 0.0f);
            engine.trigger (v, makeHit (0.9f));
            renderInto (engine, out, 0, 12000);
            // The second hit lands on a voice that is still ringing, so the state carried from one
            // hit to the next must repeat as well.
            engine.trigger (v, makeHit (0.6f, 0.8f, true));
            renderInto (engine, out, 12000, out.size() - 12000);
            return out;
        };
        const auto a = run (ModeLoad::wholeKit);
        // The reference was made with wholeKit. Rendering that again shows that a run repeats
        // itself, and oneVoice shows that both loads give the same bits.
        for (const auto load : { ModeLoad::wholeKit, ModeLoad::oneVoice })
        {
            const auto b = run (load);
            EXPECT_EQ (0, std::memcmp (a.data(), b.data(), a.size() * sizeof (float))) << bodyNames[body];
        }
    }
}

TEST (VoiceEngine, HowTheOutputIsCutIntoRunsMovesNoSample)
{
    for (int body : { (int) bodyCymbal, (int) bodyTube, (int) bodySpringRing, (int) bodyPlate })
    {
        const auto v = makeVoice (body, exciterScrape, { { param::wires, 0.5f }, { param::clamp, 0.4f }, { param::tension, 0.2f },
                                                         { param::feedback, 0.5f }, { param::rivets, 0.7f } });
        auto run = [&] (int runLength) {
            VoiceEngine engine;
            engine.prepare (fs);
            engine.trigger (v, makeHit (1.0f));
            std::vector<float> out (24000, 0.0f);
            for (size_t pos = 0; pos < out.size(); pos += (size_t) runLength)
                engine.render (out.data() + pos, (int) std::min<size_t> ((size_t) runLength, out.size() - pos), nullptr);
            return out;
        };
        // Runs of 32 fit the 24000 samples exactly. Runs of 7 don't: their edges drift against
        // those of 32, and the last run has only 4 samples. Anything timed by the start of a call
        // instead of by the sample count would show up here.
        const auto whole = run (32);
        EXPECT_EQ (whole, run (1)) << bodyNames[body];
        EXPECT_EQ (whole, run (7)) << bodyNames[body];
    }
}

TEST (VoiceEngine, VaryChangesEachHitSlightlyAndVaryZeroRepeatsTheBody)
{
    auto v = makeVoice (bodyMembrane, exciterPluck, { { param::pitch, 0.4f } });
    VoiceEngine engine;
    engine.prepare (fs);
    engine.trigger (v, makeHit (1.0f));
    // trigger leaves the settings it used for this hit in engine.settings. The variation goes
    // there and not into v, which keeps its pitch of 0.4.
    const float firstPitch = engine.settings.params[param::pitch];
    engine.trigger (v, makeHit (1.0f));
    EXPECT_EQ (firstPitch, engine.settings.params[param::pitch]) << "vary 0 leaves the settings as set";

    v.params[param::vary] = 1.0f;
    engine.trigger (v, makeHit (1.0f));
    const float a = engine.settings.params[param::pitch];
    engine.trigger (v, makeHit (1.0f));
    const float b = engine.settings.params[param::pitch];
    EXPECT_NE (a, b);
    // The small extra term allows for float rounding at the edge of the range.
    EXPECT_LE (std::abs (a - 0.4f), 0.0019f + 1e-6f);
}

TEST (VoiceEngine, MovesOverrideParametersForTheHitAndOutOfRangeMovesAreIgnored)
{
    const auto v = makeVoice (bodyMembrane, exciterStick, { { param::pitch, 0.4f } });
    VoiceHit hit = makeHit (1.0f);
    hit.moveCount = 3;
    hit.moves[0] = { param::pitch, 0.7f };
    // Neither 40 nor -1 is the index of a parameter, so applying these moves would write outside
    // the array. The valid move before them must still take effect.
    hit.moves[1] = { 40, 1.0f };
    hit.moves[2] = { -1, 1.0f };
    VoiceEngine engine;
    engine.prepare (fs);
    engine.trigger (v, hit);
    EXPECT_FLOAT_EQ (engine.settings.params[param::pitch], 0.7f);

    std::vector<float> out ((size_t) (0.5 * fs), 0.0f);
    // Rendered as well, to show that the override reaches the sound and not just the stored
    // settings.
    renderInto (engine, out, 0, out.size());
    EXPECT_NEAR (centsBetween (peakFrequency (out, 2400, 19200, pitchHzFor (0.7f)), pitchHzFor (0.7f)), 0.0, 3.0);
}

// ---- damping: clamp, dead stroke, choke --------------------------------------------------

TEST (VoiceEngine, DeadStrokeAndChokeDampTheBody)
{
    const auto v = makeVoice (bodyMembrane, exciterStick, { { param::pitch, 0.4f }, { param::decay, 0.6f } });
    // The dead stroke is part of the hit itself, while the choke comes 0.1 s later, between two
    // renders. Both are judged by their peak from 0.2 s on, so they compare with the open hit over
    // the same stretch.
    auto levelAfter = [&] (bool dead, bool choke) {
        VoiceEngine engine;
        engine.prepare (fs);
        engine.trigger (v, makeHit (1.0f, -1.0f, dead));
        std::vector<float> out ((size_t) (0.3 * fs), 0.0f);
        renderInto (engine, out, 0, 4800);
        if (choke)
            engine.choke();
        renderInto (engine, out, 4800, out.size() - 4800);
        return peakOf (out, (size_t) (0.2 * fs));
    };
    const float open = levelAfter (false, false);
    // 0.1 is a drop of 20 dB and the 0.001 below one of 60 dB, so a choke must damp much harder
    // than a dead stroke.
    EXPECT_LT (levelAfter (true, false), 0.1f * open) << "a dead stroke is muffled";
    EXPECT_LT (levelAfter (false, true), 0.001f * open) << "a choked voice dies quickly";
}

TEST (VoiceEngine, ChokeGroupsFadeOnlyTheOtherVoicesOfTheSameGroup)
{
    Song song;
    for (int d = 0; d < 4; ++d)
    {
        song.kit.voices[(size_t) d] = makeVoice (bodyMembrane, exciterStick, { { param::decay, 0.7f }, { param::pitch, 0.3f + 0.05f * (float) d } });
    }
    // Voices 0 and 1 share a group and voice 2 has another. A choke of 0 means no group at all, so
    // voice 3 neither chokes others nor is choked.
    song.kit.voices[0].choke = 1;
    song.kit.voices[1].choke = 1;
    song.kit.voices[2].choke = 2;
    song.kit.voices[3].choke = 0;

    auto run = [&] (bool chokeHit) {
        std::vector<VoiceEngine> voices (numVoices);
        float muteGains[numVoices];
        std::fill (std::begin (muteGains), std::end (muteGains), 1.0f);
        for (auto& v : voices)
            v.prepare (fs);
        // Starts at 1 because voice 0 is kept for the choking hit 0.1 s later.
        for (int d = 1; d < 4; ++d)
        {
            BlockEvent e;
            e.lane = d;
            e.hit = makeHit (1.0f);
            triggerWithChoke (voices.data(), muteGains, e, song);
        }
        std::vector<std::vector<float>> outs (4, std::vector<float> ((size_t) (0.5 * fs), 0.0f));
        // Voice 0 is rendered too, although nothing has triggered it yet, so that all four buffers
        // keep the same timing.
        for (int d = 0; d < 4; ++d)
            renderInto (voices[(size_t) d], outs[(size_t) d], 0, 4800);
        if (chokeHit)
        {
            BlockEvent e;
            e.lane = 0;
            e.hit = makeHit (1.0f);
            triggerWithChoke (voices.data(), muteGains, e, song);
        }
        for (int d = 0; d < 4; ++d)
            renderInto (voices[(size_t) d], outs[(size_t) d], 4800, outs[0].size() - 4800);
        return outs;
    };
    // The run without the choking hit is the baseline. Voices outside the group must match it
    // sample for sample, so even a tiny change in their level would be noticed.
    const auto plain = run (false);
    const auto choked = run (true);
    // 0.3 s is 0.2 s after the choke, which gives its fade time to finish.
    const size_t late = (size_t) (0.3 * fs);
    EXPECT_LT (peakOf (choked[1], late), 0.001f * peakOf (plain[1], late)) << "same group: choked";
    EXPECT_EQ (plain[2], choked[2]) << "other group: untouched";
    EXPECT_EQ (plain[3], choked[3]) << "no group: untouched";
    EXPECT_GT (peakOf (choked[0], late), 0.01f) << "the hitting voice itself is not choked";

    BlockEvent outside;
    // Lanes are counted from 0, so 16 is the first one past the end.
    outside.lane = 16;
    std::vector<VoiceEngine> voices (numVoices);
    triggerWithChoke (voices.data(), nullptr, outside, song);
    for (const auto& v : voices)
        EXPECT_FALSE (v.active) << "a hit for a lane outside 0..15 starts no voice";
}

TEST (VoiceEngine, AVoiceStartingFromSilenceTakesItsMuteGainAtOnce)
{
    Song song;
    // Bit n stands for lane n: lane 2 is muted and lane 5 is soloed.
    song.mutes = 1u << 2;
    song.solos = 1u << 5;
    std::vector<VoiceEngine> voices (numVoices);
    for (auto& v : voices)
        v.prepare (fs);
    float muteGains[numVoices];
    // Starting from 0.5 makes a jump visible in both directions, to 0 and to 1.
    std::fill (std::begin (muteGains), std::end (muteGains), 0.5f);

    struct Case { int lane; float expected; };
    // Lane 7 is neither muted nor soloed, yet must start at 0, because a solo on lane 5 silences
    // the lanes that have none.
    for (const Case c : { Case { 2, 0.0f }, Case { 5, 1.0f }, Case { 7, 0.0f } })
    {
        BlockEvent e;
        e.lane = c.lane;
        e.hit = makeHit (1.0f);
        triggerWithChoke (voices.data(), muteGains, e, song);
        EXPECT_EQ (muteGains[c.lane], c.expected) << "lane " << c.lane;
    }

    // Lane 5 is still active from its hit above, so the next hit must leave its gain alone.
    // Jumping from 0.25 to 1 in the middle of a sound would be heard as a click.
    muteGains[5] = 0.25f; // a sounding voice keeps its glide
    BlockEvent again;
    again.lane = 5;
    again.hit = makeHit (1.0f);
    triggerWithChoke (voices.data(), muteGains, again, song);
    EXPECT_EQ (muteGains[5], 0.25f);
}

// ---- the bell's hum ------------------------------------------------------------------------

TEST (VoiceEngine, BellHumRingsBoundedAndContinuouslyAcrossTheToneRange)
{
    // The hum sits an octave below the pitch. Its decay time must neither explode near
    // tone 1/3 nor drop to nothing below it; away from there it keeps its designed length.
    const float d = 0.2f;
    const double T = decaySecondsFor (d);
    const double hum = 0.5 * pitchHzFor (0.5f);
    auto humT60 = [&] (float tone, double expected) {
        const auto v = makeVoice (bodyBell, exciterStick, { { param::pitch, 0.5f }, { param::decay, d }, { param::tone, tone } });
        // The rendering grows with the expected time, because the measurement runs over half of
        // it, a fall of about 30 dB.
        const auto out = renderHit (v, 0.1 + expected);
        return t60At (out, hum, 0.05, 0.05 + 0.5 * expected, 0.1 * expected);
    };
    struct Case { float tone; double expected; };
    // This is about 0.317, so the last case has a factor of 0.84 and expects about 3.4 T. With an
    // exponent of 1 - tone, tone 1/3 gives 0.02 * 100 = 2, and 1 - 0.5 * 2 is zero: the decay time
    // would have no limit there. The first three cases expect the factor to be held at 0.5
    // instead, which gives about 5.7 T.
    const double J06 = 0.02 * std::pow (1000.0, 0.4);
    const Case cases[] = {
        { 0.0f, T / (0.5 * 0.35) },            // formerly 4 ms
        { 0.3f, T / (0.5 * 0.35) },            // formerly 4 ms
        { 1.0f / 3.0f, T / (0.5 * 0.35) },     // formerly minutes
        { 0.6f, T / ((1.0 - 0.5 * J06) * 0.35) }, // as designed
    };
    for (const auto& c : cases)
        EXPECT_NEAR (humT60 (c.tone, c.expected) / c.expected, 1.0, 0.1) << "tone " << c.tone;
}

// ---- sympathetic coupling through the mixer ----------------------------------------------

TEST (VoiceEngine, TwoStronglyCoupledVoicesAtOnePitchDieAwayAfterTheirHits)
{
    Song song;
    // Equal pitch and full coupling are the hardest case: each voice drives the other right at its
    // resonance, so too much gain around that loop would keep both going for ever.
    for (int d = 0; d < 2; ++d)
        song.kit.voices[(size_t) d] = makeVoice (bodyMembrane, exciterStick,
                                                 { { param::pitch, 0.35f }, { param::decay, 0.75f }, { param::couple, 1.0f } });
    std::vector<VoiceEngine> voices (numVoices);
    for (auto& v : voices)
        v.prepare (fs);
    std::vector<ChannelEq> eqs (numVoices);
    VoiceMixer mixer;
    mixer.prepare (fs);

    std::vector<float> l (32), r (32), sends (32);
    // All six sends share one scratch buffer. The test never reads it, so it doesn't matter that
    // they overlap.
    SendBuses buses { sends.data(), sends.data(), sends.data(), sends.data(), sends.data(), sends.data() };
    for (int d = 0; d < 2; ++d)
    {
        BlockEvent e;
        e.lane = d;
        e.hit = makeHit (1.0f);
        // The hits use the mixer's own mute gains, so a voice starting from silence sets the gain
        // that the mixer then works with.
        triggerWithChoke (voices.data(), mixer.muteGains.data(), e, song);
    }

    double stoppedAt = -1.0;
    float loudestLate = 0.0f;
    // 120 s at 48 kHz are 180000 runs of 32 samples.
    for (int run = 0; run < (int) (120.0 * fs) / 32; ++run)
    {
        // Cleared before each run, so that peakOf reads the sound of this run alone.
        std::fill (l.begin(), l.end(), 0.0f);
        mixer.mixVoices (voices.data(), eqs.data(), song, l.data(), r.data(), buses, 0, 32);
        const double t = run * 32.0 / fs;
        // The late peak is only for the failure message; nothing is required of it.
        if (t > 30.0)
            loudestLate = std::max (loudestLate, peakOf (l));
        if (! voices[0].active && ! voices[1].active)
        {
            stoppedAt = t;
            break;
        }
    }
    // stoppedAt stays at -1 if the pair never stops. It would be 0 if both voices ended within the
    // first run, so a pair that hardly sounded fails as well.
    EXPECT_GT (stoppedAt, 0.0) << "the coupled pair still sounds two minutes after its hits (late peak " << loudestLate << ")";
}
