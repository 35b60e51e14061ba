#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace tambrel
{

// The editor lays everything out on one design canvas and scales it uniformly to the window.
constexpr int canvasWidth = 1280;
constexpr int canvasHeight = 820;
constexpr int minEditorWidth = 768;
constexpr int minEditorHeight = 492;
constexpr int maxEditorWidth = 1920;
constexpr int maxEditorHeight = 1230;

// The window's first size: the whole canvas, unless the display's user area is under 900
// pixels high; then the canvas is shrunk to leave 80 pixels for the title bar and task bar,
// but never below 0.6 of its size (the smallest size is taken instead).
inline juce::Point<int> initialEditorSize (std::optional<int> userAreaHeight)
{
    if (! userAreaHeight.has_value() || *userAreaHeight >= 900)
        return { canvasWidth, canvasHeight };

    const double scale = (*userAreaHeight - 80) / (double) canvasHeight;
    if (scale > 0.6)
        return { (int) (canvasWidth * scale), (int) (canvasHeight * scale) };

    return { minEditorWidth, minEditorHeight };
}

} // namespace tambrel
