#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tambrel::look
{

// The brushing of the metal plates: thin light and dark strokes across a 1400 by 160 tile,
// drawn once from a fixed seed so every plate and every run looks the same. Shared while
// anything holds a juce::SharedResourcePointer to it, so nothing outlives the program's
// windows and the leak detector stays quiet at exit.
struct BrushedMetalGrain
{
    BrushedMetalGrain();

    juce::Image image;
};

// Satin-finished aluminium: a gradient with bands of sheen and the brushed grain over it.
void drawBrushedMetal (juce::Graphics& g, juce::Rectangle<float> area, float corner);

// A small metal plate with dark upper-case lettering, squeezed to fit before it is shortened.
void drawNamePlate (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float textHeight);

// A name plate as wide as the text, followed by a thin rule along the rest of the area.
void drawSectionTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);

} // namespace tambrel::look
