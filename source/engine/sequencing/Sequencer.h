#pragma once

#include "engine/block/BlockEvents.h"
#include "engine/sequencing/StepExpansion.h"
#include "model/Song.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace tambrel
{

// The processor's atomics that the sequencer shares with the editor and MIDI
// input: two requests it consumes and the playhead it publishes. The processor
// owns them; the sequencer only holds references.
struct SequencerLinks
{
    std::atomic<int>& queuedPattern;       // read at each locate and cycle end in pattern mode
    std::atomic<bool>& fillRequested;      // consumed at each cycle end
    std::atomic<int>& playingPattern;      // published from playhead markers
    std::atomic<int>& playingStep;
    std::atomic<int>& songPosition;
    std::atomic<int>& playingAbsoluteStep;
    std::atomic<bool>& fillPlaying;
};

// Where the sequencer stands on the transport's beat timeline.
struct SequencerState
{
    bool sequencerStarted = false; // located since the transport started
    bool sequenceEnded = false;    // a chain without loop ran out
    double lastBlockEnd = 0.0;     // beat at the end of the previous playing block
    int32_t basePattern = 0;       // chosen by the chain or the queued pattern
    int32_t cyclePattern = 0;      // what the cycle plays: basePattern or its fill
    bool cycleIsFill = false;
    double cycleStart = 0.0;       // beat at which the cycle began
    int32_t stepIndex = 0;         // next step of the cycle to schedule
    int32_t laneOffset = 0;        // steps the same pattern played in the cycles just before
    int32_t chainIndex = 0;        // playing chain item in song mode
    int32_t chainRepeat = 0;       // cycles already played of that item
    uint32_t cycleCount = 0;       // cycle ends since construction: seed of the draws
};

// Turns the document's patterns and song chain into sample-accurate hits.
//
// Whole steps are scheduled ahead of the block that plays them (32 ms plus half
// a step plus a hundredth of a beat), so a step's hits, swing and flams are
// decided once, whatever the block size. Each block then takes out what falls
// before its end. Runs on the audio thread only and never allocates.
class Sequencer
{
public:
    static constexpr int scheduleCapacity = 2048;
    static constexpr int maxHitsPerBlock = 432;
    static constexpr int maxStepsPerBlock = 512;

    explicit Sequencer (const SequencerLinks& links) noexcept;

    void setSampleRate (double sampleRate) noexcept;

    // One playing block of numSamples samples: locates on a start or a jump,
    // schedules up to the look-ahead, appends the hits due in this block to out
    // and publishes the playhead. Returns the number of events appended (<= 432).
    // A transport that does not play runs stop() instead.
    int runSequencer (const Song& song, const TransportInfo& transport, int numSamples, BlockEventList& out) noexcept;

    // A block in which the transport does not play: drops what was scheduled
    // ahead and clears the playhead, once per stop. Sounding voices are left alone.
    void stop() noexcept;

    // After prepareToPlay: forget the schedule and locate afresh at the next
    // playing block. The cycle counter and chain position are kept.
    void resetSequencer() noexcept;

    // Puts the sequencer at a beat position, dropping everything scheduled.
    void locate (const Song& song, double positionBeats) noexcept;

    // Ends the current cycle and chooses the next one.
    void advanceCycle (const Song& song) noexcept;

    const SequencerState& state() const noexcept { return st; }
    int scheduledCount() const noexcept { return count; }

private:
    const Pattern& patternAt (const Song& song, int index) const noexcept;
    int playheadWord() const noexcept;
    void scheduleStep (const Song& song, double bpm) noexcept;
    void catchUpWithGrid (const Song& song, double blockStart) noexcept;
    void collectDueEvents (const Song& song, const TransportInfo& transport, double beatsPerSample,
                           int numSamples, BlockEventList& out, int& written) noexcept;
    void publish (const ScheduledEvent& marker, bool songMode) noexcept;

    SequencerLinks links;
    double sampleRate = 48000.0;
    SequencerState st;
    double lastBlockStart = 0.0;          // beat at the start of the previous playing block
    double locatedAt = 0.0;               // where the last locate put the sequencer (never negative)
    double lastScheduledGrid = -1.0e300; // grid of the newest step in the schedule; none after a locate
    StepMoveIndex moveIndex;             // the cycle pattern's moves by lane and step
    std::array<ScheduledEvent, scheduleCapacity> events {};
    int count = 0;
};

} // namespace tambrel
