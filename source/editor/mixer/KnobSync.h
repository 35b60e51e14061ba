#pragma once

#include "editor/widgets/ParamKnob.h"

#include <cmath>

namespace tambrel
{

// Below this a control's value counts as unchanged, so a refresh repaints nothing.
constexpr float unchangedBelow = 0.000001f;

// Shows a document value on a knob of the mixer's panels: the knob takes it when it differs
// from what the knob shows, or when the knob shows a recorded move (that mark is cleared), and
// repaints only then.
inline void showModelValue (ParamKnob& knob, float modelValue)
{
    if (std::abs (knob.value - modelValue) <= unchangedBelow && ! knob.showsMove)
        return;
    knob.value = modelValue;
    knob.showsMove = false;
    knob.repaint();
}

} // namespace tambrel
