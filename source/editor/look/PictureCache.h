#pragma once

#include "editor/look/BrushedMetal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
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

    // The same for a large picture whose middle, `plainCentre`, is one opaque colour (a well) or
    // an opaque gradient (a channel strip): only the border is copied and the middle filled,
    // which is much cheaper than blending every pixel of the picture. The copied border overlaps
    // the fill by a few pixels, so no seam shows even where the picture falls off the pixel grid.
    void draw (juce::Graphics& g, const DevicePixels& pixels, juce::Rectangle<float> area, const Key& key,
               const std::function<void (juce::Graphics&)>& paint, juce::Rectangle<float> plainCentre,
               const juce::FillType& centreFill);

    // A number for a picture's key that stands for this text alone: texts are numbered in the
    // order they are first seen, so two different texts never share a picture.
    float textKey (const juce::String& text);

    size_t size() const noexcept { return pictures.size(); }

    // The pixel memory the stored pictures take.
    size_t bytes() const noexcept { return storedBytes; }

    // Past this many bytes the pictures used longest ago go, down to three quarters of it:
    // a window dragged through many sizes keeps only what the sizes shown lately need. Both
    // pages of the largest window on a display of scale 2 need about 6 MB.
    static constexpr size_t maxBytes = 20u << 20;

private:
    using FullKey = std::array<float, 12>;

    // Where a picture lands on the device and the size of its image.
    struct Placement
    {
        FullKey key;
        float x, y;   // the image's top-left device pixel, past the context's whole-pixel origin
        float fx, fy; // where the area's top-left falls within that pixel
        int width, height;
    };
    static Placement placementOf (const DevicePixels& pixels, juce::Rectangle<float> area, const Key& key);
    // Draws a picture, or only the part `part` of it (in its image pixels) when one is given.
    static juce::Image render (const Placement&, float scale, juce::Rectangle<float> area,
                               const std::function<void (juce::Graphics&)>& paint, juce::Rectangle<int> part = {});

    // The stored image of a key, marked as used now; null when there is none.
    const juce::Image* find (const FullKey& key);
    const juce::Image& store (const FullKey& key, juce::Image image);
    void makeRoomFor (size_t newBytes);

    // Copies part of an image whose top-left pixel lands on device pixel (x, y).
    static void copy (juce::Graphics& g, const DevicePixels& pixels, const juce::Image& image, float x, float y,
                      juce::Rectangle<int> part);

    struct Stored
    {
        juce::Image image;
        uint64_t lastUse = 0;
    };
    std::map<FullKey, Stored> pictures;
    size_t storedBytes = 0;
    uint64_t uses = 0; // counts every draw, so that a picture's last use orders it among the others
    static constexpr size_t maxTexts = 1024;
    std::map<juce::String, float> textNumbers;
    // Plates drawn while anything holds the cache keep their grain instead of rebuilding it.
    juce::SharedResourcePointer<BrushedMetalGrain> grain;
};

} // namespace tambrel::look
