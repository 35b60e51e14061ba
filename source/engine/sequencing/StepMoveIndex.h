#pragma once

#include "engine/block/BlockEvents.h"
#include "model/Song.h"

#include <array>
#include <cstdint>

namespace tambrel
{

// The recorded moves of one pattern, looked up by lane and step.
//
// A pattern may carry tens of thousands of moves, and every lane of every scheduled
// step asks for its own: scanning the whole list each time would cost the audio
// thread milliseconds per block. One pass over the list when the pattern or the
// document changes files each lane step's first eight moves (all a hit carries),
// in list order. Fixed storage: no allocation, safe on the audio thread.
class StepMoveIndex
{
public:
    // Indexes the moves of pattern p of a document at the given version, unless the
    // index already holds exactly those. A document is taken as unchanged while its
    // version stays, as everywhere on the audio side.
    void follow (const Pattern& p, uint64_t version) noexcept;

    // Makes the next follow() index afresh.
    void forget() noexcept { indexed = nullptr; }

    int countAt (int lane, int step) const noexcept { return counts[slot (lane, step)]; }
    const MoveValue* movesAt (int lane, int step) const noexcept { return values[slot (lane, step)].data(); }

private:
    static size_t slot (int lane, int step) noexcept { return (size_t) (lane * maxSteps + step); }

    const Pattern* indexed = nullptr;
    uint64_t indexedVersion = 0;
    std::array<uint8_t, numLanes * maxSteps> counts {};
    std::array<std::array<MoveValue, VoiceHit::maxMoves>, numLanes * maxSteps> values {};
};

} // namespace tambrel
