/*
 * Expands single steps into timed hits and checks their times, velocities and other values without
 * running a Sequencer. Expansion holds a song and fills a StepContext from it, then scheduleLane
 * writes the events for one lane into a buffer and returns how many there are. Most tests set
 * humanize to 0 so that results are exact; the jitter and the hash behind the draws are tested
 * directly through humanizeHit and hashPercent.
 */
#include "engine/sequencing/StepExpansion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace tambrel;

namespace
{
// One step of pattern 0 expanded at 120 BPM, resolution 2, at the given cycle position.
struct Expansion
{
    std::unique_ptr<Song> song = std::make_unique<Song>();
    Pattern& pattern = song->patterns[0];
    std::unique_ptr<StepMoveIndex> moves = std::make_unique<StepMoveIndex>();
    Step& step (int lane, int index) { return pattern.steps[(size_t) lane][(size_t) index]; }

    std::vector<ScheduledEvent> run (int lane, int stepIndex, uint32_t cycle = 0, int laneOffset = 0, double grid = 0.0)
    {
        // Tests add moves between runs without raising song->version, so follow would get no sign
        // of the change. Forgetting first makes it index the pattern afresh.
        moves->forget();
        moves->follow (pattern, song->version);
        StepContext ctx;
        ctx.song = song.get();
        ctx.pattern = &pattern;
        ctx.moves = moves.get();
        ctx.stepIndex = stepIndex;
        ctx.laneOffset = laneOffset;
        ctx.cycleCount = cycle;
        ctx.grid = grid;
        // Fixed at a sixteenth even when a test changes the pattern's resolution, so expected
        // times can be worked out with 0.25 throughout.
        ctx.stepLen = 0.25;
        ctx.bpm = 120.0;
        std::vector<ScheduledEvent> out (maxEventsPerLane);
        // The buffer starts at the largest size a lane can need and is then cut to the number of
        // events written.
        out.resize ((size_t) scheduleLane (ctx, lane, out.data(), maxEventsPerLane));
        return out;
    }
};
} // namespace

TEST (StepExpansion, HashPercentMatchesItsCheckValues)
{
    // Fixed values pin the hash itself: a change to it would alter which steps play in existing
    // songs.
    EXPECT_FLOAT_EQ (hashPercent (0, 0, 0), 93.38f);
    EXPECT_FLOAT_EQ (hashPercent (1, 2, 3), 56.58f);
    EXPECT_FLOAT_EQ (hashPercent (5, 7, 11), 23.89f);
    // Wrap-around, not overflow, at the top of the counters.
    EXPECT_FLOAT_EQ (hashPercent (0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), 16.4f);
}

TEST (StepExpansion, StepFieldsBecomeHitValues)
{
    struct Case { const char* what; Step step; float velocity; float strike; bool dead; int hits; };
    // Strike 0 means no position of its own and gives -1; other values map as (strike - 1) / 100,
    // so 51 gives 0.5. Velocity is divided by 127. Repeats are held to 1 to 8, and a chance above
    // 100 counts as 100.
    const Case cases[] = {
        { "off step", Step { 0, 100, 1, 0, 0, false, false }, 0, 0, false, 0 },
        { "own strike position", Step { 127, 100, 1, 0, 0, false, false }, 1.0f, -1.0f, false, 1 },
        { "strike 1 is the centre", Step { 64, 100, 1, 0, 1, false, true }, 64.0f / 127.0f, 0.0f, true, 1 },
        { "strike 51 is halfway", Step { 64, 100, 1, 0, 51, false, false }, 64.0f / 127.0f, 0.5f, false, 1 },
        { "strike 101 is the edge", Step { 64, 100, 1, 0, 101, false, false }, 64.0f / 127.0f, 1.0f, false, 1 },
        { "repeats 0 counts as 1", Step { 30, 100, 0, 0, 0, false, false }, 30.0f / 127.0f, -1.0f, false, 1 },
        { "repeats 200 count as 8", Step { 30, 100, 200, 0, 0, false, false }, 30.0f / 127.0f, -1.0f, false, 8 },
        { "chance 250 counts as 100", Step { 30, 250, 1, 0, 0, false, false }, 30.0f / 127.0f, -1.0f, false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Expansion x;
        x.song->humanize = 0.0f;
        x.step (4, 0) = c.step;
        const auto events = x.run (4, 0);
        ASSERT_EQ ((int) events.size(), c.hits);
        // The off step yields no events, so its other expected values are not looked at.
        for (const auto& e : events)
        {
            EXPECT_EQ (e.lane, 4);
            EXPECT_EQ (e.hit.velocity, c.velocity) << "humanize 0 leaves the velocity exact and unclamped";
            EXPECT_EQ (e.hit.strike, c.strike);
            EXPECT_EQ (e.hit.dead, c.dead);
        }
    }
}

TEST (StepExpansion, FlamFollowsTheRepeatsNeverDeadWithTheSameMoves)
{
    Expansion x;
    x.song->humanize = 0.0f;
    x.step (2, 3) = Step { 100, 100, 4, 0, 21, true, true };
    x.pattern.moves.push_back ({ 2, 3, param::decay, 0.9f });

    const auto events = x.run (2, 3, 0, 0, 0.75);
    // The grace hit is written last although it is the earliest in time, so the output is not
    // sorted by time.
    ASSERT_EQ (events.size(), 5u);
    for (int j = 0; j < 4; ++j)
    {
        // Four repeats share a 0.25-beat step, which sets them 0.0625 beat apart from the grid at
        // 0.75.
        EXPECT_DOUBLE_EQ (events[(size_t) j].time, 0.75 + 0.0625 * j);
        EXPECT_TRUE (events[(size_t) j].hit.dead);
    }
    const auto& grace = events[4];
    // 0.044 beat is 22 ms at 120 BPM. The grace hit keeps the strike, (21 - 1) / 100 = 0.2, but
    // not the dead flag.
    EXPECT_DOUBLE_EQ (grace.time, 0.75 - 0.044);
    EXPECT_FLOAT_EQ (grace.hit.velocity, 0.45f * 100.0f / 127.0f);
    EXPECT_FALSE (grace.hit.dead);
    EXPECT_FLOAT_EQ (grace.hit.strike, 0.2f);
    ASSERT_EQ (grace.hit.moveCount, 1);
    EXPECT_EQ (grace.hit.moves[0].param, param::decay);

    // A full queue keeps the first events in order and drops the rest.
    StepContext ctx;
    ctx.song = x.song.get();
    ctx.pattern = &x.pattern;
    ctx.moves = x.moves.get();
    ctx.stepIndex = 3;
    ScheduledEvent two[2];
    // Room for two of the five events: the first two repeats fit, and the other two and the grace
    // hit are dropped. The return value counts what was written, not what was wanted.
    EXPECT_EQ (scheduleLane (ctx, 2, two, 2), 2);
    EXPECT_EQ (two[1].time, 0.0625);
}

TEST (StepExpansion, HitsCarryTheFirstEightMovesOfTheirLaneStep)
{
    Expansion x;
    x.song->humanize = 0.0f;
    x.step (1, 2).velocity = 100;
    x.pattern.moves.push_back ({ 1, 3, param::pitch, 0.1f });  // other step
    x.pattern.moves.push_back ({ 0, 2, param::pitch, 0.1f });  // other lane
    for (int i = 0; i < 10; ++i)
        x.pattern.moves.push_back ({ 1, 2, i, (float) i / 10.0f });

    const auto events = x.run (1, 2);
    ASSERT_EQ (events.size(), 1u);
    // Ten moves match this lane and step but a hit has room for eight, so the last two are left
    // out and the order of the list is kept.
    ASSERT_EQ (events[0].hit.moveCount, 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (events[0].hit.moves[i].param, i);
        EXPECT_FLOAT_EQ (events[0].hit.moves[i].value, (float) i / 10.0f);
    }

    // Lanes of their own length read the moves of the lane's step, not the pattern's.
    x.pattern.laneLength[1] = 5;
    // Step 2 goes silent and step 3 sounds, so a hit can come only from the wrapped lane step.
    x.step (1, 2).velocity = 0;
    x.step (1, 3).velocity = 100;
    const auto wrapped = x.run (1, 0, 0, 48); // (0 + 48) mod 5 = 3
    ASSERT_EQ (wrapped.size(), 1u);
    EXPECT_EQ (wrapped[0].step, 3);
    // The single move is the one first added for step 3 as a decoy; the ten moves of step 2 must
    // not appear.
    EXPECT_EQ (wrapped[0].hit.moveCount, 1);
}

TEST (StepExpansion, MutedLaneSchedulesNothingSoloedLanePlays)
{
    Expansion x;
    x.step (3, 0).velocity = 100;
    x.step (5, 0).velocity = 100;
    // Lane 3 is both muted and soloed, so the mute must win, and lane 5 must play although another
    // lane is soloed.
    x.song->mutes = 1u << 3;
    x.song->solos = 1u << 3;
    EXPECT_TRUE (x.run (3, 0).empty());
    EXPECT_EQ (x.run (5, 0).size(), 1u) << "solo is the mixer's business";
}

TEST (StepExpansion, SwingOnlyOnOddStepsOfStraightGridsAndCappedAt75)
{
    struct Case { int resolution; int patternSwing; int songSwing; int step; double delaySteps; };
    // The delay is (swing - 50) / 50 of a step: 66 gives 0.32, 58 gives 0.16, and anything above
    // 75 stays at 0.5. A pattern swing of -1 or 48 falls back to the song's value. Resolutions 1
    // and 3 are triplet grids and stay straight.
    const Case cases[] = {
        { 2, -1, 66, 1, 0.32 }, { 2, -1, 66, 2, 0.0 }, { 0, -1, 75, 3, 0.5 }, { 4, 60, 50, 5, 0.2 },
        { 1, -1, 75, 1, 0.0 },  { 3, 70, 50, 1, 0.0 }, { 2, 48, 58, 1, 0.16 }, { 2, 100000, 50, 1, 0.5 },
        { 2, -1, 90, 1, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "resolution " << c.resolution << " swing " << c.patternSwing << "/" << c.songSwing << " step " << c.step);
        Expansion x;
        x.song->humanize = 0.0f;
        x.song->swing = c.songSwing;
        x.pattern.resolution = c.resolution;
        x.pattern.swing = c.patternSwing;
        x.step (0, c.step).velocity = 100;
        const auto events = x.run (0, c.step);
        ASSERT_EQ (events.size(), 1u);
        // The grid is 0, so the event's time is the swing delay alone, turned from steps into
        // beats.
        EXPECT_NEAR (events[0].time, c.delaySteps * 0.25, 1e-12);
    }
}

TEST (StepExpansion, HumanizeStaysWithin10MsAnd12PercentAndIsTheSameEverywhere)
{
    const double tenMsInBeats = 0.01 * 120.0 / 60.0;
    float lowest = 1.0f, highest = 0.0f;
    for (uint32_t c = 0; c < 50; ++c)
        for (uint32_t s = 0; s < 16; ++s)
            for (uint32_t k : { 1u, 8u, 77u })
            {
                // 0.5 leaves room for the full 12 percent either way, while 0.01 and 1.0 push
                // against the limits of 0.02 and 1.
                for (const float v : { 0.5f, 0.01f, 1.0f })
                {
                    const auto h = humanizeHit (10.0, v, k, c, s, 3, 1.0f, 120.0);
                    ASSERT_LE (std::abs (h.time - 10.0), tenMsInBeats + 1e-12);
                    ASSERT_GE (h.velocity, 0.02f);
                    ASSERT_LE (h.velocity, 1.0f);
                    if (v == 0.5f)
                    {
                        // 12 percent of 0.5 is 0.06; the small extra allows for float rounding.
                        ASSERT_NEAR (h.velocity, 0.5f, 0.06f + 1e-6f);
                        lowest = std::min (lowest, h.velocity);
                        highest = std::max (highest, h.velocity);
                    }
                }
            }
    // Without these two checks, a humanizeHit that returned its input unchanged would pass the
    // loop.
    EXPECT_LT (lowest, 0.48f) << "the jitter actually moves hits";
    EXPECT_GT (highest, 0.52f);

    // The same draws on every machine: values worked out by hand from the hash.
    const auto pinned = humanizeHit (10.0, 0.5f, 1, 3, 4, 5, 1.0f, 120.0);
    // The hit comes about 0.0163 beat early, or 8 ms, inside the 10 ms range.
    EXPECT_DOUBLE_EQ (pinned.time, 9.983738000392913);
    EXPECT_FLOAT_EQ (pinned.velocity, 0.483566016f);
    const auto flam = humanizeHit (10.0, 0.5f, 77, 0, 0, 0, 0.5f, 120.0);
    // With the amount halved, the shift of about 0.0072 beat stays within half the range, 0.01
    // beat.
    EXPECT_DOUBLE_EQ (flam.time, 9.992813999652862);
    EXPECT_FLOAT_EQ (flam.velocity, 0.487670004f);

    const auto none = humanizeHit (10.0, 0.5f, 1, 3, 4, 5, 0.0f, 120.0);
    // Exact equality is required, since songs without humanize rely on untouched times and
    // velocities.
    EXPECT_EQ (none.time, 10.0);
    EXPECT_EQ (none.velocity, 0.5f);
}
