#pragma once

#include "engine/block/BlockEvents.h"
#include "engine/sequencing/StepMoveIndex.h"
#include "model/Song.h"

#include <cstdint>

namespace tambrel
{

// One entry of the sequencer's look-ahead schedule: a hit for a lane, or a
// playhead marker (lane -1) that tells the editor which step is sounding.
struct ScheduledEvent
{
    double time = 0.0;       // beat on the transport's timeline
    int32_t lane = -1;       // 0..15 for a hit, -1 for a marker
    int32_t step = 0;        // hit: the lane's own step; marker: the cycle's step
    int32_t absoluteStep = 0; // marker: cycle step + lane offset; hit: 0
    VoiceHit hit;            // marker: moveCount carries the playhead word
};

// Steps per beat for a pattern resolution: 1/8, 1/8 T, 1/16, 1/16 T, 1/32.
// Anything else plays as sixteenths.
int stepsPerBeat (int resolution) noexcept;

// The swing a pattern plays with: its own from 50 up, else the song's. Capped at
// 75 (three quarters of a step late), because a set file may carry any number
// and a larger delay would only park hits far in the future.
int effectiveSwing (const Pattern& pattern, const Song& song) noexcept;

// Stateless, reproducible draw in 0.00 .. 99.99 from three counters.
// All arithmetic is unsigned 32-bit with wrap-around.
float hashPercent (uint32_t a, uint32_t b, uint32_t c) noexcept;

struct TimedVelocity
{
    double time = 0.0;
    float velocity = 0.0f;
};

// Jitters one hit by the song's humanize amount h (0..1): up to 10 ms early or
// late and 12 % softer or louder, with a triangular spread so most hits stay
// close. k tells the draws of one step apart (repeat j uses j + 1, a flam 77).
TimedVelocity humanizeHit (double time, float velocity, uint32_t k,
                           uint32_t cycle, uint32_t step, uint32_t lane,
                           float humanize, double bpm) noexcept;

// Where the sequencer stands when it expands one step of its cycle.
struct StepContext
{
    const Song* song = nullptr;
    const Pattern* pattern = nullptr; // the cycle's pattern
    const StepMoveIndex* moves = nullptr; // that pattern's moves by lane and step
    int stepIndex = 0;                // the cycle's step s
    int laneOffset = 0;               // steps the same pattern played just before this cycle
    uint32_t cycleCount = 0;          // seed of the draws
    double grid = 0.0;                // the step's unswung beat
    double stepLen = 0.25;            // beats
    double bpm = 120.0;
};

// The most events one lane adds for one step: eight repeats and a flam.
constexpr int maxEventsPerLane = 9;

// Turns lane l's step at the context's position into hits (chance, swing,
// nudge, repeats, humanize, flam, moves) and writes them to out, at most
// `room` of them, in order: the repeats, then the flam's grace hit.
// Returns the number written.
int scheduleLane (const StepContext& ctx, int lane, ScheduledEvent* out, int room) noexcept;

} // namespace tambrel
