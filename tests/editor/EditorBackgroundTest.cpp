// The editor's cached background: built once per size, page or display scale, drawn with the
// controls' own uniform scale, and the same pit texture for every editor.

#include "editor/EditorRig.h"

#include "editor/EditorCanvas.h"
#include "editor/look/EditorBackground.h"
#include "editor/look/Palette.h"

namespace tambrel::testing
{
namespace
{

// A window size on a display of some scale, and the background drawn for it.
struct BackdropSize
{
    int width, height;
    float scale;

    juce::String label() const { return juce::String (width) + "x" + juce::String (height) + "@" + juce::String (scale); }
    juce::Point<int> pixels() const
    {
        return { juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale) };
    }
    juce::AffineTransform canvasToDevice() const { return canvasPlacement (width, height).transform().scaled (scale); }

    // The Mixer page's background, or the Grid page's with its pattern-row well, drawn on
    // `threads` threads (0: as the editor does).
    juce::Image draw (bool forMixer, int threads = 0) const
    {
        juce::Image image (juce::Image::RGB, pixels().x, pixels().y, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        look::EditorBackdrop (threads).draw (g, { (float) width, (float) height }, pixels(), canvasToDevice(), forMixer);
        return image;
    }
};

TEST (EditorBackground, IsBuiltOncePerSizeOrScaleAndKeptAcrossPages)
{
    EditorRig rig { juce::AudioProcessor::wrapperType_Undefined, false };
    auto& editor = rig.editor();
    const auto builds = [&] { return editor.getBackgroundBuildCount(); };

    rig.snapshot();
    rig.snapshot();
    EXPECT_EQ (builds(), 1) << "repaints reuse the cached background";

    EXPECT_EQ (rig.snapshot (2.0f).getWidth(), 2560) << "a display at scale 2";
    rig.snapshot (2.0f);
    EXPECT_EQ (builds(), 2);

    rig.setSize (1920, 1230);
    rig.snapshot (2.0f);
    rig.snapshot (2.0f);
    EXPECT_EQ (builds(), 3);

    // What both pages show is kept: switching pages back and forth builds nothing new.
    for (bool mixer : { true, false, true, false })
    {
        editor.showPage (mixer);
        rig.snapshot (2.0f);
    }
    EXPECT_EQ (builds(), 3) << "a page switch rebuilt the background";
}

TEST (EditorBackground, TheCaseShowsItsDentsAndItsLightAndShadeAtEveryScale)
{
    for (const BackdropSize size : { BackdropSize { 1280, 820, 1.0f }, { 1920, 1230, 1.0f }, { 1600, 1025, 2.0f } })
    {
        const auto label = size.label();
        const auto canvasToDevice = size.canvasToDevice();
        const auto image = size.draw (true);
        EditorRig::savePicture ("backdrop-" + label, image);

        // Mean brightness and the share of dented pixels (darker by a tenth than the area's
        // mean) over a square of the case, in canvas units.
        const auto measure = [&] (float x, float y, float side) {
            const auto area = juce::Rectangle<float> (x, y, side, side).transformedBy (canvasToDevice).toNearestInt();
            double sum = 0.0;
            std::vector<float> values;
            for (int py = area.getY(); py < area.getBottom(); ++py)
                for (int px = area.getX(); px < area.getRight(); ++px)
                    values.push_back (image.getPixelAt (px, py).getBrightness());
            for (float v : values)
                sum += v;
            const float mean = (float) (sum / (double) values.size());
            const auto dented = std::count_if (values.begin(), values.end(), [mean] (float v) { return v < 0.9f * mean; });
            return std::make_pair (mean, (float) dented / (float) values.size());
        };

        const auto [lit, litDents] = measure (480.0f, 130.0f, 60.0f);     // under the light, below the header
        const auto [middle, middleDents] = measure (480.0f, 560.0f, 60.0f); // the case's clear middle
        const auto [corner, cornerDents] = measure (20.0f, 750.0f, 60.0f);  // its shaded lower corner
        EXPECT_GT (lit, middle * 1.05f) << label << ": the light falls from above the middle";
        EXPECT_LT (corner, middle * 0.8f) << label << ": the case darkens towards its edges";
        for (float dents : { litDents, middleDents, cornerDents })
        {
            EXPECT_GT (dents, 0.03f) << label << ": dents all over the case";
            EXPECT_LT (dents, 0.5f) << label;
        }
    }
}

// The background drawn in bands on several threads at once looks as it does drawn whole on
// one: no seam where two bands meet, nothing missing, the lettering on top. (Run under the
// thread sanitizer too, for the bands drawing side by side.)
TEST (EditorBackgroundThreads, BandsDrawnAtOnceLookLikeTheWholeDrawnOnOneThread)
{
    for (const BackdropSize size : { BackdropSize { 1280, 820, 1.0f }, { 1918, 1230, 2.0f }, { 1000, 700, 1.5f } })
    {
        const auto label = size.label();
        const auto pixels = size.pixels();
        const auto whole = size.draw (false, 1), banded = size.draw (false, 8);
        EditorRig::savePicture ("backdrop-in-bands-" + label, banded);

        int largest = 0;
        int64_t total = 0;
        const juce::Image::BitmapData a (whole, juce::Image::BitmapData::readOnly), b (banded, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < pixels.y; ++y)
        {
            const auto *p = a.getLinePointer (y), *q = b.getLinePointer (y);
            for (int i = 0; i < pixels.x * a.pixelStride; ++i)
            {
                const int d = std::abs ((int) p[i] - (int) q[i]);
                largest = std::max (largest, d);
                total += d;
            }
        }
        // A band's own origin can round a gradient's step differently (a screw's shading moves by
        // a few levels of 255); a seam or a band out of place would differ along whole rows.
        EXPECT_LE (largest, 8) << label;
        EXPECT_LT ((double) total / (double) (pixels.x * pixels.y * a.pixelStride), 0.01) << label;
        // The product's name: dark letters on the brushed header.
        const auto name = juce::Rectangle<float> (26.0f, 16.0f, 100.0f, 42.0f).transformedBy (size.canvasToDevice()).toNearestInt();
        int dark = 0;
        for (int y = name.getY(); y < name.getBottom(); ++y)
            for (int x = name.getX(); x < name.getRight(); ++x)
                dark += banded.getPixelAt (x, y).getBrightness() < 0.3f ? 1 : 0;
        EXPECT_GT (dark, name.getWidth() * name.getHeight() / 20)
            << label << ": the name's lettering is there";
    }
}

TEST (EditorBackground, PatternRowWellOnlyOnTheGridPage)
{
    EditorRig rig { juce::AudioProcessor::wrapperType_Undefined, false };
    const auto wellAt = [&] (bool mixer) {
        rig.editor().showPage (mixer);
        // The well's floor between the Clear button and the well's right end.
        return rig.pixelAt (rig.snapshot(), { 880.0f, 140.0f });
    };
    EXPECT_TRUE (colourNear (wellAt (false), juce::Colour (0xff1a1c1e), 6));
    EXPECT_FALSE (colourNear (wellAt (true), juce::Colour (0xff1a1c1e), 3));
    EXPECT_TRUE (colourNear (wellAt (false), juce::Colour (0xff1a1c1e), 6));
}

TEST (EditorBackground, FollowsTheCentredCanvasAndFillsTheBandsBesideIt)
{
    // Hosts that ignore the ratio give a taller or a wider window; the canvas keeps its scale
    // of 1 in both and sits in the middle, so the plate's screws and the case move with it.
    EditorRig rig { juce::AudioProcessor::wrapperType_Undefined, false };
    rig.setSize (1280, 820);
    const auto proper = rig.snapshot();

    const struct
    {
        int width, height;
        juce::Point<int> offset, band;
    } windows[] { { 1280, 1000, { 0, 90 }, { 640, 40 } }, { 1600, 820, { 160, 0 }, { 1500, 400 } } };
    for (const auto& window : windows)
    {
        rig.setSize (window.width, window.height);
        const auto image = rig.snapshot();
        for (auto point : { juce::Point<int> (929, 797), juce::Point<int> (1257, 797), juce::Point<int> (1000, 700),
                            juce::Point<int> (600, 400) })
            EXPECT_TRUE (colourNear (image.getPixelAt (point.x + window.offset.x, point.y + window.offset.y),
                                     proper.getPixelAt (point.x, point.y), 2))
                << point.toString() << " in " << window.width << " x " << window.height;
        EXPECT_TRUE (colourNear (image.getPixelAt (window.band.x, window.band.y), look::Palette::windowBackground, 2))
            << "the band beside the canvas in " << window.width << " x " << window.height;
    }
}

TEST (EditorBackground, PitTextureIsSharedAndTheSameEveryTime)
{
    const auto pixels = [] (const juce::Image& image) {
        juce::MemoryBlock block;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            block.append (data.getLinePointer (y), (size_t) (image.getWidth() * data.pixelStride));
        return block;
    };

    juce::MemoryBlock first;
    {
        const juce::SharedResourcePointer<look::PitTexture> a, b;
        EXPECT_EQ (&a->image, &b->image) << "one texture for every editor";
        EXPECT_EQ (a->image.getWidth(), 187);
        first = pixels (a->image);
    }
    const juce::SharedResourcePointer<look::PitTexture> rebuilt;
    EXPECT_TRUE (first == pixels (rebuilt->image)) << "the pits depend on the seed only";

    int dark = 0;
    for (int y = 0; y < 187; ++y)
        for (int x = 0; x < 187; ++x)
            dark += rebuilt->image.getPixelAt (x, y).getAlpha() > 40 ? 1 : 0;
    EXPECT_GT (dark, 187 * 187 / 6) << "the tile is covered in pits";
}

TEST (EditorBackground, TwoEditorsAtOnce)
{
    EditorRig first { juce::AudioProcessor::wrapperType_Undefined, false };
    EditorRig second { juce::AudioProcessor::wrapperType_Undefined, false };
    const auto a = first.snapshot();
    const auto b = second.snapshot();
    EXPECT_EQ (first.editor().getBackgroundBuildCount(), 1);
    EXPECT_EQ (second.editor().getBackgroundBuildCount(), 1);
    for (auto p : { juce::Point<int> (5, 150), juce::Point<int> (640, 500), juce::Point<int> (1100, 400) })
        EXPECT_EQ (a.getPixelAt (p.x, p.y), b.getPixelAt (p.x, p.y)) << p.toString();
}

} // namespace
} // namespace tambrel::testing
