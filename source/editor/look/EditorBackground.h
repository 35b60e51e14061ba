#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tambrel::look
{

// A tile of small dents, like the textured powder coat of the case: 187 by 187 pixels, drawn
// once from a fixed seed and repeated without seams. Shared by every open editor while one
// holds a juce::SharedResourcePointer to it.
struct PitTexture
{
    PitTexture();

    juce::Image image;
};

// Everything of the editor's window that is not a control: the case, the brushed header with
// its lettering, the LCD well, the well behind the pattern rows (Grid page only) and the plate
// behind the voice panel, drawn at the window's own pixels and kept until the window's size,
// the canvas's place in it or the display's scale change. What both pages show is kept across
// page switches; the Grid page's pattern-row well is a small picture laid over it. A new size
// is drawn in bands of rows on a few threads at once, so that a corner drag does not stall.
class EditorBackdrop
{
public:
    // Draws a new size on `threadsToUse` threads at once (0: as many as the machine has, up to
    // eight).
    explicit EditorBackdrop (int threadsToUse = 0);

    // Draws the page's background over `window` (the editor's bounds), from pictures made at
    // `pixels` (its size in device pixels) with the canvas placed by `canvasToDevice`.
    void draw (juce::Graphics& g, juce::Rectangle<float> window, juce::Point<int> pixels,
               const juce::AffineTransform& canvasToDevice, bool forMixer);

    // How often the part both pages share was drawn: once per size, placement or scale.
    int builds() const noexcept { return buildCount; }

private:
    void build (juce::Point<int> pixels, const juce::AffineTransform& canvasToDevice);
    void buildWell();

    juce::Image shared;                   // both pages, at the window's pixels
    juce::Image well;                     // the pattern-row well over what lies under it
    juce::Rectangle<int> wellPixels;      // where `well` goes in `shared`
    juce::AffineTransform sharedTransform;
    int buildCount = 0;
    int threads;
};

} // namespace tambrel::look
