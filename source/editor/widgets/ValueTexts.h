#pragma once

#include <juce_core/juce_core.h>

namespace tambrel
{

// The text under a voice parameter's knob for the normalised value v: the parameter in the
// units the engine hears it in (Hz and note, ms or s, dB, semitones of pitch bend, pan
// sides), or a percentage. v is taken as it is, except where a unit only exists over the
// knob's range (pitch, decay and length hold it to 0..1). An index outside 0..31 reads as
// a percentage.
juce::String formatParamValue (int index, float v);

// A frequency for the equaliser: whole Hz below 1 kHz, else kHz with one decimal.
juce::String frequencyText (float hz);

} // namespace tambrel
