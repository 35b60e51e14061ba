// Elements copied from stored pictures must look as they do drawn directly: at the display's
// scale, wherever they fall on the pixel grid, and whatever colour the caller left set.

#include "editor/look/DrawingHelpers.h"
#include "editor/look/PictureCache.h"

#include <gtest/gtest.h>

#include <functional>

namespace tambrel::look
{
namespace
{

// Paints on a grey ground through a context scaled by `scale` whose origin sits `offset`
// device pixels off the grid; the caller's last colour is a half-transparent red.
juce::Image paintScaled (float scale, juce::Point<float> offset, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::RGB, 330, 240, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff3a3d41));
    g.addTransform (juce::AffineTransform::scale (scale).translated (offset));
    g.setColour (juce::Colours::red.withAlpha (0.5f));
    draw (g);
    return image;
}

// The largest difference of any channel of any pixel.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()) });
        }
    return largest;
}

TEST (PictureCache, CopiesLookLikeTheDrawingAtEveryScaleAndPlacement)
{
    const struct
    {
        float scale;
        juce::Point<float> offset;
    } placements[] { { 1.0f, {} }, { 1.5f, {} }, { 1.5f, { 0.5f, 0.5f } }, { 1.171875f, { 0.25f, 0.75f } } };

    for (const auto& at : placements)
    {
        PictureCache pictures;
        const DevicePixels pixels { at.scale, at.offset };
        const juce::Rectangle<float> knob { 10.5f, 7.0f, 45.0f, 45.0f }, well { 70.0f, 10.0f, 180.0f, 120.0f };

        const auto direct = paintScaled (at.scale, at.offset, [&] (juce::Graphics& g) {
            drawKnob (g, 0, false, knob, 0.3f);
            drawInset (g, well, 5.0f);
            drawButtonBody (g, true, false, false, juce::Colour (0xff6fe39a), { 20.0f, 140.0f, 80.0f, 22.0f });
        });
        const auto copied = paintScaled (at.scale, at.offset, [&] (juce::Graphics& g) {
            drawKnob (g, pictures, pixels, 0, false, knob, 0.3f);
            drawInset (g, pictures, pixels, well, 5.0f);
            drawButtonBody (g, pictures, pixels, true, false, false, juce::Colour (0xff6fe39a), { 20.0f, 140.0f, 80.0f, 22.0f });
        });

        // Rounding where the knob's 48 cap facets overlap is all that may differ.
        EXPECT_LE (largestDifference (direct, copied), 24) << "at scale " << at.scale;
        EXPECT_EQ (pictures.size(), 6u) << "the knob, the button and the well's four border strips";
    }
}

TEST (PictureCache, DrawsEachPictureOncePerSizeAndState)
{
    PictureCache pictures;
    const DevicePixels pixels { 1.0f, {} };
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (image);

    for (float x : { 0.0f, 50.0f, 100.0f })
        drawKnob (g, pictures, pixels, 0, false, { x, 0.0f, 45.0f, 45.0f }, x / 100.0f);
    EXPECT_EQ (pictures.size(), 1u) << "the same knob at three places and positions";

    drawKnob (g, pictures, pixels, 0, true, { 0.0f, 0.0f, 45.0f, 45.0f }, 0.0f);
    drawKnob (g, pictures, pixels, 0, false, { 0.0f, 0.0f, 60.0f, 60.0f }, 0.0f);
    EXPECT_EQ (pictures.size(), 3u) << "hovered, and another size";
}

TEST (PictureCache, ASweepOfSizesKeepsTheCacheBoundedAndTheSizeShownLast)
{
    // A window dragged through 150 sizes on a display of scale 2: a knob, a button and a large
    // well (kept as its border only) at every size, each placed differently on the pixel grid.
    PictureCache pictures;
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (image);
    int paints = 0;
    const auto drawAll = [&] (float scale) {
        const DevicePixels pixels { scale, { 0.25f, 0.5f } };
        pictures.draw (g, pixels, { 3.0f, 5.0f, 70.0f, 70.0f }, { 99.0f, 0, 0, 0, 0, 0 }, [&] (juce::Graphics& pg) {
            ++paints;
            pg.setColour (juce::Colours::red);
            pg.fillEllipse (3.0f, 5.0f, 70.0f, 70.0f);
        });
        drawButtonBody (g, pictures, pixels, true, false, false, juce::Colour (0xff6fe39a), { 20.0f, 140.0f, 80.0f, 22.0f });
        drawInset (g, pictures, pixels, { 150.0f, 0.0f, 742.0f, 430.0f }, 5.0f);
    };

    size_t largest = 0;
    for (int i = 0; i < 150; ++i)
    {
        drawAll (2.0f * (0.6f + 0.9f * (float) i / 149.0f));
        largest = std::max (largest, pictures.bytes());
    }
    EXPECT_LE (largest, PictureCache::maxBytes);
    EXPECT_LT (largest, (size_t) 24 << 20);

    // The size shown last is still there; the first ones were let go.
    paints = 0;
    drawAll (2.0f * 1.5f);
    EXPECT_EQ (paints, 0) << "the picture of the size shown last was dropped";
    drawAll (2.0f * 0.6f);
    EXPECT_EQ (paints, 1) << "the picture of the first size is still held";
}

TEST (PictureCache, EveryTextHasAPictureOfItsOwn)
{
    PictureCache pictures;
    const DevicePixels pixels { 1.0f, {} };
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (image);

    // "Aa" and "BB" share juce::String's 32-bit hash: keyed by hash, one plate would show the other.
    ASSERT_EQ (juce::String ("Aa").hashCode(), juce::String ("BB").hashCode());
    EXPECT_NE (pictures.textKey ("Aa"), pictures.textKey ("BB"));
    EXPECT_EQ (pictures.textKey ("Aa"), pictures.textKey ("Aa"));

    // A long session of typed names starts the numbering afresh, and the pictures with it.
    drawSectionTitle (g, pictures, pixels, "Body", { 0.0f, 0.0f, 80.0f, 14.0f });
    for (int i = 0; i < 1100; ++i)
        pictures.textKey ("name " + juce::String (i));
    EXPECT_LT (pictures.size(), 1u) << "a picture kept across a renumbering could show another text";
}

} // namespace
} // namespace tambrel::look
