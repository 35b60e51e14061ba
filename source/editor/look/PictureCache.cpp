#include "editor/look/PictureCache.h"

#include <cmath>

namespace tambrel::look
{

DevicePixels DevicePixels::of (juce::Graphics& g, const juce::Component& component)
{
    DevicePixels pixels;
    pixels.scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // The component's origin in its top-level component, and how much the transforms on the way
    // (the editor's canvas scale) enlarge it; the rest of the physical scale is the display's.
    const auto* top = component.getTopLevelComponent();
    const auto origin = top->getLocalPoint (&component, juce::Point<float>());
    const auto unit = top->getLocalPoint (&component, juce::Point<float> (1000.0f, 0.0f)) - origin;
    const float chainScale = unit.getDistanceFromOrigin() / 1000.0f;
    const float displayScale = chainScale > 0.0f ? pixels.scale / chainScale : 1.0f;

    const auto device = origin * displayScale;
    pixels.originFraction = { device.x - std::floor (device.x), device.y - std::floor (device.y) };
    return pixels;
}

void PictureCache::draw (juce::Graphics& g, const DevicePixels& pixels, juce::Rectangle<float> area, const Key& key,
                         const std::function<void (juce::Graphics&)>& paint)
{
    const float s = pixels.scale;
    if (s <= 0.0f || area.isEmpty())
        return;

    // The area's top-left on the device, relative to the context's whole-pixel origin; its
    // fraction of a pixel, to an eighth, is baked into the picture.
    const float dx = pixels.originFraction.x + s * area.getX();
    const float dy = pixels.originFraction.y + s * area.getY();
    float ix = std::floor (dx), iy = std::floor (dy);
    float fx = std::round ((dx - ix) * 8.0f) / 8.0f;
    float fy = std::round ((dy - iy) * 8.0f) / 8.0f;
    if (fx >= 1.0f)
    {
        ix += 1.0f;
        fx = 0.0f;
    }
    if (fy >= 1.0f)
    {
        iy += 1.0f;
        fy = 0.0f;
    }

    const std::array<float, 12> fullKey { key[0], key[1], key[2], key[3], key[4], key[5],
                                          area.getWidth(), area.getHeight(), s, fx, fy, 0.0f };
    auto found = pictures.find (fullKey);
    if (found == pictures.end())
    {
        if (pictures.size() >= maxPictures)
            pictures.clear();

        const int w = std::max (1, (int) std::ceil (fx + s * area.getWidth()));
        const int h = std::max (1, (int) std::ceil (fy + s * area.getHeight()));
        juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        {
            juce::Graphics picture (image);
            picture.addTransform (juce::AffineTransform::translation (-area.getX(), -area.getY())
                                      .scaled (s)
                                      .translated (fx, fy));
            paint (picture);
        }
        found = pictures.emplace (fullKey, std::move (image)).first;
    }

    // Image pixel (i, j) is device pixel (ix + i, iy + j) past the context's whole-pixel origin.
    // An image is drawn at the opacity of the current colour, whatever the caller left there.
    g.setColour (juce::Colours::black);
    g.drawImageTransformed (found->second,
                            juce::AffineTransform::translation (ix - pixels.originFraction.x, iy - pixels.originFraction.y)
                                .scaled (1.0f / s));
}

} // namespace tambrel::look
