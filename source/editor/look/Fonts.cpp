/*
 * Builds the fonts at a requested height, and shrinks one by measuring its text.
 */
#include "editor/look/Fonts.h"

#include <algorithm>

namespace tambrel::look
{

juce::Font uiFont (int style, float height)
{
    juce::Font font (height, style == 1 ? juce::Font::bold : juce::Font::plain);
    font.setHorizontalScale (0.92f);
    return font;
}

juce::Font monoFont (float height)
{
    // Without a "Regular" style in the face, the framework takes its first regular-weight one.
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), "Regular", height);
}

juce::Font shrunkToFit (juce::Font font, const juce::String& text, float width)
{
    // Text width is taken to grow in step with font height, so one scaling is enough: height 12
    // measuring 80 against a width of 60 gives 9. Empty text measures zero and keeps its height.
    juce::GlyphArrangement natural;
    natural.addLineOfText (font, text, 0.0f, 0.0f);
    const float naturalWidth = natural.getBoundingBox (0, -1, true).getWidth();
    if (naturalWidth > width && naturalWidth > 0.0f)
        font.setHeight (font.getHeight() * std::max (width, 0.0f) / naturalWidth);
    return font;
}

} // namespace tambrel::look
