#pragma once

#include "editor/look/BrushedMetal.h"
#include "editor/look/PictureCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tambrel::look
{

// Component properties through which a control asks for a special rendering. Only the value
// true (an int for "digits") counts; anything else, or no property, is false.
namespace property
{
inline const juce::Identifier lcd { "lcd" };       // TextButton: no body, LCD-green text
inline const juce::Identifier seg { "seg" };       // linear Slider: value as seven-segment digits
inline const juce::Identifier digits { "digits" }; // number of digit cells of a "seg" slider
inline const juce::Identifier alu { "alu" };       // rotary Slider: metal knob, name and value under it
} // namespace property

// The look of every control of the editor: raised dark buttons with an LED when lit,
// recessed wells with green LCD text, seven-segment tempo digits, machined knobs and
// upper-case lettering on buttons.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Button* createSliderButton (juce::Slider&, bool isIncrement) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    // Keeps the brushed-metal grain alive while this look is, so plates never rebuild it.
    juce::SharedResourcePointer<BrushedMetalGrain> grain;
    // Knob bodies and combo-box wells, drawn once per size and display scale.
    juce::SharedResourcePointer<PictureCache> pictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

} // namespace tambrel::look
