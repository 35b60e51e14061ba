#pragma once

#include "editor/look/PictureCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tambrel
{

// The editor's own rotary control for one normalised value 0..1: a caption above, a plain
// knob, and the value in its units below. It keeps its value itself and reports gestures
// through onChange (every change) and onRelease (the end of a gesture); the owner writes
// the document and pushes document values back into `value`, then repaints. The knob
// never touches the document.
class ParamKnob : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    // The knob of voice parameter index (0..31): its caption, default and value text.
    explicit ParamKnob (int index);

    // Any other value, with its own caption, value text (must be callable) and default.
    ParamKnob (const juce::String& caption, std::function<juce::String (float)> formatValue, float defaultValue);

    ~ParamKnob() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    std::function<void (float)> onChange; // the new value, whenever a gesture changed it
    std::function<void()> onRelease;      // the end of a gesture: mouse up after a change, and after a double-click

    int param = -1;                       // the voice parameter shown, -1 for other values
    float value = 0.0f;                   // the value shown
    float dragStartValue = 0.0f;          // value when the last press began
    float defaultValue = 0.0f;            // what a double-click restores
    juce::String caption;
    std::function<juce::String (float)> formatValue;
    bool showsMove = false;               // value comes from a recorded move of the playing step

    // The font of a value text on a knob of the given width: the read-out's own size when the
    // text fits, else narrowed a little and then made smaller, so that a long text (a pitch
    // with its note name) shows whole rather than losing its ends.
    static juce::Font valueFont (const juce::String& text, float width);

private:
    void changeValue (float newValue);

    juce::SharedResourcePointer<look::PictureCache> pictures; // the knob's body, drawn once per size

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamKnob)
};

} // namespace tambrel
