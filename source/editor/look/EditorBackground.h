#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tambrel::look
{

// A tile of small dents, like the textured powder coat of the case: 187 by 187 pixels, drawn
// once from a fixed seed and repeated without seams. Shared by every open editor while one
// holds a juce::SharedResourcePointer to it.
struct PitTexture
{
    PitTexture();

    juce::Image image;
};

// Everything of the editor's window that is not a control, in canvas units of the 1280 by
// 820 design: the case, the brushed header with its lettering, the LCD well, the well behind
// the pattern rows (Grid page only) and the plate behind the voice panel.
void paintEditorBackground (juce::Graphics& g, bool forMixer);

} // namespace tambrel::look
