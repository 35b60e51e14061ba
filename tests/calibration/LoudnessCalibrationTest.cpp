/*
 * Checks, by rendering real hits, that calibration gives each voice three stored gains (body,
 * contact, output) which bring it to a common loudness under a peak ceiling. The tests go from the
 * parts to the whole: render length and the loudness measure first, then the calibrated voice
 * played through engine, EQ and mixer, then which settings may move the gains, and last a slower
 * written-out procedure as reference. Calibration writes its gains into the VoiceSettings it is
 * handed, so a test calibrates first and renders or compares afterwards.
 */
#include "engine/mix/ChannelEq.h"
#include "engine/calibration/LoudnessCalibration.h"
#include "engine/voice/VoiceEngine.h"
#include "engine/mix/VoiceMixer.h"
#include "model/factory/FactorySets.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace tambrel
{
namespace
{

constexpr double fs = 48000.0;

TEST (LoudnessCalibration, RenderLengthFollowsExciterLengthAndFeedback)
{
    // The expected lengths follow one rule. A long exciter lasts 0.1 + 0.005 x 400^length seconds,
    // and the render is never shorter than 0.3 s, or 1.5 s with feedback above 0.3. Noise at 0.5
    // gives 0.1 + 0.005 x 20 = 0.2 s, so the 0.3 s floor applies: 14400 samples. The clap row also
    // pins the type of the comparison: 0.3f is slightly more than the double 0.3, so a test made
    // in double would count it as above.
    struct Case { int exciter; float length, feedback; int samples; const char* what; };
    const Case cases[] = {
        { exciterStick, 1.0f, 0.0f, 14400, "a stick is short whatever its length" },
        { exciterStick, 0.0f, 0.31f, 72000, "feedback above 0.3 renders 1.5 s" },
        { exciterClap, 1.0f, 0.3f, 14400, "feedback of exactly 0.3 is not above it" },
        { exciterNoise, 1.0f, 0.0f, 100800, "noise at length 1 renders 2.1 s" },
        { exciterNoise, 0.5f, 0.0f, 14400, "noise at length 0.5 (0.2 s) renders 0.3 s" },
        { exciterNoise, 0.5f, 0.4f, 72000, "... or 1.5 s with feedback" },
        { exciterBow, 0.8f, 0.0f, 33764, "bow at length 0.8: floor(48000 (0.1 + 0.005 x 400^0.8))" },
        { exciterBrush, 0.8f, 0.5f, 72000, "long exciting with feedback below 1.5 s renders 1.5 s" },
        { exciterShaker, 0.95f, 0.5f, 75948, "long exciting beyond 1.5 s renders its own length" },
    };
    for (const auto& c : cases)
    {
        VoiceSettings v;
        v.exciter = c.exciter;
        v.params[param::length] = c.length;
        v.params[param::feedback] = c.feedback;
        EXPECT_EQ (calibrationRenderLength (v), c.samples) << c.what;
    }
}

TEST (LoudnessCalibration, WeightingPassesMidsLiftsHighsAndCutsRumble)
{
    struct Case { double hz; float gainDb; float toleranceDb; };
    const Case cases[] = { { 1000.0, 0.42f, 0.1f }, { 8000.0, 3.96f, 0.1f }, { 20.0, -20.0f, 1.0f } };
    for (const auto& c : cases)
    {
        // One second of signal, so even the 20 Hz row has twenty whole cycles.
        std::vector<float> sine ((size_t) fs);
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = 0.5f * (float) std::sin (2.0 * 3.14159265358979 * c.hz * (double) i / fs);
        float peak = 0.0f;
        const float loudness = measureLoudness (sine.data(), (int) sine.size(), fs, peak);
        // The peak is that of the plain signal, not the weighted one: at 20 Hz the weighted sine
        // would reach only about 0.05. The lower bound leaves room for sampling: 8 kHz has six
        // samples per cycle, which hit sin 60° at best, so the highest is 0.5 x 0.866 = 0.433.
        EXPECT_TRUE (peak > 0.43f && peak <= 0.5f) << c.hz << " Hz";
        // 0.5 / sqrt 2 = 0.354 is the RMS of the unweighted sine, so the ratio is the gain of the
        // weighting alone.
        EXPECT_NEAR (20.0f * std::log10 (loudness / (0.5f / std::sqrt (2.0f))), c.gainDb, c.toleranceDb) << c.hz << " Hz";
    }

    // A burst shorter than the 50 ms window still counts over the whole window.
    std::vector<float> burst (1200, 0.0f);
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = 0.5f * (float) std::sin (2.0 * 3.14159265358979 * 1000.0 * (double) i / fs);
    float peak = 0.0f;
    const float l = measureLoudness (burst.data(), (int) burst.size(), fs, peak);
    // 1200 samples are 25 ms, half the window. Half the energy is a factor of sqrt 0.5, and with
    // the 0.42 dB of weighting at 1 kHz the ratio is 0.707 x 1.050 = 0.742.
    EXPECT_NEAR (l / (0.5f / std::sqrt (2.0f)), std::sqrt (0.5f) * std::pow (10.0f, 0.42f / 20.0f), 0.01f);
}

std::string describe (const VoiceSettings& v)
{
    return std::string (bodyNames[v.body]) + " / " + exciterNames[v.exciter];
}

// What a listener gets from the voice in the kit: level 0 dB, centre, EQ off, no sends,
// one hit at velocity 0.75 through the channel strip, with the processor's seeds for the
// voice in that slot (even and odd slots start from different noise).
float loudnessInTheMix (const VoiceSettings& v, int slot, float& peak)
{
    auto voices = std::make_unique<std::array<VoiceEngine, numVoices>>();
    std::array<ChannelEq, numVoices> eqs;
    std::array<std::atomic<float>, numVoices> meters {};
    VoiceMixer mixer (meters.data());
    Song song;
    song.kit.voices[(size_t) slot] = v;
    // The mixer is handed the whole arrays, so every slot is prepared although only one is struck.
    for (int i = 0; i < numVoices; ++i)
    {
        (*voices)[(size_t) i].prepare (fs);
        (*voices)[(size_t) i].seedNoise (i);
        eqs[(size_t) i].prepare (fs);
        eqs[(size_t) i].update (song.kit.voices[(size_t) i].params);
    }
    mixer.prepare (fs);
    VoiceHit hit;
    hit.velocity = 0.75f;
    (*voices)[(size_t) slot].trigger (v, hit);

    const int n = calibrationRenderLength (v);
    std::vector<float> left ((size_t) n, 0.0f), right ((size_t) n, 0.0f), sendBus ((size_t) n, 0.0f);
    // All six sends share one scratch buffer that nothing reads; the measurement takes the left
    // channel alone.
    const SendBuses sends { sendBus.data(), sendBus.data(), sendBus.data(), sendBus.data(), sendBus.data(), sendBus.data() };
    mixer.mixVoices (voices->data(), eqs.data(), song, left.data(), right.data(), sends, 0, n);
    return measureLoudness (left.data(), n, fs, peak);
}

// Each case sets only a body or only an exciter on a default voice, which keeps the count at
// bodyCount + exciterCount - 1 instead of their product.
std::vector<VoiceSettings> balanceCases()
{
    std::vector<VoiceSettings> cases;
    for (int body = 0; body < bodyCount; ++body)
    {
        VoiceSettings v;
        v.body = body;
        cases.push_back (v);
    }
    for (int ex = 1; ex < exciterCount; ++ex)
    {
        VoiceSettings v;
        v.exciter = ex;
        cases.push_back (v);
    }
    return cases;
}

TEST (LoudnessCalibration, EveryBodyAndExciterPlaysAtTheTargetLoudness)
{
    auto cases = balanceCases();
    // The pointers lead into `cases`, which must not grow or move from here on; the gains arrive
    // there through them.
    std::vector<VoiceSettings*> all;
    for (auto& v : cases)
        all.push_back (&v);
    calibrateVoices (all.data(), (int) all.size());

    for (const auto& v : cases)
    {
        // Noisy exciters (shaker, brush, pluck) differ by a few dB from hit to hit; the
        // balance holds for the power mean of an even and an odd voice, as it was measured.
        float peaks[2];
        float single[2];
        for (int slot = 0; slot < 2; ++slot)
            single[slot] = loudnessInTheMix (v, slot, peaks[slot]);
        // Power, not decibels, is averaged: hits at +3 and -3 dB have powers of about 2.0 and 0.5,
        // whose mean of 1.25 is +1 dB, inside the 1.5 dB allowed.
        const float mean = std::sqrt (0.5f * (single[0] * single[0] + single[1] * single[1]));
        const float offDb = 20.0f * std::log10 (mean / calibration::targetLoudness);
        EXPECT_LT (std::abs (offDb), 1.5f) << describe (v) << " plays " << offDb << " dB off the target";
        for (int slot = 0; slot < 2; ++slot)
        {
            // Peak and spread are checked for each hit, since the mean could hide one that is far
            // too loud.
            EXPECT_LE (peaks[slot], 0.89f) << describe (v);
            EXPECT_LT (std::abs (20.0f * std::log10 (single[slot] / calibration::targetLoudness)), 6.0f) << describe (v) << " slot " << slot;
        }
    }
}

TEST (LoudnessCalibration, MixerOnlySettingsDoNotChangeTheGains)
{
    VoiceSettings base;
    base.body = bodyPlate;
    base.exciter = exciterBrush;
    // Variant 0 stays as it is and serves as the reference for the others.
    std::vector<VoiceSettings> variants (6, base);
    variants[1].params[param::level] = 0.1f;
    variants[2].params[param::pan] = 1.0f;
    variants[3].params[param::room] = 1.0f;
    variants[3].params[param::delaySend] = 0.7f;
    variants[3].params[param::plateSend] = 0.3f;
    variants[4].params[param::drive] = 0.9f;
    variants[5].params[param::eqOn] = 1.0f;
    variants[5].params[param::eqLowGain] = 1.0f;
    variants[5].params[param::eqCut] = 0.7f;
    for (auto& v : variants)
        calibrateVoice (v);
    // Exact equality, with a noisy exciter: it holds only if these settings never enter the
    // calibration render and every calibration hears the same noise.
    for (size_t i = 1; i < variants.size(); ++i)
        EXPECT_EQ (variants[i].calibration, variants[0].calibration) << "variant " << i;
}

TEST (LoudnessCalibration, ContactGainDoesNotDependOnTheVoicesClick)
{
    VoiceSettings loud, silent;
    loud.params[param::click] = 1.0f;
    silent.params[param::click] = 0.0f;
    calibrateVoice (loud);
    calibrateVoice (silent);
    // Without this the equality below would also hold for two gains of zero, the value for a
    // contact sound too quiet to measure.
    EXPECT_GT (silent.calibration[1], 0.0f);
    EXPECT_EQ (silent.calibration[1], loud.calibration[1]) << "the contact pass always runs at click 1";
    EXPECT_EQ (silent.calibration[0], loud.calibration[0]) << "the body pass hears no contact sound";
}

TEST (LoudnessCalibration, ParallelAndSequentialGiveIdenticalGains)
{
    std::array<VoiceSettings, numVoices> kit;
    for (int i = 0; i < numVoices; ++i)
    {
        kit[(size_t) i].body = i % bodyCount;
        kit[(size_t) i].exciter = (i * 5) % exciterCount;
        kit[(size_t) i].params[param::pitch] = 0.1f + 0.05f * (float) i;
        kit[(size_t) i].params[param::wires] = (i % 3 == 0) ? 0.6f : 0.0f;
        kit[(size_t) i].params[param::feedback] = (i % 4 == 1) ? 0.45f : 0.0f; // the long renders too
    }
    // Copied before any calibration, so both ways start from the same settings.
    auto sequential = kit;
    for (auto& v : sequential)
        calibrateVoice (v);
    calibrateAllVoices (kit);
    for (int i = 0; i < numVoices; ++i)
    {
        EXPECT_EQ (kit[(size_t) i].calibration, sequential[(size_t) i].calibration) << "voice " << i;
        EXPECT_EQ (kit[(size_t) i].params, sequential[(size_t) i].params) << "calibration changes only the gains";
    }
}

// The corners of the parameter space, calibrated, hit at the target loudness, or as
// close below it as the peak ceiling allows.
TEST (LoudnessCalibration, ExtremeVoicesReachTheTargetOrThePeakCeiling)
{
    std::vector<VoiceSettings> corners (4);
    for (auto& x : corners[0].params) x = 0.0f;
    for (auto& x : corners[1].params) x = 1.0f;
    corners[2].body = bodyTube;
    corners[2].exciter = exciterBow;
    corners[2].params[param::feedback] = 1.0f;
    corners[3].body = bodySpringRing;
    corners[3].exciter = exciterShaker;
    for (auto& v : corners)
    {
        calibrateVoice (v);
        CalibrationSetup setup;
        // The buffer must have the voice's render length before the hit, as renderCalibrationHit
        // is given no length of its own.
        setup.buffer.assign ((size_t) calibrationRenderLength (v), 0.0f);
        float peak = 0.0f;
        const float loudness = renderCalibrationHit (setup, v, peak);

        // This looks at loudness only; a voice on target whose peak is too high is caught by the
        // last check of the loop.
        const bool atTarget = std::abs (20.0f * std::log10 (loudness / calibration::targetLoudness)) < 0.1f;
        const bool heldByPeak = loudness < calibration::targetLoudness && std::abs (peak - calibration::peakCeiling) < 0.001f;
        EXPECT_TRUE (atTarget || heldByPeak) << describe (v) << ": loudness " << loudness << ", peak " << peak;
        EXPECT_LE (peak, calibration::peakCeiling * 1.001f) << describe (v);
    }
}

// The calibration as written out from its measurement, every pass rendered exactly as the
// voice plays: what the faster calibration must stay within 0.1 dB of.
std::array<float, 3> referenceGains (const VoiceSettings& voice)
{
    // Gain 0 is the body, 1 the contact sound, 2 the output. They are found in that order, because
    // the output passes render with the other two in place.
    CalibrationSetup setup;
    setup.buffer.assign ((size_t) calibrationRenderLength (voice), 0.0f);
    // Silence, NaN and infinity all fail here; the loops then stop and keep the gain reached so
    // far.
    const auto usable = [] (float L) { return std::isfinite (L) && L >= 0.000000001f; };
    float peak = 0.0f;

    VoiceSettings w = voice;
    w.calibration = { 1.0f, 0.0f, 1.0f };
    // The second pass corrects what the first missed in a voice that does not scale evenly with
    // its gain: L = 0.178 at gain 1 gives 0.5, and if that renders at 0.1 instead of 0.089, the
    // gain becomes 0.445.
    for (int pass = 0; pass < 2; ++pass)
    {
        const float L = renderCalibrationHit (setup, w, peak);
        if (! usable (L))
            break;
        w.calibration[0] = (float) std::clamp (0.089 * w.calibration[0] / L, 0.00001, 1000000.0);
    }

    VoiceSettings c = voice;
    c.params[param::wires] = 0.0f;
    c.params[param::click] = 1.0f;
    c.calibration = { 0.0f, 1.0f, 1.0f };
    const float contact = renderCalibrationHit (setup, c, peak);
    // A contact sound at or below the threshold gets gain 0, so that near silence is not raised by
    // the clamp's upper limit of 1000000.
    const float contactGain = usable (contact) && contact > 0.000000001f ? (float) std::clamp (0.089 / contact, 0.00001, 1000000.0) : 0.0f;

    // `w` still has the voice's own wires and click; only the copy `c` had them changed.
    w.calibration = { w.calibration[0], contactGain, 1.0f };
    for (int pass = 0; pass < 2; ++pass)
    {
        const float L = renderCalibrationHit (setup, w, peak);
        if (! usable (L))
            break;
        // The smaller ratio wins, so the ceiling goes before loudness: a peak of 1.78 allows 0.5,
        // and a loudness of 0.0712 asks for 1.25, so the gain is halved and the voice stays below
        // the target.
        const double R = 0.89 / std::max (peak, 0.000000001f);
        w.calibration[2] = (float) std::clamp (w.calibration[2] * std::min (R, 0.089 / L), 0.0001, 10000.0);
    }
    return w.calibration;
}

// Calibration takes a shortcut (the last pass scaled from the one before when the voice is
// linear in its output gain); the gains stay within 0.1 dB of the exact procedure for long
// ringing bells, every factory voice and the corners of the parameter space.
TEST (LoudnessCalibration, ShortcutsKeepTheGainsWithinATenthOfADecibel)
{
    std::vector<std::pair<VoiceSettings, std::string>> cases;
    for (int i = 0; i < 4; ++i)
    {
        VoiceSettings bell;
        bell.body = bodyBell;
        bell.params[param::decay] = 1.0f;
        // 0.35, 0.55, 0.75 and 0.95: all above 0.3, so each bell gets the long render.
        bell.params[param::feedback] = 0.35f + 0.2f * (float) i;
        bell.params[param::pitch] = 0.2f + 0.15f * (float) i;
        cases.emplace_back (bell, "long bell, feedback " + std::to_string (bell.params[param::feedback]));
    }
    for (int set = 0; set < numFactorySets; ++set)
    {
        const Song song = factorySets[set].build();
        for (int i = 0; i < numVoices; ++i)
            cases.emplace_back (song.kit.voices[(size_t) i], std::string (factorySets[set].name) + " voice " + std::to_string (i + 1));
    }
    VoiceSettings allZero, allOne, bowedTube, shakenRing;
    for (auto& x : allZero.params) x = 0.0f;
    for (auto& x : allOne.params) x = 1.0f;
    bowedTube.body = bodyTube;
    bowedTube.exciter = exciterBow;
    bowedTube.params[param::feedback] = 1.0f;
    shakenRing.body = bodySpringRing;
    shakenRing.exciter = exciterShaker;
    shakenRing.params[param::feedback] = 0.8f;
    for (const auto& v : { allZero, allOne, bowedTube, shakenRing })
        cases.emplace_back (v, "corner " + describe (v));

    const auto db = [] (float a, float b) { return 20.0 * std::log10 ((double) a / (double) b); };
    for (auto& [voice, what] : cases)
    {
        const auto expected = referenceGains (voice);
        VoiceSettings v = voice;
        calibrateVoice (v);
        for (size_t g = 0; g < 3; ++g)
        {
            // A zero gain has no ratio in decibels, so it must be matched exactly.
            if (expected[g] == 0.0f)
                EXPECT_EQ (v.calibration[g], 0.0f) << what << ", gain " << g;
            else
                EXPECT_LT (std::abs (db (v.calibration[g], expected[g])), 0.1) << what << ", gain " << g << ": " << v.calibration[g] << " for " << expected[g];
        }
    }
}

} // namespace
} // namespace tambrel
