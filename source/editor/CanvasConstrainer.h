#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tambrel
{

// The editor's size rules. A drag of its resize corner keeps the canvas's proportions within
// the size limits; a size that a host or the standalone window imposes is taken as it is, since
// the editor shows the whole canvas in a window of any shape. The limits and the ratio stay on
// record for hosts that ask for them before they size the window (VST3 does).
class CanvasConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    explicit CanvasConstrainer (juce::Component& editor);

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    bool cornerDragged() const;

    juce::Component& editor;
};

} // namespace tambrel
