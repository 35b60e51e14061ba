// The editor's cached background: built once per size, page or display scale, drawn with the
// controls' own uniform scale, and the same pit texture for every editor.

#include "editor/EditorRig.h"

#include "editor/look/EditorBackground.h"

namespace tambrel::testing
{
namespace
{

TEST (EditorBackground, IsBuiltOncePerSizePageOrScale)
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

    editor.showPage (true);
    rig.snapshot (2.0f);
    editor.showPage (true);
    rig.snapshot (2.0f);
    EXPECT_EQ (builds(), 4) << "only a change of page rebuilds";
    editor.showPage (false);
    rig.snapshot (2.0f);
    EXPECT_EQ (builds(), 5);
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

TEST (EditorBackground, StaysUnderTheControlsWhenAHostIgnoresTheRatio)
{
    // Hosts that ignore the ratio give a taller window; the canvas scales by the width only,
    // so the plate's lower screws must stay where they are at the right proportions.
    EditorRig rig { juce::AudioProcessor::wrapperType_Undefined, false };
    rig.setSize (1280, 820);
    const auto proper = rig.snapshot();
    rig.setSize (1280, 1000);
    const auto tall = rig.snapshot();

    for (auto screw : { juce::Point<int> (929, 797), juce::Point<int> (1257, 797), juce::Point<int> (1000, 700) })
        EXPECT_TRUE (colourNear (tall.getPixelAt (screw.x, screw.y), proper.getPixelAt (screw.x, screw.y), 2))
            << screw.toString();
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
