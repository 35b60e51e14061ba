// What the voice panel's knobs show while the edited pattern plays: recorded moves of the step
// the selected lane plays now, over the voice's own values.

#include "editor/transport/PlayingMoves.h"

#include <gtest/gtest.h>

namespace tambrel
{
namespace
{

TEST (PlayingMoves, KnobsShowTheMovesOfTheStepTheLanePlays)
{
    VoiceSettings voice;
    voice.params[param::pitch] = 0.4f;
    voice.params[param::decay] = 0.6f;

    Pattern pattern;
    pattern.length = 16;
    pattern.laneLength[2] = 5;
    pattern.moves = {
        Move { 1, 3, param::pitch, 0.1f }, Move { 1, 3, param::pitch, 0.2f }, // the later one wins
        Move { 1, 4, param::decay, 0.9f }, Move { 0, 3, param::decay, 0.8f }, // other step, other lane
        Move { 2, 2, param::decay, 0.3f },
    };

    const struct { int lane, absoluteStep; float pitch, decay; bool pitchMoved, decayMoved; } rows[] {
        { 1, 3, 0.2f, 0.6f, true, false },
        { 1, 19, 0.2f, 0.6f, true, false },  // the pattern's second time round
        { 1, 5, 0.4f, 0.6f, false, false },  // no move on this step
        { 2, 12, 0.4f, 0.3f, false, true },  // a lane of 5 steps plays its step 2
        { 2, 2, 0.4f, 0.3f, false, true },
        { 2, 3, 0.4f, 0.6f, false, false },
    };
    for (const auto& row : rows)
    {
        const auto shown = knobValuesAtStep (voice, pattern, row.lane, row.absoluteStep);
        EXPECT_EQ (shown.values[param::pitch], row.pitch) << row.lane << " @ " << row.absoluteStep;
        EXPECT_EQ (shown.values[param::decay], row.decay) << row.lane << " @ " << row.absoluteStep;
        EXPECT_EQ (shown.recorded[param::pitch], row.pitchMoved) << row.lane << " @ " << row.absoluteStep;
        EXPECT_EQ (shown.recorded[param::decay], row.decayMoved) << row.lane << " @ " << row.absoluteStep;
        EXPECT_EQ (shown.values[param::tone], voice.params[param::tone]);
    }
}

} // namespace
} // namespace tambrel
