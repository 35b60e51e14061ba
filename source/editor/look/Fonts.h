#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tambrel::look
{

// The only place that builds fonts, so that a move to a framework with font options changes
// one file. Style 0 is plain, 1 bold; the sans face is the framework's default, narrowed a
// little so labels fit the machine's small plates.
juce::Font uiFont (int style, float height);

// The framework's default monospaced face, for LCD texts and value read-outs.
juce::Font monoFont (float height);

// The font made smaller, when needed, so that the text fits the width on one line: for
// lettering that must read whole rather than end in an ellipsis.
juce::Font shrunkToFit (juce::Font font, const juce::String& text, float width);

} // namespace tambrel::look
