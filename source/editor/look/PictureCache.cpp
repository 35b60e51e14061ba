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

float PictureCache::textKey (const juce::String& text)
{
    if (auto found = textNumbers.find (text); found != textNumbers.end())
        return found->second;

    // Names typed over a long session would number without end: start afresh, pictures too,
    // since a number given again must not find the picture of an older text.
    if (textNumbers.size() >= maxTexts)
    {
        textNumbers.clear();
        pictures.clear();
    }
    const auto number = (float) textNumbers.size();
    textNumbers.emplace (text, number);
    return number;
}

PictureCache::Placed PictureCache::place (const DevicePixels& pixels, juce::Rectangle<float> area, const Key& key,
                                          const std::function<void (juce::Graphics&)>& paint)
{
    const float s = pixels.scale;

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
    return { &found->second, ix, iy, fx, fy };
}

void PictureCache::copy (juce::Graphics& g, const DevicePixels& pixels, const Placed& placed, juce::Rectangle<int> part)
{
    part = part.getIntersection (placed.image->getBounds());
    if (part.isEmpty())
        return;

    // Image pixel (i, j) is device pixel (x + i, y + j) past the context's whole-pixel origin.
    // An image is drawn at the opacity of the current colour, whatever the caller left there.
    g.setColour (juce::Colours::black);
    const auto transform = juce::AffineTransform::translation (placed.x + (float) part.getX() - pixels.originFraction.x,
                                                               placed.y + (float) part.getY() - pixels.originFraction.y)
                               .scaled (1.0f / pixels.scale);
    if (part == placed.image->getBounds())
        g.drawImageTransformed (*placed.image, transform);
    else
        g.drawImageTransformed (placed.image->getClippedImage (part), transform);
}

void PictureCache::draw (juce::Graphics& g, const DevicePixels& pixels, juce::Rectangle<float> area, const Key& key,
                         const std::function<void (juce::Graphics&)>& paint)
{
    if (pixels.scale <= 0.0f || area.isEmpty())
        return;

    const auto placed = place (pixels, area, key, paint);
    copy (g, pixels, placed, placed.image->getBounds());
}

void PictureCache::draw (juce::Graphics& g, const DevicePixels& pixels, juce::Rectangle<float> area, const Key& key,
                         const std::function<void (juce::Graphics&)>& paint, juce::Rectangle<float> plainCentre,
                         juce::Colour centreColour)
{
    if (pixels.scale <= 0.0f || area.isEmpty())
        return;

    const auto placed = place (pixels, area, key, paint);
    const auto& image = *placed.image;
    const float s = pixels.scale;

    // The plain middle in image pixels, kept a pixel clear of anything that is not plain, then
    // the part that is filled: two pixels smaller again on every side, so the copied border
    // covers the fill's edges.
    constexpr int overlap = 2;
    const int left = (int) std::ceil (placed.fx + s * (plainCentre.getX() - area.getX())) + 1 + overlap;
    const int top = (int) std::ceil (placed.fy + s * (plainCentre.getY() - area.getY())) + 1 + overlap;
    const int right = (int) std::floor (placed.fx + s * (plainCentre.getRight() - area.getX())) - 1 - overlap;
    const int bottom = (int) std::floor (placed.fy + s * (plainCentre.getBottom() - area.getY())) - 1 - overlap;
    if (right - left < 8 || bottom - top < 8)
    {
        copy (g, pixels, placed, image.getBounds());
        return;
    }

    const auto toUser = [&] (int i, int j) {
        return juce::Point<float> ((placed.x + (float) i - pixels.originFraction.x) / s,
                                   (placed.y + (float) j - pixels.originFraction.y) / s);
    };
    g.setColour (centreColour);
    g.fillRect (juce::Rectangle<float> (toUser (left, top), toUser (right, bottom)));

    const int w = image.getWidth(), h = image.getHeight();
    copy (g, pixels, placed, { 0, 0, w, top + 1 });
    copy (g, pixels, placed, { 0, bottom - 1, w, h - bottom + 1 });
    copy (g, pixels, placed, { 0, top + 1, left + 1, bottom - top - 2 });
    copy (g, pixels, placed, { right - 1, top + 1, w - right + 1, bottom - top - 2 });
}

} // namespace tambrel::look
