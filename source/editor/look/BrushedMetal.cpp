/*
 * Builds a metal plate in layers: a gradient with bands of sheen, then a tiled picture of fine
 * strokes clipped to the plate's rounded shape. drawSectionTitle measures its text and calls
 * drawNamePlate, which puts a shadow under drawBrushedMetal's plate and a highlight and lettering
 * over it. The stroke picture is held through a juce::SharedResourcePointer, so it is made for the
 * first holder and freed with the last. Code that draws many plates should hold a pointer of its
 * own, or the strokes are drawn anew for each plate.
 */
#include "editor/look/BrushedMetal.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"

#include <algorithm>
#include <cmath>

namespace tambrel::look
{

namespace
{
constexpr int grainWidth = 1400;
constexpr int grainHeight = 160;
constexpr int strokesPerRow = 7;
} // namespace

// The image starts fully transparent, so the sheen beneath shows between the strokes.
BrushedMetalGrain::BrushedMetalGrain()
    : image (juce::Image::ARGB, grainWidth, grainHeight, true)
{
    juce::Graphics g (image);
    juce::Random random (17);

    for (int y = 0; y < grainHeight; ++y)
    {
        for (int stroke = 0; stroke < strokesPerRow; ++stroke)
        {
            // One draw per statement: the order of the draws must not depend on the compiler.
            const float x = (float) grainWidth * random.nextFloat();
            // Lengths run from 60 to just under 960, less than the tile's 1400, so one shifted
            // copy completes a stroke that overruns: x = 1000 with length 700 fills 1000 to 1400
            // and, drawn again from -400, 0 to 300.
            const float length = 900.0f * random.nextFloat() + 60.0f;
            const bool light = random.nextBool();
            const float a = random.nextFloat();

            g.setColour (light ? juce::Colours::white.withAlpha (0.05f + 0.11f * a)
                               : juce::Colours::black.withAlpha (0.03f + 0.07f * a));
            g.fillRect (x, (float) y, length, 1.0f);

            // A stroke running off the right edge comes back in on the left, so the tile repeats.
            if (x + length > (float) grainWidth)
                g.fillRect (x - (float) grainWidth, (float) y, length, 1.0f);
        }
    }
}

void drawBrushedMetal (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    juce::ColourGradient sheen (juce::Colour (0xffb4b8bd), x, y, juce::Colour (0xffb9bdc2), x + w, y + 0.3f * h, false);
    sheen.addColour (0.18, juce::Colour (0xffdadde0));
    sheen.addColour (0.34, juce::Colour (0xffc1c5c9));
    sheen.addColour (0.52, juce::Colour (0xffe6e8ea));
    sheen.addColour (0.68, juce::Colour (0xffc6cacd));
    sheen.addColour (0.82, juce::Colour (0xffdcdfe2));
    g.setGradientFill (sheen);
    g.fillRoundedRectangle (area, corner);

    const juce::SharedResourcePointer<BrushedMetalGrain> grain;
    juce::Path plate;
    plate.addRoundedRectangle (area, corner);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (plate);
    // The tile starts at the plate's own corner, cut to whole units, so the grain moves with the
    // plate.
    g.setTiledImageFill (grain->image, (int) x, (int) y, 1.0f);
    g.fillRect (area);
}

void drawNamePlate (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float textHeight)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (x, y + 1.0f, w, h, 2.0f);
    drawBrushedMetal (g, area, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.fillRect (x + 1.0f, y, std::max (w - 2.0f, 0.0f), 1.0f);

    const auto nearest = [] (float v) { return (int) std::lround (v); };
    g.setColour (Palette::plateText);
    g.setFont (uiFont (1, textHeight));
    g.drawFittedText (text.toUpperCase(),
                      { nearest (x + 2.0f), nearest (y), nearest (std::max (w - 4.0f, 0.0f)), nearest (std::max (h, 0.0f)) },
                      juce::Justification::centred, 1, 0.7f);
}

void drawSectionTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (uiFont (1, 10.5f), text, 0.0f, 0.0f);
    // The text width is cut to a whole number and padded by 14. Text 52.7 wide gets a plate of 66;
    // in an area 200 wide the rule then starts at 74 and is 126 long. With no room left, the rule
    // is dropped.
    const float plateWidth = (float) (int) glyphs.getBoundingBox (0, -1, true).getWidth() + 14.0f;

    drawNamePlate (g, text, area.withWidth (std::max (plateWidth, 0.0f)), 10.5f);

    const float ruleWidth = area.getWidth() - plateWidth - 8.0f;
    if (ruleWidth > 0.0f)
    {
        g.setColour (juce::Colour (0xff4a4e53));
        g.fillRect (area.getX() + plateWidth + 8.0f, area.getY() + area.getHeight() / 2.0f, ruleWidth, 1.0f);
    }
}

} // namespace tambrel::look
