/*
 * Paints the editor's JUCE controls. The constructor fills the colour table, and the framework
 * then calls the draw, font and create methods as components need them. Boolean properties on a
 * component pick its variant: LCD text instead of a button body, segment digits instead of a
 * linear slider, an engraved metal knob instead of the plain one. Button bodies, insets and knobs
 * go through shared helpers that take the one picture cache held here and the device pixels of the
 * component being painted. Fonts come from the font helpers, so sizes are chosen here but faces
 * are not.
 */
#include "editor/look/LookAndFeel.h"

#include "editor/look/DrawingHelpers.h"
#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/look/PictureCache.h"
#include "editor/look/SegmentDigits.h"

#include <algorithm>

namespace tambrel::look
{

namespace
{
// The property has to exist and hold a real bool. A missing one gives a null pointer, and an
// integer 1 counts as unset, so whoever marks a component must store true itself.
bool isSet (const juce::Component& c, const juce::Identifier& name)
{
    const auto* value = c.getProperties().getVarPointer (name);
    return value != nullptr && value->isBool() && static_cast<bool> (*value);
}
} // namespace

// These are defaults for the whole look: a component that sets one of these colour ids on itself
// wins wherever the painting asks the component through findColour. Code below that reads Palette
// directly is not affected by such an override.
LookAndFeel::LookAndFeel()
{
    const auto lcdTextAtThird = Palette::lcdText.withAlpha (0.3f);

    setColour (juce::ResizableWindow::backgroundColourId, Palette::windowBackground);
    setColour (juce::TextButton::buttonColourId, Palette::buttonFace);
    setColour (juce::TextButton::buttonOnColourId, Palette::accent);
    setColour (juce::TextButton::textColourOffId, Palette::text);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::ComboBox::backgroundColourId, Palette::lcdBackground);
    setColour (juce::ComboBox::textColourId, Palette::lcdText);
    setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::arrowColourId, Palette::lcdDim);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff232527));
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::headerTextColourId, Palette::lcdDim);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff3d5a46));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::Label::textColourId, Palette::lcdText);
    setColour (juce::Slider::textBoxTextColourId, Palette::lcdText);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, Palette::lcdBackground);
    setColour (juce::Slider::thumbColourId, Palette::lcdText);
    setColour (juce::Slider::trackColourId, lcdTextAtThird);
    setColour (juce::Slider::backgroundColourId, Palette::lcdBackground);
    setColour (juce::TextEditor::backgroundColourId, Palette::lcdBackground);
    setColour (juce::TextEditor::textColourId, Palette::lcdText);
    setColour (juce::TextEditor::highlightColourId, lcdTextAtThird);
    setColour (juce::TextEditor::outlineColourId, Palette::outline);
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::accent);
    setColour (juce::CaretComponent::caretColourId, Palette::lcdText);
    setColour (juce::ToggleButton::textColourId, Palette::text);
    setColour (juce::ToggleButton::tickColourId, Palette::accent);
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xff111214));
    setColour (juce::TooltipWindow::textColourId, Palette::text);
    setColour (juce::TooltipWindow::outlineColourId, Palette::outline);
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff232527));
    setColour (juce::AlertWindow::textColourId, Palette::text);
    setColour (juce::AlertWindow::outlineColourId, Palette::outline);
    setColour (juce::ScrollBar::thumbColourId, Palette::textDim);
}

LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // An LCD button gets no body at all, so whatever lies under it stays visible; drawButtonText
    // still paints its caption.
    if (isSet (button, property::lcd))
        return;

    // The lit colour is asked from the button, so each one can have its own, while the background
    // colour the framework passes in is ignored. Hover is dropped for a disabled button.
    drawButtonBody (g, *pictures, DevicePixels::of (g, button), button.getToggleState(),
                    shouldDrawButtonAsHighlighted && button.isEnabled(), shouldDrawButtonAsDown,
                    button.findColour (juce::TextButton::buttonOnColourId), button.getLocalBounds().toFloat());
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Half the button's height, capped: 20 pixels high gives 10, and from 25 upwards it stays at
    // 12.5.
    return uiFont (1, std::min (0.5f * (float) buttonHeight, 12.5f));
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    const float w = (float) button.getWidth();
    const float h = (float) button.getHeight();

    if (isSet (button, property::lcd))
    {
        g.setColour (Palette::lcdText.withAlpha (button.isEnabled() ? 1.0f : 0.5f));
        g.setFont (monoFont (13.0f));
        g.drawText (button.getButtonText(), juce::Rectangle<float> (2.0f, 0.0f, std::max (w - 4.0f, 0.0f), h),
                    juce::Justification::centredLeft, true);
        return;
    }

    const bool toggled = button.getToggleState();
    // The caption moves with the key: a full pixel down while pressed, half a pixel while latched
    // on, and none at rest. Pressed takes precedence over latched.
    const float textTop = shouldDrawButtonAsDown ? 1.0f : (toggled ? 0.5f : 0.0f);

    // A lit button keeps room on its left for its LED.
    float ledRoom = 0.0f;
    // A fully transparent on-colour means no LED, so the caption then stays centred. Otherwise the
    // room follows the height up to a limit: 22 high gives 0.62 * 20 = 12.4, and 26 high would
    // give 14.88 but stops at 14.
    if (toggled && button.findColour (juce::TextButton::buttonOnColourId).getAlpha() != 0)
        ledRoom = std::min (0.62f * (h - 2.0f), 14.0f);

    g.setColour ((toggled ? juce::Colours::white : Palette::text).withAlpha (button.isEnabled() ? 1.0f : 0.4f));
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // Three pixels stay free on both sides of what the LED leaves. With a width of 60 and 12.4 of
    // LED room, the text runs from 15.4 to 57. The clamps keep a very small button from producing
    // a negative size.
    g.drawText (button.getButtonText().toUpperCase(),
                juce::Rectangle<float> (ledRoom + 3.0f, textTop, std::max (w - ledRoom - 6.0f, 0.0f),
                                        std::max (h - 2.0f, 0.0f)),
                juce::Justification::centred, true);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const float w = (float) button.getWidth();
    const float h = (float) button.getHeight();
    const float r = std::max (h - 2.0f, 0.0f);
    const bool toggled = button.getToggleState();

    // The lit colour is the palette accent itself, so a colour set on the toggle's own ids does
    // not change it.
    drawButtonBody (g, *pictures, DevicePixels::of (g, button), toggled, shouldDrawButtonAsHighlighted,
                    shouldDrawButtonAsDown, Palette::accent, { 0.0f, 0.0f, w, h });

    const float textTop = (shouldDrawButtonAsDown || toggled) ? 0.5f : 0.0f;
    // Only the unlit LED is drawn at this point. Its centre and size scale with the body height
    // and are capped: 22 high gives r = 20, a centre at x 8.4 and y 10, and a size of 5.6. While
    // pressed it drops half a pixel together with the caption.
    if (! toggled)
        drawLed (g, false, Palette::accent, { std::min (0.42f * r, 9.0f), 0.5f * r + textTop },
                 std::min (0.28f * r, 6.0f));

    // A toggle always keeps its LED's room, lit or not.
    const float ledRoom = std::min (0.62f * r, 14.0f);
    g.setColour ((toggled ? juce::Colours::white : Palette::text).withAlpha (button.isEnabled() ? 1.0f : 0.4f));
    g.setFont (uiFont (1, std::min (0.5f * h, 12.5f)));
    g.drawText (button.getButtonText().toUpperCase(),
                juce::Rectangle<float> (ledRoom + 3.0f, textTop, std::max (w - ledRoom - 6.0f, 0.0f), r),
                juce::Justification::centred, true);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The fill has to come first, since it covers the whole area and would hide the one-pixel
    // frame.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (Palette::outline);
    g.drawRect (0, 0, width, height, 1);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return uiFont (0, 14.5f);
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                juce::ComboBox& box)
{
    const float w = (float) width;
    const float h = (float) height;
    drawInset (g, *pictures, DevicePixels::of (g, box), { 1.5f, 1.5f, std::max (w - 3.0f, 0.0f), std::max (h - 3.0f, 0.0f) },
               4.0f);

    juce::Path arrow;
    // A triangle pointing down, 8 wide and 5 high, that keeps its distance from the right edge at
    // any width. positionComboBoxText relies on this place: moving the arrow means changing the
    // label's width there too.
    arrow.addTriangle (w - 15.0f, h / 2.0f - 2.0f, w - 7.0f, h / 2.0f - 2.0f, w - 11.0f, h / 2.0f + 3.0f);
    g.setColour (Palette::lcdDim.withAlpha (box.isEnabled() ? 1.0f : 0.4f));
    g.fillPath (arrow);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return monoFont (12.5f);
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends at 5 + (width - 22), which is width - 17, two pixels short of the arrow that
    // starts at width - 15.
    label.setBounds (5, 1, box.getWidth() - 22, box.getHeight() - 2);

    const auto font = getComboBoxFont (box);
    // Set only when it differs, so laying out the box again leaves an up-to-date label untouched.
    if (label.getFont() != font)
        label.setFont (font);
}

juce::Font LookAndFeel::getLabelFont (juce::Label&)
{
    // The label's own font is not consulted, so calling setFont on a label does not change this
    // answer. The combo box label and the slider text box are given the same 12.5 so that both
    // sources agree.
    return monoFont (12.5f);
}

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                    juce::Slider& slider)
{
    if (! isSet (slider, property::seg))
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                          slider);
        return;
    }

    // The digits property must be set along with the seg one: a missing property reads as a void
    // var, which converts to 0 cells.
    const int cells = static_cast<int> (slider.getProperties()[property::digits]);
    // The value is shown with one decimal, so 120 becomes "120.0"; the slider position and style
    // play no part here.
    drawSegmentDigits (g, juce::String (slider.getValue(), 1), Palette::segment, cells,
                       { (float) x + 2.0f, (float) y + 4.0f, std::max ((float) width - 4.0f, 0.0f),
                         std::max ((float) height - 8.0f, 0.0f) });
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                    float sliderPosProportional, float, float, juce::Slider& slider)
{
    // Dragging counts as hovering, so the knob stays highlighted when the pointer leaves it in
    // mid-drag.
    const bool hovered = slider.isMouseOverOrDragging();

    if (! isSet (slider, property::alu))
    {
        drawKnob (g, *pictures, DevicePixels::of (g, slider), 0, hovered, juce::Rectangle<int> (x, y, width, height).toFloat(),
                  sliderPosProportional);
        return;
    }

    // The metal knob on top, its name and its value engraved under it.
    const int side = std::max (std::min (height - 24, width), 0);
    drawKnob (g, *pictures, DevicePixels::of (g, slider), 1, hovered,
              juce::Rectangle<int> (x + (width - side) / 2, y, side, side).toFloat(), sliderPosProportional);

    g.setColour (Palette::plateText);
    g.setFont (uiFont (1, 10.5f));
    g.drawText (slider.getName().toUpperCase(), x, y + side, width, 12, juce::Justification::centred, false);

    g.setColour (juce::Colour (0xff3f4348));
    g.setFont (monoFont (10.5f));
    // The text comes from the slider's own conversion, so its formatting and suffix match what its
    // text box would show.
    g.drawText (slider.getTextFromValue (slider.getValue()), x, y + side + 12, width, 12,
                juce::Justification::centred, false);
}

juce::Button* LookAndFeel::createSliderButton (juce::Slider&, bool isIncrement)
{
    // The slider takes ownership of the returned button, as it does of the text box made below.
    return new juce::TextButton (isIncrement ? "+" : "-");
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* box = LookAndFeel_V4::createSliderTextBox (slider);
    // The base class has already copied the slider's text box colours onto this label. Setting
    // them again on the label replaces those, so a text box colour set on a single slider does not
    // show.
    box->setColour (juce::Label::backgroundColourId, Palette::lcdBackground);
    box->setColour (juce::Label::textColourId, Palette::lcdText);
    box->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);

    const auto font = monoFont (12.5f);
    if (box->getFont() != font)
        box->setFont (font);
    return box;
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (Palette::outline);
    g.drawRect (0, 0, width, height, 1);

    juce::AttributedString layoutText;
    layoutText.setJustification (juce::Justification::centredLeft);
    layoutText.setWordWrap (juce::AttributedString::byWord);
    layoutText.append (text, uiFont (0, 13.5f), Palette::text);

    juce::TextLayout layout;
    // Lines wrap at the same width the text is drawn in, leaving 8 pixels on each side: a tip 200
    // wide wraps at 184. The layout is drawn into the full height, and its centred-left
    // justification places the block in the middle vertically.
    layout.createLayout (layoutText, (float) (width - 16));
    layout.draw (g, { 8.0f, 0.0f, (float) (width - 16), (float) height });
}

} // namespace tambrel::look
