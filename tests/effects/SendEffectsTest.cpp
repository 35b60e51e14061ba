// The master stage as the block frame runs it: returns and their mutes, the glue
// compressor's static curve, and an echo timed through the whole chain to the
// limiter's output.

#include "engine/effects/Limiter.h"
#include "engine/effects/SendEffects.h"
#include "model/Song.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tambrel
{
namespace
{
constexpr double fs = 48000.0;

// Six send buses and a stereo output of one block, silent.
struct Block
{
    // Both outputs and the six buses get their full length here and nothing resizes them later, so
    // the pointers handed out by buses() stay valid as long as the Block lives.
    explicit Block (int length) : n (length), bus (6, std::vector<float> (size_t (length), 0.0f)), outL (size_t (length), 0.0f), outR (size_t (length), 0.0f) {}

    // The braces fill SendBuses by position, so this order must agree with the indices noted
    // beside the bus field. The result only points into this Block, which must outlive it.
    SendBuses buses()
    {
        return { bus[0].data(), bus[1].data(), bus[2].data(), bus[3].data(), bus[4].data(), bus[5].data() };
    }

    // Needed before a new block is filled: process works in place on the outputs, so samples left
    // there would count as input to the next call.
    void clear()
    {
        for (auto& b : bus)
            std::fill (b.begin(), b.end(), 0.0f);
        std::fill (outL.begin(), outL.end(), 0.0f);
        std::fill (outR.begin(), outR.end(), 0.0f);
    }

    float outputPeak() const
    {
        float p = 0.0f;
        for (size_t i = 0; i < outL.size(); ++i)
            p = std::max ({ p, std::fabs (outL[i]), std::fabs (outR[i]) });
        return p;
    }

    int n;
    std::vector<std::vector<float>> bus; // room L, room R, delay L, delay R, plate L, plate R
    std::vector<float> outL, outR;
};

TEST (SendEffects, ReturnLevelsFollowTheFaderScale)
{
    struct Case { float level; float gain; };
    // The gains fit a straight line in decibels, -30 + 36 x level: 0.8333333 gives 0 dB, 1 gives
    // +6 dB (about 1.995) and 0 gives -30 dB (about 0.0316). NaN must read as level 0.
    for (const Case c : { Case { 0.8333333f, 1.0f }, Case { 1.0f, std::pow (10.0f, 0.3f) },
                          Case { 0.0f, std::pow (10.0f, -1.5f) }, Case { std::nanf (""), std::pow (10.0f, -1.5f) } })
        EXPECT_NEAR (SendEffects::returnGain (c.level), c.gain, 1.0e-5f) << "level " << c.level;
}

TEST (SendEffects, EchoThroughTheWholeMasterChainLandsHalfASecondPlusTheLatencyLater)
{
    SendEffects effects;
    effects.prepare (fs);
    Limiter limiter;
    limiter.prepare (fs);

    auto settings = sendSettingsOf (Song {});
    settings.delayTime = 4; // a quarter
    settings.delayPing = false;
    settings.delayFeedback = 0.0f;
    // With room and plate muted and feedback at 0, a single echo is all that may reach the output,
    // so the other samples can be compared with zero.
    settings.returnMutes = SendEffects::muteRoom | SendEffects::mutePlate;

    Block block (480);
    std::vector<float> left, right;
    for (int b = 0; b < 60; ++b)
    {
        block.clear();
        if (b == 0)
            block.bus[2][0] = block.bus[3][0] = 0.5f;
        effects.process (settings, 120.0, block.buses(), block.outL.data(), block.outR.data(), block.n);
        limiter.process (block.outL.data(), block.outR.data(), block.n);
        left.insert (left.end(), block.outL.begin(), block.outL.end());
        right.insert (right.end(), block.outR.begin(), block.outR.end());
    }
    // A quarter at 120 BPM is 24000 samples and the limiter adds 72, giving 24072. That is sample
    // 72 of block 50, inside the 60 blocks (28800 samples) rendered.
    const int expected = 24000 + Limiter::lengthForSampleRate (fs);
    for (size_t i = 0; i < left.size(); ++i)
    {
        // The delay's gain of 1.1 turns the 0.5 click into 0.55, low enough for the limiter to
        // pass it unchanged.
        const float want = int (i) == expected ? 1.1f * 0.5f : 0.0f;
        ASSERT_FLOAT_EQ (left[i], want) << "left at " << i;
        ASSERT_FLOAT_EQ (right[i], want) << "right at " << i;
    }
}

TEST (SendEffects, AMutedReturnIsSilentButItsReverbKeepsRinging)
{
    SendEffects effects;
    effects.prepare (fs);
    auto settings = sendSettingsOf (Song {});
    settings.returnMutes = SendEffects::muteRoom;

    Block block (4800);
    block.bus[0][0] = block.bus[1][0] = 1.0f;
    effects.process (settings, 120.0, block.buses(), block.outL.data(), block.outR.data(), block.n);
    EXPECT_EQ (block.outputPeak(), 0.0f) << "the muted room is not heard";

    // This removes the click, so whatever the second call puts out comes from the reverb's stored
    // state. The test fails if muting a return also stops its reverb from processing.
    block.clear();
    settings.returnMutes = 0;
    effects.process (settings, 120.0, block.buses(), block.outL.data(), block.outR.data(), block.n);
    EXPECT_GT (block.outputPeak(), 1.0e-4f) << "unmuted, the tail that was already ringing is heard";
}

TEST (SendEffects, GlueFollowsItsStaticCurve)
{
    // A steady level held for two seconds, then the output level and the shown gain.
    // glue 1: threshold -24 dBFS RMS, 4:1, +5 dB; glue 0.5: -19 dBFS, 2.75:1, +2.5 dB.
    struct Case { float glue; float level; float expectedOut; float expectedGain; const char* what; };
    // Full glue worked through: 0.5 is -6.02 dBFS, 17.98 dB over the threshold. At 4:1 three
    // quarters of that, 13.49 dB, comes off, a gain of 0.2117; with +5 dB the output is 0.5 x
    // 0.2117 x 1.778 = 0.188. The shown gain leaves out the make-up, so it stays 1 for 0.05, which
    // is -26 dBFS.
    const Case cases[] = {
        { 0.001f, 0.5f, 0.5f, 1.0f, "0.001 is off" },
        { 0.0f, 0.5f, 0.5f, 1.0f, "0 is off" },
        { 1.0f, 0.5f, 0.18825f, 0.21173f, "full glue" },
        { 0.5f, 0.5f, 0.25763f, 0.38638f, "half glue" },
        { 1.0f, 0.05f, 0.08891f, 1.0f, "below the threshold only the make-up acts" },
    };
    for (const auto& c : cases)
    {
        SendEffects effects;
        effects.prepare (fs);
        auto settings = sendSettingsOf (Song {});
        settings.glue = c.glue;
        Block block (960);
        float shownGain = 0.0f;
        // 100 blocks of 960 samples make the two seconds. Only the last sample and the last gain
        // are judged, after the level detection has settled.
        for (int b = 0; b < 100; ++b)
        {
            block.clear();
            std::fill (block.outL.begin(), block.outL.end(), c.level);
            std::fill (block.outR.begin(), block.outR.end(), c.level);
            shownGain = effects.process (settings, 120.0, block.buses(), block.outL.data(), block.outR.data(), block.n);
        }
        EXPECT_NEAR (block.outL.back(), c.expectedOut, 1.0e-3f) << c.what;
        EXPECT_NEAR (shownGain, c.expectedGain, 1.0e-3f) << c.what;
    }
}

} // namespace
} // namespace tambrel
