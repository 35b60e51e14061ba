#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tambrel
{

// One recorded parameter move carried by a hit: the voice takes this value in
// place of its own setting for the duration of the hit.
struct MoveValue
{
    int32_t param = 0;  // row of voiceParamTable (0..31)
    float value = 0.0f; // normalised 0..1
};

// Everything a hit carries to its voice.
struct VoiceHit
{
    static constexpr int maxMoves = 8;

    float velocity = 0.0f;  // 0..1
    float strike = -1.0f;   // -1 = the voice's own "position" parameter, else 0 (centre) .. 1 (edge)
    bool dead = false;      // dead stroke: the body is damped by the striker
    int32_t moveCount = 0;  // valid entries of moves, 0..8
    MoveValue moves[maxMoves] = {};
};

// One entry of a block's event list.
struct BlockEvent
{
    int32_t offset = 0; // sample index inside the block, 0 .. n-1
    int32_t lane = 0;   // the voice to trigger
    VoiceHit hit;
};

// What the sequencer is given each block.
struct TransportInfo
{
    bool playing = false;
    double positionBeats = 0.0; // position at the block's first sample, in quarter notes
    double bpm = 120.0;         // already clamped to 20..400
};

// The hits of one audio block, in the order they were added. The capacity is
// fixed so the audio thread never allocates; what does not fit is dropped.
struct BlockEventList
{
    static constexpr int capacity = 512;

    std::array<BlockEvent, capacity> events {};
    int count = 0;

    bool full() const noexcept { return count >= capacity; }
    void clear() noexcept { count = 0; }

    // Appends when there is room; returns false (and drops the event) when full.
    bool push (const BlockEvent& e) noexcept
    {
        if (count >= capacity)
            return false;
        events[(size_t) count++] = e;
        return true;
    }

    BlockEvent& operator[] (int i) noexcept { return events[(size_t) i]; }
    const BlockEvent& operator[] (int i) const noexcept { return events[(size_t) i]; }
};

} // namespace tambrel
