#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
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

// Where the canvas sits in a window of any size: scaled uniformly so that all of it shows,
// centred on whole pixels, with the window's background in the bands beside or above and below
// it. A window of the canvas's proportions is filled exactly.
struct CanvasPlacement
{
    float scale = 1.0f;
    juce::Point<float> offset;

    juce::AffineTransform transform() const { return juce::AffineTransform::scale (scale).translated (offset); }
};

inline CanvasPlacement canvasPlacement (int width, int height)
{
    const float scale = std::max (0.0f, std::min ((float) width / (float) canvasWidth, (float) height / (float) canvasHeight));
    return { scale,
             { std::round (((float) width - scale * (float) canvasWidth) / 2.0f),
               std::round (((float) height - scale * (float) canvasHeight) / 2.0f) } };
}

} // namespace tambrel
