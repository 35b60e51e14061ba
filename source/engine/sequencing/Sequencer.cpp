#include "engine/sequencing/Sequencer.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
    // Lane offsets wrap here, as a locate computes them, so a pattern can loop for
    // days without overflowing; lanes of their own length jump once at the wrap.
    constexpr double laneOffsetWrap = 16777216.0;

    // A step a millionth of a step before the locate position still counts as
    // "at" it; grid times behind the block start by more than this are the past.
    constexpr double gridTolerance = 1e-6;

    int clampPatternIndex (int index) noexcept { return std::clamp (index, 0, numPatterns - 1); }
    int patternLength (const Pattern& p) noexcept { return std::clamp ((int) p.length, 1, maxSteps); }
    double cycleBeats (const Pattern& p) noexcept { return (double) patternLength (p) / stepsPerBeat (p.resolution); }

    // First step whose grid time is at or after `beats` into the cycle.
    int32_t firstStepAtOrAfter (double beats, int spb, int length) noexcept
    {
        const double index = std::ceil (beats * spb - 1e-6);
        return (int32_t) std::clamp (index, 0.0, (double) length);
    }
}

Sequencer::Sequencer (const SequencerLinks& l) noexcept : links (l) {}

void Sequencer::setSampleRate (double sr) noexcept
{
    if (sr > 0.0)
        sampleRate = sr;
}

const Pattern& Sequencer::patternAt (const Song& song, int index) const noexcept
{
    return song.patterns[(size_t) clampPatternIndex (index)];
}

int Sequencer::playheadWord() const noexcept
{
    return st.cyclePattern + 256 * (st.cycleIsFill ? 1 : 0) + 512 * st.chainIndex;
}

void Sequencer::resetSequencer() noexcept
{
    count = 0;
    st.sequencerStarted = false;
    st.sequenceEnded = false;
    st.cycleIsFill = false;
}

void Sequencer::stop() noexcept
{
    if (! st.sequencerStarted)
        return;

    st.sequencerStarted = false;
    count = 0;
    links.playingStep.exchange (-1);
    links.playingPattern.exchange (-1);
    links.songPosition.exchange (-1);
    links.fillPlaying.exchange (false);
}

void Sequencer::locate (const Song& d, double pos) noexcept
{
    count = 0;
    lastScheduledGrid = -1.0e300;
    moveIndex.forget();
    st.sequenceEnded = false;
    st.cycleIsFill = false;
    pos = pos > 0.0 ? pos : 0.0; // also turns a NaN into the start
    locatedAt = pos;

    if (d.songMode && ! d.chain.empty())
    {
        double total = 0.0;
        for (const auto& item : d.chain)
            total += cycleBeats (patternAt (d, item.pattern)) * std::max (0, (int) item.repeats);

        double base = 0.0;
        if (pos >= total)
        {
            if (! d.loopSong || total <= 0.0)
            {
                st.sequenceEnded = true;
                st.sequencerStarted = true;
                return;
            }
            base = std::floor (pos / total) * total;
        }

        for (size_t index = 0; index < d.chain.size(); ++index)
        {
            const auto& item = d.chain[index];
            const Pattern& p = patternAt (d, item.pattern);
            const int len = patternLength (p);
            const int spb = stepsPerBeat (p.resolution);
            for (int k = 0; k < item.repeats; ++k)
            {
                const double cycleEnd = base + (double) len / spb;
                if (cycleEnd - 1e-9 > pos)
                {
                    st.cycleStart = base;
                    st.basePattern = st.cyclePattern = clampPatternIndex (item.pattern);
                    st.stepIndex = firstStepAtOrAfter (pos - base, spb, len);
                    st.laneOffset = len * k;
                    st.chainIndex = (int32_t) index;
                    st.chainRepeat = k;
                    st.sequencerStarted = true;
                    return;
                }
                base = cycleEnd;
            }
        }

        st.sequenceEnded = true;
    }
    else
    {
        st.basePattern = st.cyclePattern = clampPatternIndex (links.queuedPattern.load());
        const Pattern& p = patternAt (d, st.cyclePattern);
        const int len = patternLength (p);
        const int spb = stepsPerBeat (p.resolution);
        const double beats = (double) len / spb;
        const double cycles = std::floor (pos / beats + 1e-9);
        st.cycleStart = beats * cycles;
        st.stepIndex = firstStepAtOrAfter (pos - st.cycleStart, spb, len);
        st.laneOffset = (int32_t) std::fmod (len * cycles, laneOffsetWrap);
    }

    st.sequencerStarted = true;
}

void Sequencer::advanceCycle (const Song& d) noexcept
{
    const int endingPattern = st.cyclePattern;
    const bool endingWasFill = st.cycleIsFill;
    const Pattern& q = patternAt (d, endingPattern);

    ++st.cycleCount;
    st.stepIndex = 0;
    st.cycleStart += cycleBeats (q);

    if (d.songMode && ! d.chain.empty())
    {
        const int size = (int) d.chain.size();
        if (st.chainIndex >= size || st.chainIndex < 0)
            st.chainIndex = 0;

        if (++st.chainRepeat >= d.chain[(size_t) st.chainIndex].repeats)
        {
            st.chainRepeat = 0;
            if (++st.chainIndex >= size)
            {
                if (d.loopSong)
                {
                    st.chainIndex = 0;
                }
                else
                {
                    st.sequenceEnded = true;
                    st.chainIndex = size - 1;
                }
            }
        }
        st.basePattern = clampPatternIndex (d.chain[(size_t) st.chainIndex].pattern);
    }
    else
    {
        st.basePattern = clampPatternIndex (links.queuedPattern.load());
    }

    st.cycleIsFill = false;
    st.cyclePattern = st.basePattern;

    // A fill request is used up at the first cycle end after it, fill or not.
    if (links.fillRequested.exchange (false))
    {
        const int fill = patternAt (d, st.basePattern).fill;
        if (fill >= 0 && fill < numPatterns)
        {
            st.cyclePattern = fill;
            st.cycleIsFill = true;
        }
    }

    // Lanes of their own length run on only while the same pattern repeats.
    if (st.cyclePattern == endingPattern && ! endingWasFill && ! st.cycleIsFill)
        st.laneOffset = (int32_t) (((int64_t) st.laneOffset + patternLength (q)) % (int64_t) laneOffsetWrap);
    else
        st.laneOffset = 0;
}

void Sequencer::scheduleStep (const Song& d, double bpm) noexcept
{
    const Pattern& p = patternAt (d, st.cyclePattern);
    const double stepLen = 1.0 / stepsPerBeat (p.resolution);
    const double grid = st.cycleStart + st.stepIndex * stepLen;
    lastScheduledGrid = grid;

    if (count < scheduleCapacity)
    {
        ScheduledEvent& marker = events[(size_t) count++];
        marker = ScheduledEvent {};
        marker.time = grid;
        marker.lane = -1;
        marker.step = st.stepIndex;
        marker.absoluteStep = st.stepIndex + st.laneOffset;
        marker.hit.velocity = 0.75f;
        marker.hit.moveCount = playheadWord();
    }

    moveIndex.follow (p, d.version);

    StepContext ctx;
    ctx.song = &d;
    ctx.pattern = &p;
    ctx.moves = &moveIndex;
    ctx.stepIndex = st.stepIndex;
    ctx.laneOffset = st.laneOffset;
    ctx.cycleCount = st.cycleCount;
    ctx.grid = grid;
    ctx.stepLen = stepLen;
    ctx.bpm = bpm;

    for (int lane = 0; lane < numLanes; ++lane)
        count += scheduleLane (ctx, lane, events.data() + count, scheduleCapacity - count);
}

void Sequencer::catchUpWithGrid (const Song& d, double blockStart) noexcept
{
    const Pattern& p = patternAt (d, st.cyclePattern);
    const int len = patternLength (p);
    const int spb = stepsPerBeat (p.resolution);
    const double beats = (double) len / spb;
    const double nextGrid = st.stepIndex >= len ? st.cycleStart + beats
                                                : st.cycleStart + st.stepIndex * (1.0 / spb);
    if (nextGrid >= blockStart - gridTolerance)
        return;

    // The playing pattern was made shorter or finer, which moved its unplayed
    // steps behind the transport. Scheduling them would fire them all on the
    // block's first sample; instead the cycle moves on to where its changed grid
    // stands now, keeping its pattern, fill and chain place, as if it had been
    // this pattern all along.
    const double cycles = std::floor ((blockStart - st.cycleStart) / beats + 1e-9);
    if (cycles > 0.0)
    {
        st.cycleStart += cycles * beats;
        const auto skipped = (int64_t) std::fmod (len * cycles, laneOffsetWrap);
        st.laneOffset = (int32_t) (((int64_t) st.laneOffset + skipped) % (int64_t) laneOffsetWrap);
    }
    st.stepIndex = firstStepAtOrAfter (blockStart - st.cycleStart, spb, len);

    // Steps up to the look-ahead are already in the schedule, laid out by the old
    // pattern; start after them so no grid position sounds twice.
    const double afterScheduled = std::floor ((lastScheduledGrid - st.cycleStart) * spb + 1e-6) + 1.0;
    if (afterScheduled > st.stepIndex)
        st.stepIndex = (int32_t) std::min (afterScheduled, (double) len);
}

void Sequencer::publish (const ScheduledEvent& marker, bool songMode) noexcept
{
    const int word = marker.hit.moveCount;
    links.playingStep.exchange (marker.step);
    links.playingAbsoluteStep.exchange (marker.absoluteStep);
    links.playingPattern.exchange (word & 255);
    links.fillPlaying.exchange (((word >> 8) & 1) != 0);
    links.songPosition.exchange (songMode ? (word >> 9) : -1);
}

void Sequencer::collectDueEvents (const Song& d, const TransportInfo& t, double beatsPerSample,
                                  int n, BlockEventList& out, int& written) noexcept
{
    int kept = 0;

    for (int i = 0; i < count; ++i)
    {
        const ScheduledEvent& e = events[(size_t) i];

        // The sample an event falls on decides both whether it is due and where it
        // sounds, so a hit on a block boundary lands on the same sample whichever
        // block sizes the host uses.
        //
        // Nothing sounds before the point the transport started or jumped to: a hit
        // nudged or humanized ahead of it waits for it. A host that rolls its latency
        // pre-roll at negative positions would otherwise let such a hit sound early,
        // by however much its nudge and draw happen to be.
        const double time = e.lane < 0 ? e.time : std::max (e.time, locatedAt);
        const double sample = std::floor ((time - t.positionBeats) / beatsPerSample + 1e-6);

        if (! (sample < (double) n))
        {
            if (kept != i)
                events[(size_t) kept] = e;
            ++kept;
            continue;
        }

        if (e.lane < 0)
        {
            publish (e, d.songMode);
        }
        else if (written < maxHitsPerBlock)
        {
            // A hit scheduled before the block start (a negative nudge right after a
            // locate, or any due hit in an empty block) sounds on the first sample
            // rather than not at all.
            BlockEvent be;
            be.offset = (int32_t) std::max (sample, 0.0);
            be.lane = e.lane;
            be.hit = e.hit;
            if (out.push (be))
                ++written;
        }
    }

    count = kept;
}

int Sequencer::runSequencer (const Song& d, const TransportInfo& t, int n, BlockEventList& out) noexcept
{
    if (! t.playing)
    {
        stop();
        return 0;
    }

    // A host that hands over a position or tempo that is not a number gets silence,
    // not a schedule computed from garbage.
    if (! std::isfinite (t.positionBeats) || ! std::isfinite (t.bpm) || t.bpm <= 0.0)
        return 0;

    n = std::max (0, n);
    const double beatsPerSample = t.bpm / 60.0 / sampleRate;
    const double blockEnd = t.positionBeats + n * beatsPerSample;

    // A host that says it plays but hands over the previous block's start again has
    // stalled; that is not a jump. What lies at that position has already sounded,
    // so nothing more plays until the position moves.
    const bool stalled = st.sequencerStarted && t.positionBeats == lastBlockStart
                         && t.positionBeats != st.lastBlockEnd;
    if (stalled)
        return 0;

    if (! st.sequencerStarted || std::abs (t.positionBeats - st.lastBlockEnd) > 0.002)
        locate (d, t.positionBeats);

    lastBlockStart = t.positionBeats;
    st.lastBlockEnd = blockEnd;

    if (! st.sequenceEnded)
    {
        catchUpWithGrid (d, t.positionBeats);

        for (int pass = 0; pass < maxStepsPerBlock; ++pass)
        {
            const Pattern& p = patternAt (d, st.cyclePattern);
            const int len = patternLength (p);
            const int spb = stepsPerBeat (p.resolution);
            const double stepLen = 1.0 / spb;
            const double lookAhead = 0.032 * t.bpm / 60.0 + 0.5 * stepLen + 0.01;

            if (st.stepIndex >= len)
            {
                if (st.cycleStart + (double) len / spb - lookAhead >= blockEnd)
                    break;
                advanceCycle (d);
                if (st.sequenceEnded)
                    break;
                // The new cycle's step 0 is the old cycle's end, which just passed the test.
            }
            else if (st.cycleStart + st.stepIndex * stepLen - lookAhead >= blockEnd)
            {
                break;
            }

            scheduleStep (d, t.bpm);
            ++st.stepIndex;
        }
    }

    int written = 0;
    collectDueEvents (d, t, beatsPerSample, n, out, written);
    return written;
}

} // namespace tambrel
