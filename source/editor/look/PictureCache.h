#pragma once

#include "editor/look/BrushedMetal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <utility>

namespace tambrel::look
{

// Where a component's pixels land on the screen: the physical scale of its graphics context
// and the fraction of a device pixel by which its origin sits off the pixel grid (the editor
// scales its canvas, so a child at an odd canvas position starts half a pixel in at 1.5x).
struct DevicePixels
{
    float scale = 1.0f;
    juce::Point<float> originFraction;

    static DevicePixels of (juce::Graphics& g, const juce::Component& component);
};

// Pictures of recurring elements (knob bodies, step cells, wells) drawn once into images at
// the display's physical resolution and then copied, which costs a fraction of drawing their
// paths and gradients again on every repaint. Each picture is keyed by what decides its look,
// its size, the physical scale and its offset on the pixel grid, so a copy lands exactly on
// the device pixels the drawing itself would have covered and stays sharp on scaled displays.
// Shared through juce::SharedResourcePointer while any view or look holds it.
class PictureCache
{
public:
    // What a picture depends on, apart from its size and placement: a kind and a few values.
    using Key = std::array<float, 6>;

    // Draws `paint` (in the caller's own coordinates) clipped to `area`, from a stored image
    // when one was made for this key, size and pixel placement before.
    void draw (juce::Graphics& g, const DevicePixels& pixels, juce::Rectangle<float> area, const Key& key,
               const std::function<void (juce::Graphics&)>& paint);

    // The same for a large picture whose middle, `plainCentre`, is one opaque colour (a well):
    // only the border is copied and the middle filled, which is much cheaper than blending
    // every pixel of the picture. The copied border overlaps the fill by a few pixels, so no
    // seam shows even where the picture falls off the pixel grid.
    void draw (juce::Graphics& g, const DevicePixels& pixels, juce::Rectangle<float> area, const Key& key,
               const std::function<void (juce::Graphics&)>& paint, juce::Rectangle<float> plainCentre,
               juce::Colour centreColour);

    // A number for a picture's key that stands for this text alone: texts are numbered in the
    // order they are first seen, so two different texts never share a picture.
    float textKey (const juce::String& text);

    size_t size() const noexcept { return pictures.size(); }

private:
    struct Placed
    {
        const juce::Image* image;
        float x, y;       // the image's top-left device pixel, past the context's whole-pixel origin
        float fx, fy;     // where the area's top-left falls within that pixel
    };
    Placed place (const DevicePixels& pixels, juce::Rectangle<float> area, const Key& key,
                  const std::function<void (juce::Graphics&)>& paint);
    static void copy (juce::Graphics& g, const DevicePixels& pixels, const Placed& placed, juce::Rectangle<int> part);

    // Past this many pictures (a window resized through many scales) the cache starts afresh.
    static constexpr size_t maxPictures = 4096;

    std::map<std::array<float, 12>, juce::Image> pictures;
    static constexpr size_t maxTexts = 1024;
    std::map<juce::String, float> textNumbers;
    // Plates drawn while anything holds the cache keep their grain instead of rebuilding it.
    juce::SharedResourcePointer<BrushedMetalGrain> grain;
};

} // namespace tambrel::look
