/*
 * Plays songs through a Sequencer one block at a time and checks the absolute sample, lane and
 * velocity at which hits come out. A test builds a Song and hands it to a Rig, which turns sample
 * positions into beats, runs the sequencer and converts block offsets back to absolute samples.
 * The Rig keeps its Sequencer, playhead atomics and event list between calls, so successive render
 * calls continue one playback, and a position that does not follow on acts as a host jump. With
 * the default 16 sixteenths, a pattern cycle lasts 4 beats or 96000 samples, the unit behind most
 * sample numbers below.
 */
#include "engine/sequencing/Sequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tambrel;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double bpm = 120.0;
constexpr double beatsPerSample = bpm / 60.0 / sampleRate; // 120 BPM at 48 kHz: 24000 samples a beat
// A quarter of a 24000-sample beat. It is an integer so that expected positions can be compared
// exactly, without rounding.
constexpr int samplesPerSixteenth = 6000;

// A hit moved from its block onto the song's time line, so that renders with different block sizes
// can be compared directly.
struct Heard
{
    int64_t sample;
    int lane;
    float velocity;
    VoiceHit hit;
};

// Drives a Sequencer the way the block frame does, with the host position of
// every block computed from its first sample (as a host's play head reports it).
struct Rig
{
    // The sequencer works on these atomics through its links, so tests steer it by storing to them
    // and read the playhead from them after a block. They are declared before seq because members
    // are built in declaration order and destroyed in reverse, which keeps them alive for as long
    // as the sequencer.
    std::atomic<int> queuedPattern { 0 };
    std::atomic<bool> fillRequested { false };
    std::atomic<int> playingPattern { -1 };
    std::atomic<int> playingStep { -1 };
    std::atomic<int> songPosition { -1 };
    std::atomic<int> playingAbsoluteStep { 0 };
    std::atomic<bool> fillPlaying { false };

    std::unique_ptr<Sequencer> seq = std::make_unique<Sequencer> (SequencerLinks {
        queuedPattern, fillRequested, playingPattern, playingStep, songPosition, playingAbsoluteStep, fillPlaying });
    std::unique_ptr<BlockEventList> list = std::make_unique<BlockEventList>();

    // One block starting at absolute sample `start`; returns its hits with absolute samples.
    std::vector<Heard> block (const Song& song, int64_t start, int n, double beatOffset = 0.0)
    {
        return blockAt (song, start, n, beatOffset + (double) start * beatsPerSample);
    }

    // The same, with the position the host reports for the block's first sample.
    std::vector<Heard> blockAt (const Song& song, int64_t start, int n, double positionBeats)
    {
        // The list is reused from block to block, so the previous block's events must go first.
        // Otherwise old hits would be reported again, shifted to the new block's start.
        list->clear();
        TransportInfo t { true, positionBeats, bpm };
        const int written = seq->runSequencer (song, t, n, *list);
        EXPECT_EQ (written, list->count);
        std::vector<Heard> heard;
        for (int i = 0; i < list->count; ++i)
        {
            const auto& e = (*list)[i];
            EXPECT_GE (e.offset, 0);
            // An empty block still has offset 0 as a valid place, hence the limit of 1 when n is
            // 0.
            EXPECT_LT (e.offset, std::max (1, n));
            heard.push_back ({ start + e.offset, e.lane, e.hit.velocity, e.hit });
        }
        return heard;
    }

    // Samples [from, to) in blocks of blockSize, hits sorted by sample as the frame sorts them.
    // With hostPositions, each block's position is the previous one's plus the block's
    // length in beats, as many hosts and the internal transport count: it drifts from
    // start * beatsPerSample in the last bits.
    std::vector<Heard> render (const Song& song, int64_t from, int64_t to, int blockSize, bool hostPositions = false)
    {
        std::vector<Heard> all;
        double hostBeats = (double) from * beatsPerSample;
        for (int64_t s = from; s < to; s += blockSize)
        {
            // The last block is cut short so that the render ends exactly at `to`: from 0 to 6000
            // in blocks of 512 gives eleven full blocks and one of 368. The next render call can
            // then start at `to` without a gap or an overlap.
            const int n = (int) std::min<int64_t> (blockSize, to - s);
            auto h = hostPositions ? blockAt (song, s, n, hostBeats) : block (song, s, n);
            // Adding up block lengths is deliberate, since the accumulated rounding is what the
            // boundary test needs. Without hostPositions the sum is not used.
            hostBeats += n * beatsPerSample;
            all.insert (all.end(), h.begin(), h.end());
        }
        // Hits on the same sample keep the order in which the sequencer wrote them. Tests that
        // compare two renders index by index depend on this when several lanes hit together.
        std::stable_sort (all.begin(), all.end(), [] (const Heard& a, const Heard& b) { return a.sample < b.sample; });
        return all;
    }
};

std::vector<int64_t> samplesOf (const std::vector<Heard>& hits, int lane)
{
    std::vector<int64_t> out;
    for (const auto& h : hits)
        if (h.lane == lane)
            out.push_back (h.sample);
    return out;
}

// Timing and velocity jitter are off, so a hit's sample follows from grid, swing, nudge, repeats
// and flam alone. Everything else stays at the Song defaults.
std::unique_ptr<Song> straightSong()
{
    auto song = std::make_unique<Song>();
    song->humanize = 0.0f;
    return song;
}

// A step sounds when its velocity is above 0, so setting the velocity is enough to switch it on.
// Steps not listed keep what they had.
void setRow (Pattern& p, int lane, std::initializer_list<int> steps, uint8_t velocity = 100)
{
    for (int s : steps)
        p.steps[(size_t) lane][(size_t) s].velocity = velocity;
}

// Goes up to maxSteps rather than the pattern's length, so a test may change the length afterwards
// and still find every step switched on.
void fillRow (Pattern& p, int lane, uint8_t velocity = 100)
{
    for (int s = 0; s < maxSteps; ++s)
        p.steps[(size_t) lane][(size_t) s].velocity = velocity;
}
} // namespace

TEST (Sequencer, FirstBlockSchedulesOnlyStepZeroAndStepOneLandsInTheTwelfthBlock)
{
    auto song = straightSong();
    setRow (song->patterns[0], 0, { 0, 1 });
    Rig rig;

    auto first = rig.block (*song, 0, 512);
    ASSERT_EQ (first.size(), 1u);
    EXPECT_EQ (first[0].sample, 0);
    // stepIndex names the next step to schedule. The block covers about 0.021 beat, so step 1 at
    // beat 0.25 has to wait for a later call.
    EXPECT_EQ (rig.seq->state().stepIndex, 1) << "step 1 (beat 0.25) is beyond the first block's look-ahead";

    // Blocks 1 to 10 end at sample 11 * 512 = 5632, still 368 samples short of step 1 at 6000.
    for (int b = 1; b < 11; ++b)
        EXPECT_TRUE (rig.block (*song, b * 512, 512).empty());
    rig.list->clear();
    TransportInfo t { true, 11 * 512 * beatsPerSample, bpm };
    // Called directly instead of through block() because the raw offset inside the block is
    // wanted: 5632 + 368 = 6000.
    ASSERT_EQ (rig.seq->runSequencer (*song, t, 512, *rig.list), 1);
    EXPECT_EQ ((*rig.list)[0].offset, 368);
}

// Each row is one lane-0 setup, checked at the sample where every hit lands in the first cycle.
TEST (Sequencer, SwingNudgeRepeatsAndFlamsLandOnExactSamples)
{
    struct Case
    {
        const char* what;
        // A plain function pointer suffices because the lambdas below capture nothing.
        void (*setup) (Song&);
        std::vector<int64_t> expected;
        std::vector<float> velocities; // empty: every hit at 100/127
    };
    const int64_t st = samplesPerSixteenth;
    // The expected samples follow from a 6000-sample step. Swing delays by (swing - 50) / 50 of a
    // step, so 66 gives 0.32 * 6000 = 1920 and the cap of 75 gives 3000. Nudge is in hundredths of
    // a step, repeats divide the step evenly, and the flam's 1056 samples are 22 ms. A triplet
    // step is a third of a beat, 8000 samples.
    const std::vector<Case> cases = {
        { "straight grid with humanize 0", [] (Song& s) { setRow (s.patterns[0], 0, { 0, 1, 2, 3 }); },
          { 0, st, 2 * st, 3 * st }, {} },
        { "song swing 66 delays odd steps by 1920 samples", [] (Song& s) { s.swing = 66; setRow (s.patterns[0], 0, { 0, 1, 2, 3 }); },
          { 0, st + 1920, 2 * st, 3 * st + 1920 }, {} },
        { "pattern swing 48 falls back to the song's 66", [] (Song& s) { s.swing = 66; s.patterns[0].swing = 48; setRow (s.patterns[0], 0, { 0, 1 }); },
          { 0, st + 1920 }, {} },
        { "pattern swing 66 beats the song's 50", [] (Song& s) { s.patterns[0].swing = 66; setRow (s.patterns[0], 0, { 0, 1 }); },
          { 0, st + 1920 }, {} },
        { "no swing on a triplet grid", [] (Song& s) { s.swing = 66; s.patterns[0].resolution = 1; setRow (s.patterns[0], 0, { 0, 1 }); },
          { 0, 8000 }, {} },
        { "a set file's swing of 1000 plays as 75", [] (Song& s) { s.patterns[0].swing = 1000; setRow (s.patterns[0], 0, { 0, 1 }); },
          { 0, st + st / 2 }, {} },
        { "nudge +50 is half a step late", [] (Song& s) { setRow (s.patterns[0], 0, { 1 }); s.patterns[0].steps[0][1].nudge = 50; },
          { st + st / 2 }, {} },
        { "nudge -50 is half a step early", [] (Song& s) { setRow (s.patterns[0], 0, { 1 }); s.patterns[0].steps[0][1].nudge = -50; },
          { st / 2 }, {} },
        { "4 repeats are 1500 samples apart", [] (Song& s) { setRow (s.patterns[0], 0, { 1 }); s.patterns[0].steps[0][1].repeats = 4; },
          { st, st + 1500, st + 3000, st + 4500 }, {} },
        { "repeats on a swung step start on the swung time", [] (Song& s) { s.swing = 66; setRow (s.patterns[0], 0, { 1 }); s.patterns[0].steps[0][1].repeats = 2; },
          { st + 1920, st + 1920 + 3000 }, {} },
        { "a flam's grace hit is 1056 samples early at 0.45 of the velocity", [] (Song& s) { setRow (s.patterns[0], 0, { 1 }); s.patterns[0].steps[0][1].flam = true; },
          { st - 1056, st }, { 0.45f * 100.0f / 127.0f, 100.0f / 127.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto song = straightSong();
        c.setup (*song);
        Rig rig;
        // Exactly one cycle, so the next cycle's step 1 cannot add hits, not even when it is
        // nudged half a step early.
        const auto hits = rig.render (*song, 0, 4 * 24000, 256);
        EXPECT_EQ (samplesOf (hits, 0), c.expected);
        // The index relies on render's sorting: the grace hit comes before its main hit, so its
        // lower velocity stands first in the table.
        for (size_t i = 0; i < hits.size(); ++i)
            EXPECT_FLOAT_EQ (hits[i].velocity, c.velocities.empty() ? 100.0f / 127.0f : c.velocities[i]);
    }
}

TEST (Sequencer, ChanceIsOneReproducibleDrawPerStep)
{
    struct Case { int chance; int cycles; int expectedPlays; };
    // Lane 0, step 0 of the fresh sequencer's first cycle draws hashPercent (0, 0, 0) = 93.38.
    const Case cases[] = { { 50, 1, 0 }, { 93, 1, 0 }, { 94, 1, 1 }, { 100, 8, 8 }, { 0, 8, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chance);
        auto song = straightSong();
        setRow (song->patterns[0], 0, { 0 });
        song->patterns[0].steps[0][0].chance = (uint8_t) c.chance;
        song->patterns[0].steps[0][0].repeats = 3;
        song->patterns[0].steps[0][0].flam = true;
        Rig rig;
        // Stop before the next cycle's flam, 1056 samples ahead of its step 0.
        const auto hits = rig.render (*song, 0, c.cycles * 96000 - 1500, 512);
        // A playing step gives 3 repeats and 1 grace hit. The first cycle's grace hit would fall
        // before sample 0, yet the count of 4 requires it to sound as well, no earlier than the
        // first sample.
        EXPECT_EQ ((int) hits.size(), c.expectedPlays * 4) << "repeats and flam follow the step's one draw";
    }

    // Later cycles draw afresh: a 50 % step neither always nor never plays.
    auto song = straightSong();
    setRow (song->patterns[0], 0, { 0 });
    song->patterns[0].steps[0][0].chance = 50;
    Rig rig;
    // The draws are hashed, not random, so this count is the same on each run. The bounds are
    // wide, around an expected 32 of 64, and only rule out a draw that is stuck or strongly
    // biased.
    const auto plays = rig.render (*song, 0, 64 * 96000, 4096).size();
    EXPECT_GT (plays, 16u);
    EXPECT_LT (plays, 48u);
}

TEST (Sequencer, HitsDoNotDependOnTheBlockSize)
{
    // Humanize stays on here, unlike in straightSong, because the jitter too must depend on the
    // step and cycle and not on how the time line is cut into blocks.
    auto song = std::make_unique<Song>();
    song->humanize = 0.7f;
    song->swing = 62;
    auto& p = song->patterns[0];
    setRow (p, 0, { 0, 3, 4, 7, 8, 11, 12, 15 });
    setRow (p, 1, { 1, 2, 5, 9, 13, 14 }, 80);
    p.steps[1][5].repeats = 3;
    p.steps[1][9].flam = true;
    p.steps[1][13].nudge = -50; // its hit lies before its step's grid
    p.steps[2][0].velocity = 90;
    p.steps[2][0].chance = 60;
    // Lengths 3 and 5 do not divide 16, so these lanes start each new cycle on a different step
    // and the lane offset has to carry over correctly at every block size.
    p.laneLength[2] = 3;
    setRow (p, 3, { 0, 1, 2, 3, 4 }, 127);
    p.laneLength[3] = 5;
    p.moves.push_back ({ 0, 4, param::pitch, 0.7f });

    Rig reference;
    // One-sample blocks leave offset 0 as the only choice, so the reference shows each hit's
    // sample without any placement inside a block.
    const auto expected = reference.render (*song, 0, 6 * 96000, 1);
    ASSERT_GT (expected.size(), 60u);

    for (int blockSize : { 64, 480, 1024 })
    {
        SCOPED_TRACE (blockSize);
        Rig rig;
        const auto hits = rig.render (*song, 0, 6 * 96000, blockSize);
        ASSERT_EQ (hits.size(), expected.size());
        // Velocities are compared exactly: the same step in the same cycle must go through the
        // same arithmetic, whatever the block size.
        for (size_t i = 0; i < hits.size(); ++i)
        {
            EXPECT_EQ (hits[i].sample, expected[i].sample);
            EXPECT_EQ (hits[i].lane, expected[i].lane);
            EXPECT_EQ (hits[i].velocity, expected[i].velocity);
            EXPECT_EQ (hits[i].hit.moveCount, expected[i].hit.moveCount);
        }
    }
}

TEST (Sequencer, LocateLandsOnTheFirstStepAtOrAfterThePosition)
{
    auto song = straightSong();
    // Each item is a pattern and its number of plays. Pattern 0 fills beats 0 to 8 in two plays
    // and pattern 1 fills beats 8 to 12, so the chain lasts 12 beats.
    song->chain = { { 0, 2 }, { 1, 1 } };
    song->patterns[1].length = 12;
    song->patterns[1].resolution = 1; // 12 triplet eighths: 4 beats

    struct Case { const char* what; bool songMode; bool loop; double pos; bool ended; double cycleStart; int step; int lane; int chainIndex; int chainRepeat; };
    // Beat 5.1 is 1.1 beats into its cycle, or 4.4 steps, which rounds up to 5. Beat 9.5 is 1.5
    // beats into the triplet pattern, or 4.5 steps, again 5. The lane offset counts the steps of
    // earlier plays of the same pattern: 16 after one cycle, and 0 again when the chain moves to
    // another item or loops.
    const Case cases[] = {
        { "pattern mode inside cycle 1", false, true, 5.0, false, 4.0, 4, 16, 0, 0 },
        { "pattern mode between steps rounds up", false, true, 5.1, false, 4.0, 5, 16, 0, 0 },
        { "chain: B's cycle from beat 8", true, true, 9.5, false, 8.0, 5, 0, 1, 0 },
        { "chain: second repeat of A", true, true, 4.0, false, 4.0, 0, 16, 0, 1 },
        { "chain loops: beat 13 is A again", true, true, 13.0, false, 12.0, 4, 0, 0, 0 },
        { "chain without loop ends past 12", true, false, 13.0, true, 0, 0, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        song->songMode = c.songMode;
        song->loopSong = c.loop;
        Rig rig;
        rig.seq->locate (*song, c.pos);
        const auto& s = rig.seq->state();
        EXPECT_TRUE (s.sequencerStarted);
        EXPECT_EQ (s.sequenceEnded, c.ended);
        // Once the sequence has ended there is no current cycle, so the remaining fields are not
        // checked.
        if (c.ended)
            continue;
        EXPECT_DOUBLE_EQ (s.cycleStart, c.cycleStart);
        EXPECT_EQ (s.stepIndex, c.step);
        EXPECT_EQ (s.laneOffset, c.lane);
        if (c.songMode)
        {
            EXPECT_EQ (s.chainIndex, c.chainIndex);
            EXPECT_EQ (s.chainRepeat, c.chainRepeat);
        }
    }
}

TEST (Sequencer, QueuedPatternStartsWhenThePlayingOneEnds)
{
    auto song = straightSong();
    // Each pattern plays on a lane of its own, so the lane of a hit tells which pattern produced
    // it.
    fillRow (song->patterns[0], 0);
    fillRow (song->patterns[1], 1);
    Rig rig;

    rig.render (*song, 0, 6 * 6000, 512);
    EXPECT_EQ (rig.playingPattern.load(), 0);
    EXPECT_EQ (rig.songPosition.load(), -1);
    // Queued at step 6 of the first cycle. The remaining ten steps must still come from pattern 0
    // before the switch at sample 96000.
    rig.queuedPattern = 1;
    const auto hits = rig.render (*song, 6 * 6000, 2 * 96000, 512);

    for (const auto& h : hits)
        EXPECT_EQ (h.lane, h.sample < 96000 ? 0 : 1) << "at sample " << h.sample;
    EXPECT_EQ (samplesOf (hits, 1).front(), 96000);
    EXPECT_EQ (rig.playingPattern.load(), 1);
    // The render ends at 192000, just before step 0 of the next cycle, so the playhead must still
    // show the last step although scheduling looks ahead.
    EXPECT_EQ (rig.playingStep.load(), 15);
}

TEST (Sequencer, FillPlaysOnceInPlaceOfTheNextCycle)
{
    auto song = straightSong();
    song->patterns[0].fill = 5;
    fillRow (song->patterns[0], 0);
    fillRow (song->patterns[5], 5);
    // A lane whose length does not divide 16 would continue at a shifted step if the offset were
    // carried into the fill or out of it.
    song->patterns[0].laneLength[0] = 5;
    Rig rig;

    rig.render (*song, 0, 6000, 512);
    rig.fillRequested = true;
    // Ends just before the fill's step 1 at sample 102000, so the fill has played only its step 0.
    // With a carried lane offset, the absolute step would be 16 instead of 0.
    auto hits = rig.render (*song, 6000, 96000 + 6000, 512);
    EXPECT_FALSE (rig.fillRequested.load()) << "consumed at the cycle end";
    EXPECT_TRUE (rig.fillPlaying.load());
    EXPECT_EQ (rig.playingPattern.load(), 5);
    EXPECT_EQ (rig.playingAbsoluteStep.load(), 0) << "a fill starts its lanes afresh";

    hits = rig.render (*song, 96000 + 6000, 2 * 96000 + 6000, 512);
    for (const auto& h : hits)
        EXPECT_EQ (h.lane, h.sample < 2 * 96000 ? 5 : 0) << "at sample " << h.sample;
    EXPECT_FALSE (rig.fillPlaying.load());
    EXPECT_EQ (rig.playingPattern.load(), 0);
    EXPECT_EQ (rig.seq->state().laneOffset, 0) << "the pattern after a fill starts its lanes afresh";

    // A request on a pattern without a fill is simply forgotten at the next cycle end.
    song->patterns[0].fill = -1;
    rig.fillRequested = true;
    // Runs over several cycle ends, so the request has been dropped and the pattern has gone on
    // repeating. As many hits on lane 0 as in total means that nothing came from the fill's lane
    // 5.
    hits = rig.render (*song, 2 * 96000 + 6000, 5 * 96000, 512);
    EXPECT_FALSE (rig.fillRequested.load());
    EXPECT_EQ (samplesOf (hits, 0).size(), hits.size());
}

TEST (Sequencer, SongModeWalksTheChainAndStopsAtItsEndWithoutLoop)
{
    auto song = straightSong();
    song->songMode = true;
    song->loopSong = false;
    // Two 4-beat plays of pattern 2 end at sample 192000, and the 2-beat pattern 7 ends at 240000.
    // The 12-beat render goes 2 beats past that, which shows the silence after the end.
    song->chain = { { 2, 2 }, { 7, 1 } };
    setRow (song->patterns[2], 2, { 0 });
    setRow (song->patterns[7], 7, { 0, 4 });
    song->patterns[7].length = 8; // two beats

    Rig rig;
    const auto hits = rig.render (*song, 0, 12 * 24000, 480);
    EXPECT_EQ (samplesOf (hits, 2), (std::vector<int64_t> { 0, 96000 }));
    EXPECT_EQ (samplesOf (hits, 7), (std::vector<int64_t> { 192000, 216000 }));
    EXPECT_EQ (hits.size(), 4u);
    EXPECT_TRUE (rig.seq->state().sequenceEnded);
    EXPECT_EQ (rig.songPosition.load(), 1) << "keeps the last item until the transport stops";

    rig.seq->stop();
    EXPECT_EQ (rig.songPosition.load(), -1);
    EXPECT_EQ (rig.playingStep.load(), -1);
    EXPECT_EQ (rig.playingPattern.load(), -1);

    song->loopSong = true;
    // A new rig starts from a clean state, since the first one has already played to its end. With
    // looping, pattern 2 returns at 240000; its second play at 336000 lies beyond the render.
    Rig looping;
    const auto looped = looping.render (*song, 0, 12 * 24000, 480);
    EXPECT_EQ (samplesOf (looped, 2), (std::vector<int64_t> { 0, 96000, 240000 }));
}

TEST (Sequencer, LaneOfItsOwnLengthCyclesAcrossPatternCycles)
{
    auto song = straightSong();
    auto& p = song->patterns[0];
    for (int s = 0; s < 5; ++s)
        p.steps[0][(size_t) s].velocity = (uint8_t) (10 * (s + 1));
    p.laneLength[0] = 5;

    Rig rig;
    const auto hits = rig.render (*song, 0, 3 * 96000, 1000);
    // Three cycles of 16 steps, all of them sounding, so the hit index equals the running pattern
    // step used in the modulo below.
    ASSERT_EQ (hits.size(), 48u);
    for (size_t n = 0; n < hits.size(); ++n)
        EXPECT_FLOAT_EQ (hits[n].velocity, (float) (10 * (n % 5 + 1)) / 127.0f) << "pattern step " << n;
    // Two cycles are 32 steps and 32 mod 5 is 2, whose velocity is 30.
    EXPECT_FLOAT_EQ (hits[32].velocity, 30.0f / 127.0f) << "third cycle's step 0 plays the lane's step 2";
}

TEST (Sequencer, HostJumpsRelocateAndSmallDriftDoesNot)
{
    auto song = straightSong();
    auto& p = song->patterns[0];
    // Every step gets a velocity of its own, so a hit's velocity tells which step was played.
    for (int s = 0; s < 16; ++s)
        p.steps[0][(size_t) s].velocity = (uint8_t) (s + 1);

    // Starting the host at beat 37.5 plays cycle 9's step 6 on the first sample.
    {
        Rig rig;
        // Beat 37.5 is nine cycles of 4 beats plus 1.5 beats, and 1.5 / 0.25 is step 6, with
        // velocity 7. The offset makes sample 0 of the rig fall on that beat.
        const auto hits = rig.block (*song, 0, 512, 37.5);
        ASSERT_EQ (hits.size(), 1u);
        EXPECT_EQ (hits[0].sample, 0);
        EXPECT_FLOAT_EQ (hits[0].velocity, 7.0f / 127.0f);
        EXPECT_EQ (rig.playingAbsoluteStep.load(), 6 + 16 * 9);
    }

    // Looping back from beat 8 to 0: hits scheduled past beat 8 are dropped, step 0 plays again.
    {
        Rig rig;
        const int64_t loopEnd = 8 * 24000;
        rig.render (*song, 0, loopEnd, 500);
        // Makes sure that look-ahead has really queued something for the old position; otherwise
        // the jump below would have nothing to drop.
        EXPECT_GT (rig.seq->scheduledCount(), 0);
        const auto again = rig.render (*song, 0, 6000, 500);
        ASSERT_EQ (again.size(), 1u);
        EXPECT_EQ (again[0].sample, 0);
        EXPECT_FLOAT_EQ (again[0].velocity, 1.0f / 127.0f);
    }

    // Step 2 (sample 12000) lies in the gap between block 24's end and block 25's
    // start when odd blocks start late: within 0.002 beat the schedule runs on and
    // the step sounds late; beyond it the sequencer relocates past the step.
    struct Wobble { double beats; bool step2Heard; };
    // At 24000 samples a beat the limit of 0.002 beat is 48 samples. The two wobbles are 36 and 60
    // samples, one on each side.
    for (const Wobble w : { Wobble { 0.0015, true }, Wobble { 0.0025, false } })
    {
        SCOPED_TRACE (w.beats);
        Rig rig;
        bool heard = false;
        // Block 25 is the first to start at or after step 2, and being odd it reports a late
        // position. If the hit survives, it comes out at the block's offset 0, which the rig
        // records as sample 12000.
        for (int b = 0; b < 200; ++b)
            for (const auto& h : rig.block (*song, b * 480, 480, (b % 2) * w.beats))
                heard = heard || (h.sample == 12000 && h.velocity == 3.0f / 127.0f);
        EXPECT_EQ (heard, w.step2Heard);
    }
}

// Shortening the playing pattern or making it finer moves its unplayed steps
// into the past; they must not all fire on one sample.
TEST (Sequencer, EditsThatMoveTheGridBehindTheTransportDoNotBurst)
{
    struct Case { const char* what; int newLength; int newResolution; int64_t editAt; int64_t spacing; };
    const Case cases[] = {
        { "64 steps cut to 16 at beat 10", 16, 2, 10 * 24000, 6000 },
        { "64 steps cut to 4 at beat 10.1", 4, 2, 242400, 6000 },
        { "sixteenths made thirty-seconds at beat 5", 64, 4, 5 * 24000, 3000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto song = straightSong();
        // 64 sixteenths last 16 beats, so each edit falls inside the first cycle and the transport
        // has not wrapped yet.
        song->patterns[0].length = 64;
        fillRow (song->patterns[0], 0);
        Rig rig;
        auto hits = rig.render (*song, 0, c.editAt, 480);

        // Edits a copy and swaps it in between two blocks while the rig plays on, so the sequencer
        // meets the new grid with the old cycle position.
        auto edited = std::make_unique<Song> (*song);
        edited->patterns[0].length = c.newLength;
        edited->patterns[0].resolution = c.newResolution;
        int64_t last = hits.back().sample;
        int heard = 0;
        for (int64_t s = c.editAt; s < c.editAt + 4 * 24000; s += 480)
        {
            const auto block = rig.block (*edited, s, 480);
            // Even the finest spacing of 3000 samples is longer than a 480-sample block, so two
            // hits in one block mean that overdue steps were fired together.
            EXPECT_LE (block.size(), 1u) << "burst in the block at " << s;
            for (const auto& h : block)
            {
                // The first comparison spans the edit itself, because `last` starts as the final
                // hit of the unedited song.
                EXPECT_GE (h.sample - last, c.spacing) << "hit at " << h.sample;
                last = h.sample;
                ++heard;
            }
        }
        // Four beats hold 16 hits at a spacing of 6000 or 32 at 3000. Up to two may be lost while
        // the sequencer finds its place on the new grid.
        EXPECT_GE (heard, 4 * 24000 / c.spacing - 2) << "keeps playing on the changed grid";
        EXPECT_EQ (last % c.spacing, 0);
    }
}

TEST (Sequencer, AtMost432HitsLeaveInOneBlock)
{
    auto song = straightSong();
    auto& p = song->patterns[0];
    p.resolution = 4;
    // Each step expands to 8 repeats and a grace hit. Over the 8 steps of one beat on 16 lanes
    // that is 16 * 8 * 9 = 1152 hits, far above the limit of 432.
    for (int lane = 0; lane < 16; ++lane)
        for (int s = 0; s < 16; ++s)
            p.steps[(size_t) lane][(size_t) s] = Step { 127, 100, 8, 0, 0, true, false };

    Rig rig;
    const auto hits = rig.block (*song, 0, 24000);
    EXPECT_EQ (hits.size(), 432u);
    EXPECT_LE (rig.seq->scheduledCount(), Sequencer::scheduleCapacity);
}

TEST (Sequencer, StopClearsThePlayheadAndTheNextStartLocatesAfresh)
{
    auto song = straightSong();
    setRow (song->patterns[0], 0, { 0, 8 });
    Rig rig;
    rig.render (*song, 0, 30000, 512);
    // Step 4 has no hit, so the playhead follows the grid and not the sounding steps.
    EXPECT_EQ (rig.playingStep.load(), 4);
    const auto cyclesBefore = rig.seq->state().cycleCount;

    rig.seq->stop();
    EXPECT_EQ (rig.seq->scheduledCount(), 0);
    EXPECT_FALSE (rig.seq->state().sequencerStarted);
    EXPECT_EQ (rig.playingStep.load(), -1);
    EXPECT_FALSE (rig.fillPlaying.load());

    const auto restart = rig.render (*song, 0, 6000, 512);
    ASSERT_EQ (restart.size(), 1u);
    EXPECT_EQ (restart[0].sample, 0);
    // The counter can be compared for equality because neither render reaches the end of its
    // cycle.
    EXPECT_EQ (rig.seq->state().cycleCount, cyclesBefore) << "a locate never resets the cycle counter";
}

// Hosts compute a block's position in their own way; a hit that falls exactly on a
// block boundary must still sound on its own sample, not on the earlier block's last.
TEST (Sequencer, AHitOnABlockBoundaryLandsOnTheSameSampleWhateverTheBlockSize)
{
    auto song = straightSong();
    fillRow (song->patterns[0], 0);
    // The nudged hits lie at 30000 - 780 = 29220 and 54000 + 420 = 54420, which puts them inside
    // blocks while the plain steps can fall on boundaries.
    song->patterns[0].steps[0][5].nudge = -13;
    song->patterns[0].steps[0][9].nudge = 7;

    Rig reference;
    const auto expected = samplesOf (reference.render (*song, 0, 2 * 96000, 1), 0);
    ASSERT_EQ (expected.size(), 32u);
    EXPECT_EQ (expected[4], 24000) << "beat 1";

    // With blocks of 100 and 1000 every plain step starts a block, and with 64 every full beat
    // does, since 24000 / 64 = 375. Those are the places where a rounding error in the host
    // position could move a hit into the block before.
    for (int blockSize : { 64, 512, 100, 1000 })
    {
        SCOPED_TRACE (blockSize);
        Rig rig;
        EXPECT_EQ (samplesOf (rig.render (*song, 0, 2 * 96000, blockSize, true), 0), expected);
    }
}

// A host that keeps saying "playing" while its position stands still must not retrigger
// the step at that position every block.
TEST (Sequencer, AStalledHostPositionPlaysItsStepOnceAndResumesWhenItMoves)
{
    auto song = straightSong();
    fillRow (song->patterns[0], 0);

    // The host moves on from the stalled block's start, or from its end.
    for (const int64_t resumeAt : { 6000, 6512 })
    {
        SCOPED_TRACE (resumeAt);
        Rig rig;
        const auto first = rig.block (*song, 6000, 512);
        ASSERT_EQ (first.size(), 1u);
        EXPECT_EQ (first[0].sample, 6000);
        // The sequencer has to remember that step 1 was played, as the position alone looks the
        // same in each of these blocks.
        for (int b = 0; b < 94; ++b)
            EXPECT_TRUE (rig.block (*song, 6000, 512).empty()) << "stalled block " << b;

        // Resuming at 6000 covers step 1's sample once more, yet it must not sound again. The
        // extra 100 samples let the hit at 18000 come out.
        const auto hits = rig.render (*song, resumeAt, 3 * 6000 + 100, 512);
        EXPECT_EQ (samplesOf (hits, 0), (std::vector<int64_t> { 12000, 18000 }));
    }
}

// An empty block at a position past a scheduled hit: the hit is due and comes out at
// the only place an empty block has, its first sample, and only once.
TEST (Sequencer, AnEmptyBlockTakesADueHitAtItsFirstSample)
{
    auto song = straightSong();
    setRow (song->patterns[0], 0, { 1, 2 });
    Rig rig;
    EXPECT_TRUE (rig.render (*song, 0, 5990, 599).empty());

    // The previous block ended at 5990, so the position has skipped 20 samples, about 0.0008 beat.
    // That is below the 0.002 beat that would relocate the sequencer and lose the hit.
    const auto empty = rig.block (*song, 6010, 0);
    ASSERT_EQ (empty.size(), 1u);
    EXPECT_EQ (empty[0].sample, 6010);
    EXPECT_EQ (rig.playingStep.load(), 1);

    // Starts at the same position as the empty block, so a hit at 6010 here would mean that the
    // due hit had not been removed from the schedule.
    const auto next = rig.render (*song, 6010, 12010, 500);
    EXPECT_EQ (samplesOf (next, 0), (std::vector<int64_t> { 12000 }));
}

// Hits find their step's moves through an index of the playing pattern; it must follow
// a new document and a fill's own pattern.
TEST (Sequencer, HitsCarryTheMovesOfTheDocumentAndPatternTheyPlay)
{
    auto song = straightSong();
    fillRow (song->patterns[0], 0);
    fillRow (song->patterns[3], 0);
    song->patterns[0].fill = 3;
    song->patterns[0].moves.push_back ({ 0, 2, param::decay, 0.25f });
    song->patterns[3].moves.push_back ({ 0, 2, param::decay, 0.75f });
    Rig rig;

    // Returns -1 for a hit that does not carry exactly one move and -2 when no hit lies on the
    // sample, so a failure shows which of the two went wrong.
    auto movedValue = [] (const std::vector<Heard>& hits, int64_t sample)
    {
        for (const auto& h : hits)
            if (h.sample == sample)
                return h.hit.moveCount == 1 ? h.hit.moves[0].value : -1.0f;
        return -2.0f;
    };

    EXPECT_EQ (movedValue (rig.render (*song, 0, 24000, 512), 12000), 0.25f);

    // The editor records a new value: the next snapshot carries a higher version.
    auto edited = std::make_unique<Song> (*song);
    edited->patterns[0].moves[0].value = 0.5f;
    // The index of moves is followed by version, so a changed move needs a new version to be
    // noticed.
    ++edited->version;
    rig.fillRequested = true;
    const auto hits = rig.render (*edited, 24000, 2 * 96000, 512);
    EXPECT_EQ (movedValue (hits, 96000 + 12000), 0.75f) << "the fill plays its own moves";
    // Back on pattern 0 after the fill: 0.5 shows that the index left the fill's moves and also
    // took up the edited value.
    EXPECT_EQ (movedValue (rig.render (*edited, 2 * 96000, 3 * 96000, 512), 2 * 96000 + 12000), 0.5f);
}
