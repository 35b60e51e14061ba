#pragma once

#include "model/Song.h"

#include <array>

namespace tambrel
{

// The values a voice's knobs show, each marked when it comes from a recorded move.
struct KnobValues
{
    std::array<float, param::count> values {};
    std::array<bool, param::count> recorded {};
};

// The step of lane (0..15) that plays at the pattern's absolute step: each lane cycles over its own
// length, or the pattern's when it has none.
int laneStepAt (const Pattern& pattern, int lane, int absoluteStep);

// While a pattern plays, a voice's knobs show what the sequencer plays: the voice's own values,
// replaced by the moves recorded on the step its lane plays now. A lane may be shorter or
// longer than its pattern, so that step is the pattern's absolute step wrapped to the lane's
// length; of two moves of one parameter on that step, the later in the list wins.
KnobValues knobValuesAtStep (const VoiceSettings& voice, const Pattern& pattern, int lane, int absoluteStep);

} // namespace tambrel
