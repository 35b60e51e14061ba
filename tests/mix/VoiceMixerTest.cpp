/*
 * Tests the voice mixer by rendering hits through a complete rig and comparing whole buffers,
 * often against a second rig that differs in one setting. A test edits the song, triggers voices,
 * renders, then reads the outputs, sends, meters, mute gains or coupling guard. Voices and mixer
 * keep their state between renders, while each render refills the output buffers from index 0, so
 * after a second render they hold only what came later. Panning two voices to opposite sides lets
 * a test hear them apart.
 */
#include "engine/mix/ChannelEq.h"
#include "engine/calibration/LoudnessCalibration.h"
#include "engine/voice/VoiceEngine.h"
#include "engine/mix/VoiceMixer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace tambrel
{
namespace
{

constexpr double fs = 48000.0;

// Sixteen voices, their equalisers and the mixer, wired as the processor wires them.
struct MixRig
{
    std::array<VoiceEngine, numVoices> voices;
    std::array<ChannelEq, numVoices> eqs;
    std::array<std::atomic<float>, numVoices> meters {};
    // The mixer is handed the address of the meters and reports through it later, so the array
    // must live at least as long; declared earlier, it is built first and destroyed last.
    VoiceMixer mixer { meters.data() };
    Song song;

    std::vector<float> left, right, roomL, roomR, delayL, delayR, plateL, plateR;

    MixRig()
    {
        for (int i = 0; i < numVoices; ++i)
        {
            voices[(size_t) i].prepare (fs);
            // Seeding by index gives two rigs the same noise in the same voice, which the
            // sample-by-sample comparisons between rigs rely on.
            voices[(size_t) i].seedNoise (i);
            eqs[(size_t) i].prepare (fs);
        }
        mixer.prepare (fs);
    }

    VoiceSettings& voice (int d) { return song.kit.voices[(size_t) d]; }

    void hit (int d, float velocity = 0.75f)
    {
        // A silent voice takes its mute and solo gain at once, so a test must set the masks before
        // the hit. A sounding voice is skipped, so a glide in progress goes on without a jump.
        if (! voices[(size_t) d].active)
            mixer.snapMuteGain (d, song);
        VoiceHit h;
        h.velocity = velocity;
        voices[(size_t) d].trigger (voice (d), h);
    }

    // Renders n samples in runs of at most `run`, never across a coupling window.
    void render (int n, int run = 32)
    {
        // Every call resizes and clears the buffers, so a test that needs an earlier render has to
        // copy it out first.
        for (auto* b : { &left, &right, &roomL, &roomR, &delayL, &delayR, &plateL, &plateR })
            b->assign ((size_t) n, 0.0f);
        for (int d = 0; d < numVoices; ++d)
            eqs[(size_t) d].update (voice (d).params);

        const SendBuses sends { roomL.data(), roomR.data(), delayL.data(), delayR.data(), plateL.data(), plateR.data() };
        for (int w = 0; w < n;)
        {
            // With a run of 13 and a fresh window of 32 samples the lengths are 13, 13 and 6, then
            // a new window begins. The n - w term keeps the last run inside the buffers.
            const int len = std::min ({ run, n - w, mixer.samplesLeftInWindow() });
            // The main outputs are passed already advanced by w, while the sends are passed from
            // their start and rely on w as the offset.
            mixer.mixVoices (voices.data(), eqs.data(), song, left.data() + w, right.data() + w, sends, w, len);
            w += len;
        }
    }
};

// A rig on the heap keeps its address when the pointer is handed on, which the mixer's pointer to
// the meters needs.
std::unique_ptr<MixRig> makeRig() { return std::make_unique<MixRig>(); }

float peakOf (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    // An empty range returns 0; the upper end is cut to the buffer size, so the default reaches
    // the last sample.
    float p = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

// The ratio test / reference over the samples where the reference is clearly audible;
// the strip is a pure gain, so every sample must give the same ratio.
void expectGain (const std::vector<float>& test, const std::vector<float>& ref, float expected, const char* what)
{
    int compared = 0;
    for (size_t i = 0; i < ref.size(); ++i)
    {
        // Close to a zero crossing the division would magnify rounding errors, so quiet reference
        // samples are left out.
        if (std::abs (ref[i]) < 0.001f)
        {
            continue;
        }
        // The ratio check below would accept up to 1e-4, or -80 dB, as silence. The separate limit
        // of 1e-7 is far stricter, and still above what the cosine leaves.
        if (expected == 0.0f)
        {
            // cos (pi / 2) in single precision leaves -147 dB on the far side
            ASSERT_LE (std::abs (test[i]), 1.0e-7f * std::abs (ref[i])) << what << " at sample " << i;
            ++compared;
            continue;
        }
        // The tolerance is absolute up to a gain of 1 and relative above it, so a gain of 1.995
        // may be off by about 2e-4.
        ASSERT_NEAR (test[i] / ref[i], expected, 1.0e-4f * std::max (1.0f, expected)) << what << " at sample " << i;
        ++compared;
    }
    // A nearly silent reference would skip its samples and pass without testing anything; this
    // count prevents that.
    EXPECT_GT (compared, 100) << what;
}

// A hit in a choke group fades the other sounding voices of that group and no others.
TEST (VoiceMixer, ChokeFadesOnlyTheSameGroup)
{
    struct Case { int ringingGroup, hitGroup; bool fades; };
    // Group 0 stands for no group, so two voices that both carry 0 leave each other ringing, as
    // the third case demands.
    const Case cases[] = { { 1, 1, true }, { 2, 1, false }, { 0, 0, false }, { 1, 0, false }, { 0, 1, false } };
    for (const auto& c : cases)
    {
        std::vector<float> ringing[2];
        // The first pass leaves out the second hit and serves as the reference for the pass that
        // has it.
        for (int withHit = 0; withHit < 2; ++withHit)
        {
            auto rig = makeRig();
            rig->voice (0).choke = c.ringingGroup;
            // By the mapping 0.02 * 600^decay used further down, 0.7 is about 1.8 s, so an
            // unchoked voice still rings throughout the measured stretch.
            rig->voice (0).params[param::decay] = 0.7f;
            rig->voice (0).params[param::pan] = 1.0f;
            rig->voice (3).choke = c.hitGroup;
            rig->voice (3).params[param::pan] = 0.0f; // hard left: exactly nothing on the right
            BlockEvent first;
            first.lane = 0;
            first.hit.velocity = 0.75f;
            triggerWithChoke (rig->voices.data(), rig->mixer.muteGains.data(), first, rig->song);
            rig->render (960);
            if (withHit == 1)
            {
                BlockEvent second;
                second.lane = 3;
                second.hit.velocity = 0.75f;
                triggerWithChoke (rig->voices.data(), rig->mixer.muteGains.data(), second, rig->song);
            }
            rig->render (9600);
            ringing[withHit] = rig->right;
        }
        // The ringing voice's energy over the 100..200 ms after the other hit.
        auto energy = [] (const std::vector<float>& x)
        {
            double e = 0.0;
            for (size_t i = 4800; i < 9600; ++i)
                e += (double) x[i] * x[i];
            return e;
        };
        // A factor of 0.001 in energy is a drop of 30 dB. When no fade is due, the samples must
        // match exactly, not just in energy.
        if (c.fades)
            EXPECT_LT (energy (ringing[1]), 0.001 * energy (ringing[0])) << "group " << c.ringingGroup << " should be choked";
        else
            EXPECT_EQ (ringing[1], ringing[0]) << "group " << c.ringingGroup << " hit by group " << c.hitGroup;
    }
}

TEST (VoiceMixer, LevelAndPanFollowTheConstantPowerLawTimesRootTwo)
{
    struct Case { float level, pan, left, right; const char* what; };
    // Level maps to 36 * level - 30 dB, so 0.5 is -12 dB or 0.2511886. Pan 0.25 is an angle of
    // pi/8, where cosine and sine times root two give 1.3065630 and 0.5411961.
    const Case cases[] = {
        { 0.8333333f, 0.5f, 1.0f, 1.0f, "centre at 0 dB passes at unity on both sides" },
        { 0.8333333f, 0.0f, 1.4142135f, 0.0f, "hard left is +3 dB left and silent right" },
        { 0.8333333f, 1.0f, 0.0f, 1.4142135f, "hard right is +3 dB right and silent left" },
        { 0.0f, 0.5f, 0.0316228f, 0.0316228f, "level 0 still sounds at -30 dB" },
        { 1.0f, 0.5f, 1.9952623f, 1.9952623f, "level 1 is +6 dB" },
        { 0.5f, 0.25f, 0.2511886f * 1.3065630f, 0.2511886f * 0.5411961f, "level 0.5 (-12 dB), pan a quarter" },
    };

    // The reference keeps the default level and pan, so the expected factors hold only while those
    // defaults mean 0 dB and centre; the first case checks just that.
    auto ref = makeRig();
    ref->hit (0);
    ref->render (4800);

    for (const auto& c : cases)
    {
        auto rig = makeRig();
        rig->voice (0).params[param::level] = c.level;
        rig->voice (0).params[param::pan] = c.pan;
        rig->hit (0);
        rig->render (4800);
        expectGain (rig->left, ref->left, c.left, c.what);
        expectGain (rig->right, ref->right, c.right, c.what);
    }
}

TEST (VoiceMixer, SendsArePostFaderPostPanAndSquareTheKnob)
{
    auto rig = makeRig();
    auto& v = rig->voice (0);
    v.params[param::room] = 0.5f;
    v.params[param::delaySend] = 1.0f;
    v.params[param::plateSend] = 0.0f;
    v.params[param::pan] = 0.2f;
    v.params[param::level] = 0.6f;
    rig->hit (0);
    rig->render (4800);

    // The sends are compared with the main output, which already carries level 0.6 and pan 0.2. A
    // send taken before either of them would not give the plain square 0.5 * 0.5.
    expectGain (rig->roomL, rig->left, 0.25f, "room 0.5 sends a quarter, left");
    expectGain (rig->roomR, rig->right, 0.25f, "room 0.5 sends a quarter, right");
    expectGain (rig->delayL, rig->left, 1.0f, "delay 1 sends all");
    expectGain (rig->delayR, rig->right, 1.0f, "delay 1 sends all, right");
    EXPECT_EQ (peakOf (rig->plateL) + peakOf (rig->plateR), 0.0f) << "plate 0 sends nothing";
}

TEST (VoiceMixer, MuteGlidesToMinus60DbInAbout1723Samples)
{
    auto ref = makeRig();
    auto rig = makeRig();
    // A decay of 0.8 is about 3.3 s, which keeps the reference loud enough to divide by for all
    // 4000 samples.
    ref->voice (0).params[param::decay] = 0.8f;
    rig->voice (0).params[param::decay] = 0.8f;
    ref->hit (0);
    rig->hit (0);
    ref->render (256);
    rig->render (256);

    // The mask changes without a new hit, so the gain has to glide from 1 instead of snapping.
    rig->song.mutes = 1u; // mute lane 0 while it sounds
    ref->render (4000);
    rig->render (4000);

    // gain after k samples: 0.996^k; -60 dB between sample 1722 and 1724.
    auto gainAt = [&] (size_t k)
    {
        // the ratio of a few neighbouring samples, robust to zero crossings
        float num = 0.0f, den = 0.0f;
        // The window reaches two samples to each side, so k must be at least 2 and leave two
        // samples after it.
        for (size_t i = k - 2; i <= k + 2; ++i)
        {
            num += std::abs (rig->left[i]);
            den += std::abs (ref->left[i]);
        }
        return num / den;
    };
    EXPECT_NEAR (gainAt (249), std::exp (-1.0f), 0.01f) << "time constant of 250 samples";
    // 0.996^1700 is about 0.0011 and 0.996^1750 about 0.0009, so the two checks enclose the
    // crossing.
    EXPECT_GT (gainAt (1700), 0.001f);
    EXPECT_LT (gainAt (1750), 0.001f);
    EXPECT_LT (peakOf (rig->left, 3900), 1.0e-6f) << "a muted lane is silent once the glide is over";
}

TEST (VoiceMixer, SoloSilencesTheOtherLanesAndMuteBeatsSolo)
{
    struct Case { uint32_t mutes, solos; bool voice0Heard, voice1Heard; };
    // Bit d of each mask stands for lane d, so 2 means voice 1. In the third case the muted solo
    // still silences voice 0.
    const Case cases[] = {
        { 0u, 0u, true, true },
        { 0u, 2u, false, true },  // solo voice 1
        { 2u, 2u, false, false }, // voice 1 soloed but muted
        { 0u, 3u, true, true },   // both soloed
    };
    for (const auto& c : cases)
    {
        auto rig = makeRig();
        rig->voice (1).params[param::pan] = 1.0f; // voice 1 right, voice 0 left
        rig->voice (0).params[param::pan] = 0.0f;
        // The masks are set ahead of the hits so that the gains start at their targets; a glide
        // would let the muted voice be heard early on.
        rig->song.mutes = c.mutes;
        rig->song.solos = c.solos;
        rig->hit (0);
        rig->hit (1);
        rig->render (4800);
        // The threshold lies above the trace that a hard-right voice leaves on the left.
        EXPECT_EQ (peakOf (rig->left) > 1.0e-5f, c.voice0Heard) << "mutes " << c.mutes << " solos " << c.solos;
        EXPECT_EQ (peakOf (rig->right) > 1.0e-5f, c.voice1Heard) << "mutes " << c.mutes << " solos " << c.solos;
    }
}

TEST (VoiceMixer, MeterIgnoresPanAndFollowsLevel)
{
    float meterAt[3];
    const float pans[3] = { 0.0f, 0.5f, 1.0f };
    for (int i = 0; i < 3; ++i)
    {
        auto rig = makeRig();
        rig->voice (0).params[param::pan] = pans[i];
        rig->hit (0);
        rig->render (64);
        meterAt[i] = rig->meters[0].load();
    }
    EXPECT_GT (meterAt[1], 0.0f);
    EXPECT_FLOAT_EQ (meterAt[0], meterAt[1]);
    EXPECT_FLOAT_EQ (meterAt[2], meterAt[1]);

    auto rig = makeRig();
    rig->hit (0);
    // A single run of 32 samples makes the meter and the output peak cover the same samples.
    rig->render (32);
    const float first = rig->meters[0].load();
    EXPECT_FLOAT_EQ (first, peakOf (rig->left)) << "centred at 0 dB the meter reads the output peak";
}

// Splitting the block differently must not change a sample: the coupling window rolls
// over on multiples of 32 of the rendered count whatever the run lengths.
TEST (VoiceMixer, RunLengthsDoNotChangeTheSound)
{
    std::vector<float> renders[4];
    const int runs[4] = { 32, 1, 7, 13 };
    for (int r = 0; r < 4; ++r)
    {
        auto rig = makeRig();
        for (int d = 0; d < 3; ++d)
        {
            rig->voice (d).params[param::couple] = 0.6f;
            // Slightly different pitches keep the three coupled voices close enough to excite each
            // other without being identical.
            rig->voice (d).params[param::pitch] = 0.3f + 0.01f * (float) d;
        }
        rig->hit (0);
        // 3000 is 93 windows plus 24 samples, so the next hit falls inside a window and the
        // following run is cut to at most 8.
        rig->render (3000, runs[r]);
        rig->hit (2, 0.5f);
        rig->render (6000, runs[r]);
        // Only the last 6000 samples are kept; a difference in the first render would show through
        // the ringing it leaves behind.
        renders[r] = rig->left;
    }
    for (int r = 1; r < 4; ++r)
        EXPECT_EQ (renders[r], renders[0]) << "runs of " << runs[r] << " differ from runs of 32";
}

TEST (VoiceMixer, CouplingWakesOnlyCoupledVoicesAndRunsOneWindowLate)
{
    struct Case { float coupleA, coupleB; bool bWakes; };
    // Both voices need a couple value above 0: one that only sends or only listens passes nothing
    // on.
    const Case cases[] = { { 0.6f, 0.6f, true }, { 0.0f, 0.6f, false }, { 0.6f, 0.0f, false } };
    for (const auto& c : cases)
    {
        auto rig = makeRig();
        rig->voice (0).params[param::couple] = c.coupleA;
        rig->voice (1).params[param::couple] = c.coupleB;
        rig->voice (1).params[param::pan] = 1.0f;
        rig->voice (0).params[param::pan] = 0.0f;
        rig->hit (0);
        // 31 samples stop one short of the first window's end, before any coupling has been handed
        // over.
        rig->render (31);
        EXPECT_FALSE (rig->voices[1].active) << "nothing reaches B within the first window";
        rig->render (9600);
        // (a hard-left voice leaks -147 dB into the right: cos of pi/2 in single precision)
        EXPECT_EQ (peakOf (rig->right) > 1.0e-5f, c.bWakes) << "couple A " << c.coupleA << " B " << c.coupleB;
    }
}

TEST (VoiceMixer, AVoiceThatDoesNotCoupleIsUntouchedByTheOthers)
{
    auto alone = makeRig();
    auto withNeighbour = makeRig();
    // Only the neighbour is set to couple; voice 0 keeps its default, which this test relies on to
    // leave it uncoupled.
    withNeighbour->voice (1).params[param::couple] = 1.0f;
    withNeighbour->voice (1).params[param::pan] = 0.0f; // hard left: exactly nothing on the right
    alone->voice (0).params[param::pan] = 1.0f;
    withNeighbour->voice (0).params[param::pan] = 1.0f;
    alone->hit (0);
    withNeighbour->hit (0);
    withNeighbour->hit (1);
    alone->render (9600);
    withNeighbour->render (9600);
    EXPECT_EQ (alone->right, withNeighbour->right);
}

TEST (VoiceMixer, AVoiceWokenByCouplingTakesItsMuteGainAtOnce)
{
    struct Case { uint32_t mutes; float staleGain; const char* what; };
    const Case cases[] = {
        { 2u, 1.0f, "muted voice woken with a stale gain of 1 stays silent" },
        { 0u, 0.0f, "audible voice woken with a stale gain of 0 sounds at once" },
    };
    for (const auto& c : cases)
    {
        auto rig = makeRig();
        rig->voice (0).params[param::couple] = 0.7f;
        rig->voice (1).params[param::couple] = 0.7f;
        rig->voice (0).params[param::pan] = 0.0f;
        rig->voice (1).params[param::pan] = 1.0f;
        rig->song.mutes = c.mutes;
        // The stale gain is the opposite of what the mask asks for, so a voice that glided from it
        // would be caught.
        rig->mixer.muteGains[1] = c.staleGain;
        rig->hit (0);
        // Waiting is bounded at 100 windows, or 3200 samples, so a voice that never wakes fails
        // the assertion instead of hanging the test.
        for (int block = 0; block < 100 && ! rig->voices[1].active; ++block)
            rig->render (32);
        ASSERT_TRUE (rig->voices[1].active) << c.what;
        // After one window a glide from 1 would still stand at 0.996^32, about 0.88, so equality
        // shows that the gain was set directly.
        EXPECT_EQ (rig->mixer.muteGains[1], muteSoloGain (rig->song, 1)) << c.what;
        rig->render (2400);
        if (c.mutes != 0)
            EXPECT_EQ (peakOf (rig->right), 0.0f) << c.what;
        else
            EXPECT_GT (peakOf (rig->right), 0.0f) << c.what;
    }
}

// Two equal long bodies that ring each other hard: without a bound the loop sits at the
// soft limit for ever. A voice that nothing hits must die away.
TEST (VoiceMixer, StrongCouplingOfEqualBodiesStillDiesAway)
{
    struct Case { float couple, decay; int body; };
    const Case cases[] = {
        { 1.0f, 0.45f, bodyMembrane }, { 0.8f, 0.7f, bodyMembrane }, { 1.0f, 0.6f, bodyBell },
        { 1.0f, 0.6f, bodyString }, { 1.0f, 0.5f, bodyTube }, { 1.0f, 0.6f, bodySpringRing },
    };
    for (const auto& c : cases)
    {
        auto rig = makeRig();
        for (int d = 0; d < 4; ++d)
        {
            rig->voice (d).body = c.body;
            rig->voice (d).params[param::couple] = c.couple;
            rig->voice (d).params[param::decay] = c.decay;
            // Calibration comes after body, couple and decay are set, so that it sees the final
            // voice.
            calibrateVoice (rig->voice (d));
        }
        rig->hit (0, 1.0f);
        bool died = false;
        // The time limit grows with the decay. For 0.45 this is about 0.356 s, which allows 413
        // blocks of 10 ms.
        const double decaySeconds = 0.02 * std::pow (600.0, c.decay);
        const int blocks = (int) (fs * (6.0 * decaySeconds + 2.0) / 480.0);
        for (int block = 0; block < blocks && ! died; ++block)
        {
            rig->render (480);
            // All four voices must be silent in the same check, since one that still rings could
            // wake the others again.
            died = ! rig->voices[0].active && ! rig->voices[1].active && ! rig->voices[2].active && ! rig->voices[3].active;
        }
        EXPECT_TRUE (died) << "body " << c.body << " couple " << c.couple << " decay " << c.decay
                           << ": coupled voices still ring; guard gain " << rig->mixer.couplingGuard.gain();
    }
}

// The bound must not touch coupling that dies away by itself.
TEST (VoiceMixer, ModerateCouplingIsNotTurnedDown)
{
    struct Case { float couple, decay; int bodyA, bodyB; };
    const Case cases[] = {
        { 0.5f, 0.45f, bodyMembrane, bodyMembrane }, { 0.4f, 0.6f, bodyBell, bodyBell },
        { 0.6f, 0.45f, bodyBlock, bodyBar }, { 0.5f, 0.45f, bodyString, bodyMembrane },
    };
    for (const auto& c : cases)
    {
        auto rig = makeRig();
        rig->voice (0).body = c.bodyA;
        rig->voice (1).body = c.bodyB;
        for (int d = 0; d < 2; ++d)
        {
            rig->voice (d).params[param::couple] = c.couple;
            rig->voice (d).params[param::decay] = c.decay;
            calibrateVoice (rig->voice (d));
        }
        rig->hit (0);
        // The guard is read after every block and its minimum kept, so a reduction that later
        // recovers still fails. 400 blocks cover 4 s.
        float lowest = 1.0f;
        for (int block = 0; block < 400; ++block)
        {
            rig->render (480);
            lowest = std::min (lowest, rig->mixer.couplingGuard.gain());
        }
        EXPECT_EQ (lowest, 1.0f) << "bodies " << c.bodyA << "/" << c.bodyB << " couple " << c.couple;
    }
}

} // namespace
} // namespace tambrel
