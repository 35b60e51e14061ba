#pragma once

#include "editor/look/PictureCache.h"
#include "model/Song.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace tambrel
{

class TambrelProcessor;

// The sixteen pattern selectors, drawn and hit-tested as one component. A click makes a
// pattern the edited one and, in pattern mode, the next one to play. The edited pattern glows
// brightest, the playing one less, and the queued one blinks until the playing one ends.
class PatternButtons : public juce::Component
{
public:
    explicit PatternButtons (TambrelProcessor&);
    ~PatternButtons() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The button of pattern i (0..15) in this component's pixels.
    juce::Rectangle<int> buttonBounds (int i) const;

    // The pattern whose button holds the point, or -1 in a gap or outside.
    int buttonAt (juce::Point<int>) const;

    // The editor's timer: advances the blink and repaints the buttons whose look changed (the
    // edited, playing and queued patterns, the blink, a pattern gaining or losing its hits);
    // returns how many were.
    int advanceBlink();

    std::function<void()> onChange; // after a click picked a pattern
    int blinkCounter = 0;            // advanced by the editor's timer; the queued pattern blinks with it

private:
    struct ButtonLook
    {
        float glow = -1.0f; // 0 dark, 1 the edited pattern; below 0 until first shown
        bool hits = false;
        bool edited = false;

        bool operator== (const ButtonLook& o) const { return glow == o.glow && hits == o.hits && edited == o.edited; }
        bool operator!= (const ButtonLook& o) const { return ! (*this == o); }
    };
    // How each button looks now, from the transport and the document.
    std::array<ButtonLook, numPatterns> currentLooks() const;
    // The area a button's picture covers: its glow reaches three pixels past it on every side.
    juce::Rectangle<int> pictureArea (int i) const;

    // One button with its glow (0 dark, 1 the edited pattern), hit dot and number.
    void paintButton (juce::Graphics&, juce::Rectangle<float> bounds, int i, float glow, bool hits, bool isEdited);

    TambrelProcessor& processor;
    // Each button's look (glow, hit dot, number) is drawn once and copied on every timer tick.
    juce::SharedResourcePointer<look::PictureCache> pictures;
    std::array<ButtonLook, numPatterns> shownLooks; // what each button last drew or was last asked to draw

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternButtons)
};

} // namespace tambrel
