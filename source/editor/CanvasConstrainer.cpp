/*
 * Applies the aspect ratio and size limits only while a resize corner is held down, which is
 * worked out afresh at each bounds check.
 */
#include "editor/CanvasConstrainer.h"

#include <algorithm>

namespace tambrel
{

CanvasConstrainer::CanvasConstrainer (juce::Component& e) : editor (e) {}

void CanvasConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                     bool isStretchingBottom, bool isStretchingRight)
{
    if (cornerDragged())
    {
        ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                 isStretchingBottom, isStretchingRight);
        return;
    }
    // A width or height of 0 or less becomes 1, so the editor is not left empty; other sizes pass
    // unchanged.
    bounds.setSize (std::max (1, bounds.getWidth()), std::max (1, bounds.getHeight()));
}

bool CanvasConstrainer::cornerDragged() const
{
    const auto& children = editor.getChildren();
    // Only direct children are searched: a corner nested deeper would not count.
    return std::any_of (children.begin(), children.end(), [] (const juce::Component* child) {
        return dynamic_cast<const juce::ResizableCornerComponent*> (child) != nullptr && child->isMouseButtonDown();
    });
}

} // namespace tambrel
