#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tambrel
{

// The accent of a voice across the editor (grid lanes and value bars, channel strips, the
// body picture), grouped the way a kit is laid out: kick, snares and claps, hats, toms,
// cymbals, then percussion.
inline juce::Colour voiceColour (int voice)
{
    if (voice == 0)
        return juce::Colour (0xffff7a52);
    if (voice >= 1 && voice <= 3)
        return juce::Colour (0xffffd166);
    if (voice >= 4 && voice <= 6)
        return juce::Colour (0xff55d6c2);
    if (voice >= 7 && voice <= 9)
        return juce::Colour (0xffb49cff);
    if (voice == 10 || voice == 11)
        return juce::Colour (0xff74b9ff);
    return juce::Colour (0xff9be07a);
}

} // namespace tambrel
