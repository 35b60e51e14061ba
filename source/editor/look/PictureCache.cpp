#include "editor/look/PictureCache.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
        storedBytes = 0;
    }
    const auto number = (float) textNumbers.size();
    textNumbers.emplace (text, number);
    return number;
}

PictureCache::Placement PictureCache::placementOf (const DevicePixels& pixels, juce::Rectangle<float> area, const Key& key)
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

    return { { key[0], key[1], key[2], key[3], key[4], key[5], area.getWidth(), area.getHeight(), s, fx, fy, 0.0f },
             ix,
             iy,
             fx,
             fy,
             std::max (1, (int) std::ceil (fx + s * area.getWidth())),
             std::max (1, (int) std::ceil (fy + s * area.getHeight())) };
}

juce::Image PictureCache::render (const Placement& placement, float scale, juce::Rectangle<float> area,
                                  const std::function<void (juce::Graphics&)>& paint, juce::Rectangle<int> part)
{
    if (part.isEmpty())
        part = { placement.width, placement.height };
    juce::Image image (juce::Image::ARGB, part.getWidth(), part.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics picture (image);
    picture.addTransform (juce::AffineTransform::translation (-area.getX(), -area.getY())
                              .scaled (scale)
                              .translated (placement.fx - (float) part.getX(), placement.fy - (float) part.getY()));
    paint (picture);
    return image;
}

const juce::Image* PictureCache::find (const FullKey& key)
{
    auto found = pictures.find (key);
    if (found == pictures.end())
        return nullptr;
    found->second.lastUse = ++uses;
    return &found->second.image;
}

const juce::Image& PictureCache::store (const FullKey& key, juce::Image image)
{
    if (auto old = pictures.find (key); old != pictures.end())
    {
        storedBytes -= (size_t) old->second.image.getWidth() * (size_t) old->second.image.getHeight() * 4u;
        pictures.erase (old);
    }
    const auto imageBytes = (size_t) image.getWidth() * (size_t) image.getHeight() * 4u;
    makeRoomFor (imageBytes);
    storedBytes += imageBytes;
    return pictures.emplace (key, Stored { std::move (image), ++uses }).first->second.image;
}

void PictureCache::makeRoomFor (size_t newBytes)
{
    if (storedBytes + newBytes <= maxBytes)
        return;

    // Oldest first, until three quarters of the bound are left: a resize drops the pictures of
    // the sizes it left behind in one go rather than one at every new picture.
    std::vector<std::pair<uint64_t, decltype (pictures)::iterator>> byAge;
    byAge.reserve (pictures.size());
    for (auto it = pictures.begin(); it != pictures.end(); ++it)
        byAge.emplace_back (it->second.lastUse, it);
    std::sort (byAge.begin(), byAge.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    const size_t target = maxBytes / 4u * 3u;
    for (const auto& [lastUse, it] : byAge)
    {
        if (storedBytes + newBytes <= target)
            break;
        const auto& image = it->second.image;
        storedBytes -= (size_t) image.getWidth() * (size_t) image.getHeight() * 4u;
        pictures.erase (it);
    }
}

void PictureCache::copy (juce::Graphics& g, const DevicePixels& pixels, const juce::Image& image, float x, float y,
                         juce::Rectangle<int> part)
{
    part = part.getIntersection (image.getBounds());
    if (part.isEmpty())
        return;

    // Image pixel (i, j) is device pixel (x + i, y + j) past the context's whole-pixel origin.
    // An image is drawn at the opacity of the current colour, whatever the caller left there.
    // The picture already holds its fraction of a pixel: the copy lands on whole pixels. At a
    // scale such as 1918/1280 the transforms multiplied out leave a translation a hair under a
    // whole pixel, which the framework would otherwise resample at several times the cost of a
    // copy, for the same pixels.
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setColour (juce::Colours::black);
    const auto transform = juce::AffineTransform::translation (x + (float) part.getX() - pixels.originFraction.x,
                                                               y + (float) part.getY() - pixels.originFraction.y)
                               .scaled (1.0f / pixels.scale);
    if (part == image.getBounds())
        g.drawImageTransformed (image, transform);
    else
        g.drawImageTransformed (image.getClippedImage (part), transform);
}

void PictureCache::draw (juce::Graphics& g, const DevicePixels& pixels, juce::Rectangle<float> area, const Key& key,
                         const std::function<void (juce::Graphics&)>& paint)
{
    if (pixels.scale <= 0.0f || area.isEmpty())
        return;

    const auto placement = placementOf (pixels, area, key);
    const auto* image = find (placement.key);
    if (image == nullptr)
        image = &store (placement.key, render (placement, pixels.scale, area, paint));
    copy (g, pixels, *image, placement.x, placement.y, image->getBounds());
}

void PictureCache::draw (juce::Graphics& g, const DevicePixels& pixels, juce::Rectangle<float> area, const Key& key,
                         const std::function<void (juce::Graphics&)>& paint, juce::Rectangle<float> plainCentre,
                         const juce::FillType& centreFill)
{
    if (pixels.scale <= 0.0f || area.isEmpty())
        return;

    const auto placement = placementOf (pixels, area, key);
    const float s = pixels.scale;

    // The plain middle in image pixels, kept a pixel clear of anything that is not plain, then
    // the part that is filled: two pixels smaller again on every side, so the copied border
    // covers the fill's edges.
    constexpr int overlap = 2;
    const int left = (int) std::ceil (placement.fx + s * (plainCentre.getX() - area.getX())) + 1 + overlap;
    const int top = (int) std::ceil (placement.fy + s * (plainCentre.getY() - area.getY())) + 1 + overlap;
    const int right = (int) std::floor (placement.fx + s * (plainCentre.getRight() - area.getX())) - 1 - overlap;
    const int bottom = (int) std::floor (placement.fy + s * (plainCentre.getBottom() - area.getY())) - 1 - overlap;
    if (right - left < 8 || bottom - top < 8)
    {
        draw (g, pixels, area, key, paint);
        return;
    }

    // Only the border is kept, as four strips: the middle of a large well would otherwise
    // take most of the cache's memory for pixels that are one colour.
    const int w = placement.width, h = placement.height;
    const juce::Rectangle<int> strips[] { { 0, 0, w, top + 1 },
                                          { 0, bottom - 1, w, h - bottom + 1 },
                                          { 0, top + 1, left + 1, bottom - top - 2 },
                                          { right - 1, top + 1, w - right + 1, bottom - top - 2 } };
    std::array<const juce::Image*, 4> images {};
    for (size_t i = 0; i < images.size(); ++i)
    {
        auto stripKey = placement.key;
        stripKey[11] = (float) (i + 1);
        images[i] = find (stripKey);
    }
    if (std::find (images.begin(), images.end(), nullptr) != images.end())
    {
        // Each strip is drawn on its own: the middle is never drawn, nor held in memory.
        for (size_t i = 0; i < images.size(); ++i)
        {
            auto stripKey = placement.key;
            stripKey[11] = (float) (i + 1);
            images[i] = &store (stripKey, render (placement, s, area, paint, strips[i]));
        }
        // Storing one strip may have made room by dropping another of this well: look again.
        for (size_t i = 0; i < images.size(); ++i)
        {
            auto stripKey = placement.key;
            stripKey[11] = (float) (i + 1);
            images[i] = find (stripKey);
        }
    }

    const auto toUser = [&] (int i, int j) {
        return juce::Point<float> ((placement.x + (float) i - pixels.originFraction.x) / s,
                                   (placement.y + (float) j - pixels.originFraction.y) / s);
    };
    g.setFillType (centreFill);
    g.fillRect (juce::Rectangle<float> (toUser (left, top), toUser (right, bottom)));

    for (size_t i = 0; i < images.size(); ++i)
        if (images[i] != nullptr)
            copy (g, pixels, *images[i], placement.x + (float) strips[i].getX(), placement.y + (float) strips[i].getY(),
                  images[i]->getBounds());
}

} // namespace tambrel::look
