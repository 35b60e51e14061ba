#pragma once

#include "editor/look/PictureCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

    std::function<void()> onChange; // after a click picked a pattern
    int blinkCounter = 0;            // advanced by the editor's timer; the queued pattern blinks with it

private:
    // One button with its glow (0 dark, 1 the edited pattern), hit dot and number.
    void paintButton (juce::Graphics&, juce::Rectangle<float> bounds, int i, float glow, bool hits, bool isEdited);

    TambrelProcessor& processor;
    // Each button's look (glow, hit dot, number) is drawn once and copied on every timer tick.
    juce::SharedResourcePointer<look::PictureCache> pictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternButtons)
};

} // namespace tambrel
