#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tambrel
{

// The accent of a voice across the editor: kick orange, the snares and claps yellow, the toms
// teal, the hats and cymbals violet, two blues, and green for the rest.
inline juce::Colour voiceColour (int voice) noexcept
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
