#pragma once

#include "editor/look/PictureCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tambrel
{

class TambrelProcessor;

// The picture of the selected voice's body (drumhead, bar, plate, cymbal, bell, shell,
// block, tube, string, air pockets or a ring of masses) in the voice's colour, filled more
// brightly while it sounds, with a red mark where it is struck. Clicking or dragging on it
// picks the strike position by the geometry of the picture.
class BodyView : public juce::Component
{
public:
    explicit BodyView (TambrelProcessor&);
    ~BodyView() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The strike position 0..1 of a point of the picture on a body, for this view's size.
    float strikePositionAt (int body, juce::Point<float>) const;

    // Where the mark of a strike position is drawn on a body, for this view's size.
    juce::Point<float> strikeMarkAt (int body, float position) const;

    // The editor's timer: the selected voice's meter. The view takes it and is repainted only
    // when the glow it gives moves by more than a meter's threshold (a third of full scale
    // already lights the body fully, so louder levels change nothing); returns whether it was.
    bool showLevel (float meter);

    std::function<void (float)> onStrike; // a strike position 0..1 picked with the mouse
    float level = 0.0f;                   // the selected voice's meter level, set by the editor's timer

private:
    juce::SharedResourcePointer<look::PictureCache> pictures; // the well, drawn once per size
    // The picture's frame: a margin of 10 around w by h, centred on (cx, cy).
    struct Geometry
    {
        float w, h, cx, cy, m, R;
    };
    Geometry geometry() const;
    void strikeAt (juce::Point<float>);

    TambrelProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BodyView)
};

} // namespace tambrel
