#include "editor/widgets/ParamKnob.h"

#include "editor/look/DrawingHelpers.h"
#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/look/PictureCache.h"
#include "editor/widgets/ValueTexts.h"
#include "model/VoiceParams.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
// A full sweep takes 200 pixels of drag; with Shift 1250, for fine tuning of pitch or decay.
constexpr float dragPerPixel = 0.005f;
constexpr float fineDragPerPixel = 0.0008f;
constexpr float wheelStep = 0.05f;
// Smaller steps than this are no change: the owner would write and publish for nothing.
constexpr float smallestChange = 0.000001f;
constexpr float valueTextHeight = 10.0f;
// Monospaced digits stay readable narrowed to three quarters; beyond that the text gets smaller.
constexpr float narrowestValueText = 0.75f;

float naturalWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
} // namespace

ParamKnob::ParamKnob (int index)
    : param (index)
{
    const auto& row = voiceParamTable[juce::jlimit (0, param::count - 1, index)];
    jassert (index >= 0 && index < param::count);
    value = defaultValue = row.defaultValue;
    caption = row.label;
    formatValue = [index] (float v) { return formatParamValue (index, v); };
    setRepaintsOnMouseActivity (true);
}

ParamKnob::ParamKnob (const juce::String& captionText, std::function<juce::String (float)> valueText, float initial)
    : value (initial), defaultValue (initial), caption (captionText), formatValue (std::move (valueText))
{
    jassert (formatValue != nullptr);
    setRepaintsOnMouseActivity (true);
}

ParamKnob::~ParamKnob() = default;

juce::Font ParamKnob::valueFont (const juce::String& text, float width)
{
    auto font = look::monoFont (valueTextHeight);
    const float natural = naturalWidth (font, text);
    if (natural > width && natural > 0.0f)
        font.setHorizontalScale (std::max (narrowestValueText, std::max (width, 0.0f) / natural));
    return look::shrunkToFit (font, text, width);
}

void ParamKnob::changeValue (float newValue)
{
    newValue = juce::jlimit (0.0f, 1.0f, newValue);
    if (std::abs (newValue - value) < smallestChange)
        return;

    value = newValue;
    repaint();
    if (onChange)
        onChange (value);
}

void ParamKnob::mouseDown (const juce::MouseEvent&)
{
    dragStartValue = value;
}

void ParamKnob::mouseDrag (const juce::MouseEvent& e)
{
    const auto dy = (float) std::lround (e.position.y - e.mouseDownPosition.y);
    const float perPixel = e.mods.isShiftDown() ? fineDragPerPixel : dragPerPixel;
    changeValue (dragStartValue - dy * perPixel);
}

void ParamKnob::mouseUp (const juce::MouseEvent& e)
{
    // A press that moved nothing ends no gesture: it may be the first half of a double-click,
    // which would otherwise be heard at the value it is about to leave. The second press of a
    // double-click was ended by the double-click itself.
    if (e.getNumberOfClicks() > 1 || std::abs (value - dragStartValue) < smallestChange)
        return;
    if (onRelease)
        onRelease();
}

void ParamKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    changeValue (defaultValue);
    if (onRelease)
        onRelease();
}

void ParamKnob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    changeValue (value + wheelStep * wheel.deltaY);
}

void ParamKnob::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const int s = std::max (0, std::min (h - 26, w));
    const int textHeight = std::min (h, 13);

    const auto pixels = look::DevicePixels::of (g, *this);
    const float captionHeight = w < 60 ? 9.5f : 10.5f;
    const float textNumber = pictures->textKey (caption);
    pictures->draw (g, pixels, { 0.0f, 0.0f, (float) w, (float) textHeight }, { 25.0f, textNumber, captionHeight, 0.0f, 0.0f, 0.0f },
                    [&] (juce::Graphics& pg) {
                        pg.setColour (look::Palette::text);
                        pg.setFont (look::uiFont (1, captionHeight));
                        pg.drawText (caption, 0, 0, w, textHeight, juce::Justification::centred, false);
                    });

    look::drawKnob (g, *pictures, pixels, 0, isMouseOverOrDragging(),
                    { (float) w / 2.0f - (float) s / 2.0f, 13.0f, (float) s, (float) s }, value);

    g.setColour (showsMove ? look::Palette::alert : look::Palette::textDim);
    const auto text = formatValue ? formatValue (value) : juce::String();
    g.setFont (valueFont (text, (float) w));
    g.drawText (text, 0, h - textHeight, w, textHeight, juce::Justification::centred, false);
}

} // namespace tambrel
