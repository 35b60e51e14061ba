#include "editor/look/Fonts.h"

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

} // namespace tambrel::look
