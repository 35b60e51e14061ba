/*
 * Resolves what a voice's knobs show at a playing step. The voice's own parameters are copied
 * first, then moves matching the lane's wrapped step overwrite them in list order.
 */
#include "editor/transport/PlayingMoves.h"

#include <algorithm>

namespace tambrel
{

int laneStepAt (const Pattern& pattern, int lane, int absoluteStep)
{
    const int ownLength = pattern.laneLength[(size_t) lane];
    const int laneLength = ownLength >= 1 ? ownLength : std::max (1, pattern.length);
    // The second modulo brings negative steps into range: with length 16, step -1 becomes 15.
    return ((absoluteStep % laneLength) + laneLength) % laneLength;
}

KnobValues knobValuesAtStep (const VoiceSettings& voice, const Pattern& pattern, int lane, int absoluteStep)
{
    KnobValues shown;
    shown.values = voice.params;

    // Must come before laneStepAt, which indexes laneLength unchecked.
    if (lane < 0 || lane >= numLanes)
        return shown;

    const int laneStep = laneStepAt (pattern, lane, absoluteStep);

    for (const auto& move : pattern.moves)
    {
        if (move.lane == lane && move.step == laneStep && move.param >= 0 && move.param < param::count)
        {
            shown.values[(size_t) move.param] = move.value;
            shown.recorded[(size_t) move.param] = true;
        }
    }
    return shown;
}

} // namespace tambrel
