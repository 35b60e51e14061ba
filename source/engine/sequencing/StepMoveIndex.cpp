/*
 * Files a pattern's moves by lane and step, rebuilding when the pattern's address or the version
 * differs from the last call.
 */
#include "engine/sequencing/StepMoveIndex.h"

namespace tambrel
{

void StepMoveIndex::follow (const Pattern& p, uint64_t version) noexcept
{
    if (indexed == &p && indexedVersion == version)
        return;

    indexed = &p;
    indexedVersion = version;
    // Clearing the counts is enough: old values lie beyond them.
    counts.fill (0);

    for (const auto& m : p.moves)
    {
        if (m.lane < 0 || m.lane >= numLanes || m.step < 0 || m.step >= maxSteps)
            continue;

        const auto s = slot (m.lane, m.step);
        if (counts[s] < VoiceHit::maxMoves)
            values[s][counts[s]++] = MoveValue { m.param, m.value };
    }
}

} // namespace tambrel
