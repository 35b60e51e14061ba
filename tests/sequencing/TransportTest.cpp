/*
 * Feeds Transport made-up host positions and checks which position and tempo it reports for each
 * block. Every block passes through Rig, which calls beginBlock and then endBlock: the returned
 * block describes the moment the block starts, and the advance shows in the shared beats value or
 * in the next block. The transport remembers what earlier blocks did, so the order of the runs
 * within a test is part of what it checks.
 */
#include "engine/sequencing/Transport.h"

#include <gtest/gtest.h>

using namespace tambrel;

namespace
{
    constexpr double sr = 48000.0;

    // Both values are optional, so a test can have a rolling host that gives no position or no
    // tempo. Leaving out the second argument means 120 BPM, not a missing tempo.
    HostPosition playingAt (std::optional<double> ppq, std::optional<double> bpm = 120.0)
    {
        HostPosition p;
        p.playing = true;
        p.ppqPosition = ppq;
        p.bpm = bpm;
        return p;
    }

    // The beats live outside the transport and are handed to both calls, so a test can plant a
    // stale position beforehand and read the advance afterwards.
    struct Rig
    {
        Transport transport;
        std::atomic<double> beats { 0.0 };
        bool playRequested = false;
        double documentTempo = 120.0;
        bool carry = false;

        Transport::Block run (std::optional<HostPosition> host, int n)
        {
            auto block = transport.beginBlock (host, carry, playRequested, documentTempo, sr, beats);
            transport.endBlock (block, n, sr, playRequested, beats);
            return block;
        }
    };
}

TEST (Transport, HostTempoIsClampedAndAMissingOrZeroTempoFallsBackToTheDocument)
{
    struct Case { std::optional<double> hostBpm; double expectedBpm; bool tempoActive; };
    const Case cases[] = {
        { 500.0, 400.0, true },
        { 10.0, 20.0, true },
        { 0.0, 97.0, false },
        { -5.0, 97.0, false },
        { std::nullopt, 97.0, false },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        // 97 differs from both clamp limits, 20 and 400, so a fallback to the document can't be
        // mistaken for a clamped host tempo.
        rig.documentTempo = 97.0;
        const auto block = rig.run (playingAt (0.0, c.hostBpm), 64);
        EXPECT_DOUBLE_EQ (block.info.bpm, c.expectedBpm);
        EXPECT_EQ (block.hostTempoActive, c.tempoActive);
        EXPECT_TRUE (block.hostPlaying);
    }
}

TEST (Transport, StoppedHostWithATempoRunsTheInternalTransportAtThatTempoFromBeatZero)
{
    Rig rig;
    rig.playRequested = true;
    rig.beats = 12.0; // stale position from an earlier run

    HostPosition stopped;
    stopped.playing = false;
    stopped.bpm = 90.0;

    auto block = rig.run (stopped, 48000);
    EXPECT_TRUE (block.info.playing);
    EXPECT_FALSE (block.hostDrives);
    EXPECT_TRUE (block.hostTempoActive);
    EXPECT_DOUBLE_EQ (block.info.positionBeats, 0.0);
    EXPECT_DOUBLE_EQ (block.info.bpm, 90.0);
    EXPECT_DOUBLE_EQ (rig.beats.load(), 1.5); // one second at 90 BPM

    // The second block must start where the first one ended. Restarting at zero belongs to the
    // moment Play goes down, not to each block with a stopped host.
    block = rig.run (stopped, 100);
    EXPECT_DOUBLE_EQ (block.info.positionBeats, 1.5);
}

TEST (Transport, PlayStopPlayRestartsAtBeatZeroAndAPlayingHostLeavesTheInternalPositionAlone)
{
    Rig rig;
    rig.playRequested = true;
    // Each run is half a second at the document's 120 BPM, which is one beat, so two of them reach
    // 2.0.
    rig.run (std::nullopt, 24000);
    rig.run (std::nullopt, 24000);
    EXPECT_DOUBLE_EQ (rig.beats.load(), 2.0);

    rig.playRequested = false;
    // The stop needs a block of its own: the transport sees Play only when a block runs.
    auto stopped = rig.run (std::nullopt, 512);
    EXPECT_FALSE (stopped.info.playing);

    rig.playRequested = true;
    auto again = rig.run (std::nullopt, 512);
    EXPECT_DOUBLE_EQ (again.info.positionBeats, 0.0);

    // The internal position now stands at 512 samples, about 0.02 beats. Had the hosted block
    // moved it, 4800 samples would have added 0.2.
    const double before = rig.beats.load();
    auto hosted = rig.run (playingAt (8.0), 4800);
    EXPECT_TRUE (hosted.hostDrives);
    EXPECT_DOUBLE_EQ (hosted.info.positionBeats, 8.0);
    EXPECT_DOUBLE_EQ (rig.beats.load(), before);

    // The host stops while Play is still down: the internal transport starts over.
    auto back = rig.run (std::nullopt, 512);
    EXPECT_DOUBLE_EQ (back.info.positionBeats, 0.0);
}

TEST (Transport, HostPlayingWithoutAQuarterNotePositionNeverRestartsEveryBlock)
{
    // From the host's time in samples when it gives one...
    {
        Rig rig;
        HostPosition p = playingAt (std::nullopt, 120.0);
        p.timeInSamples = 96000; // two seconds = four beats at 120
        EXPECT_DOUBLE_EQ (rig.run (p, 512).info.positionBeats, 4.0);
    }

    // ...else carried on from where the previous block ended.
    {
        Rig rig;
        const auto p = playingAt (std::nullopt, 120.0);
        EXPECT_DOUBLE_EQ (rig.run (p, 24000).info.positionBeats, 0.0);
        EXPECT_DOUBLE_EQ (rig.run (p, 24000).info.positionBeats, 1.0);
        EXPECT_DOUBLE_EQ (rig.run (p, 24000).info.positionBeats, 2.0);
    }
}

TEST (Transport, SparseLv2PositionsAreCarriedOnBetweenTheBlocksThatHaveThem)
{
    Rig rig;
    // With carry set, a block without a host position means no news from the host. In the tests
    // above, where carry is off, the same empty value hands over to the internal transport.
    rig.carry = true;

    // The host says where it is once, then sends nothing while rolling.
    EXPECT_DOUBLE_EQ (rig.run (playingAt (10.0, 150.0), 4800).info.positionBeats, 10.0);

    // 4800 samples are 0.1 s, and 150 BPM is 2.5 beats a second, so each block adds 0.25 beats.
    // The sum builds up rounding, hence the small tolerance.
    for (int block = 1; block <= 5; ++block)
    {
        const auto b = rig.run (std::nullopt, 4800);
        EXPECT_TRUE (b.hostDrives);
        EXPECT_TRUE (b.hostTempoActive);
        EXPECT_DOUBLE_EQ (b.info.bpm, 150.0);
        EXPECT_NEAR (b.info.positionBeats, 10.0 + block * 0.25, 1e-9);
    }

    // A locate arrives: it wins.
    EXPECT_DOUBLE_EQ (rig.run (playingAt (2.0, 150.0), 4800).info.positionBeats, 2.0);

    // The host stops: nothing plays until it says otherwise.
    HostPosition stopped;
    stopped.bpm = 150.0;
    // The stop must outlast the block that brought it, so the check is made on the next block,
    // which has no host position.
    rig.run (stopped, 4800);
    EXPECT_FALSE (rig.run (std::nullopt, 4800).info.playing);
}

TEST (Transport, EmptyBlocksLeaveThePositionWhereItWas)
{
    Rig rig;
    rig.playRequested = true;
    // A block of zero samples advances nothing, and the first real block must still report beat
    // zero, the beat it starts on.
    rig.run (std::nullopt, 0);
    rig.run (std::nullopt, 0);
    EXPECT_DOUBLE_EQ (rig.beats.load(), 0.0);
    EXPECT_DOUBLE_EQ (rig.run (std::nullopt, 480).info.positionBeats, 0.0);
}
