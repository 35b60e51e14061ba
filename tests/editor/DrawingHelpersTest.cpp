// The shared drawing routines, checked by sampling what they paint.

#include "editor/look/BrushedMetal.h"
#include "editor/look/DrawingHelpers.h"
#include "editor/look/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tambrel::look
{
namespace
{

// The image is filled with `ground` before `draw` runs, so a pixel the routine leaves alone still
// equals `ground` exactly. The tests for the inset and the section title rely on that to tell
// painted from unpainted.
juce::Image paintOn (int w, int h, juce::Colour ground, std::function<void (juce::Graphics&)> draw)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (ground);
    draw (g);
    return image;
}

TEST (DrawingHelpers, KnobPointerStopsAtTheEndsOfItsTravel)
{
    // Where the pointer of a 100-pixel knob ends at +-135 degrees.
    const auto pointerTip = [] (float degrees) {
        // Angles run clockwise from twelve o'clock, hence sine for x and minus cosine for y. With
        // rho at 22.4, 135 degrees gives 50 + 15.84 both ways, so pixel (66, 66); -135 gives (34,
        // 66) and 0 gives (50, 28).
        const float theta = degrees * juce::MathConstants<float>::pi / 180.0f;
        const float rho = 0.8f * 0.56f * 50.0f;
        return juce::Point<int> ((int) std::lround (50.0f + rho * std::sin (theta)),
                                 (int) std::lround (50.0f - rho * std::cos (theta)));
    };
    // The first two positions lie outside 0 to 1 and must land on the end angles instead of
    // turning further; 0.5 points straight up.
    const struct { float position; float degrees; } rows[] { { -0.3f, -135.0f }, { 1.7f, 135.0f }, { 0.5f, 0.0f } };
    for (const auto& row : rows)
    {
        const auto image = paintOn (100, 100, juce::Colours::white, [&] (juce::Graphics& g) {
            drawKnob (g, 1, false, { 0.0f, 0.0f, 100.0f, 100.0f }, row.position);
        });
        const auto tip = pointerTip (row.degrees);
        EXPECT_LT (image.getPixelAt (tip.x, tip.y).getBrightness(), 0.2f) << "position " << row.position;
        // The point opposite the tip has to stay bright, otherwise a knob that is dark all over
        // would pass the check above.
        const auto across = pointerTip (row.degrees + 180.0f);
        EXPECT_GT (image.getPixelAt (across.x, across.y).getBrightness(), 0.5f) << "position " << row.position;
    }
}

TEST (DrawingHelpers, ButtonBodyShowsAnLedOnlyWhenLitWithAVisibleColour)
{
    // Samples one pixel near the left end at half the button's height, where a lit LED shows.
    const auto ledPixel = [] (bool toggled, juce::Colour led) {
        return paintOn (60, 30, juce::Colours::black, [&] (juce::Graphics& g) {
                   drawButtonBody (g, toggled, false, false, led, { 0.0f, 0.0f, 60.0f, 30.0f });
               }).getPixelAt (9, 15);
    };
    const auto red = Palette::alert;
    EXPECT_GT (ledPixel (true, red).getRed(), 200);
    EXPECT_LT (ledPixel (false, red).getRed(), 120);
    // Toggled on, but with a fully transparent colour: the button must look as if it had no LED.
    EXPECT_LT (ledPixel (true, juce::Colours::transparentBlack).getRed(), 120);
}

TEST (DrawingHelpers, InsetIsADarkWellWithShadowedTopEdge)
{
    const auto image = paintOn (100, 60, juce::Colour (0xff505050), [] (juce::Graphics& g) {
        drawInset (g, { 10.0f, 10.0f, 80.0f, 40.0f }, 4.0f);
    });
    // Sampled below the well's middle, away from the shadow at its top. Row 11 is just inside the
    // top edge at y = 10 and may be no brighter than this.
    const auto centre = image.getPixelAt (50, 40);
    EXPECT_LE (centre.getRed(), 0x0b + 2);
    EXPECT_LE (image.getPixelAt (50, 11).getBrightness(), centre.getBrightness());
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff505050)) << "nothing outside the well's edge";
}

TEST (DrawingHelpers, SectionTitleDrawsNoRuleWhenThePlateFillsTheArea)
{
    const juce::Colour ground (0xff101010);
    // Counts the pixels along the area's middle row that differ from the ground, from x = 70 to
    // 199, so 130 at most. Starting at 70 is meant to leave the title's plate out of the count.
    const auto ruleRow = [&] (float width) {
        const auto image = paintOn (200, 20, ground, [&] (juce::Graphics& g) {
            drawSectionTitle (g, "Body", { 0.0f, 0.0f, width, 16.0f });
        });
        int ruled = 0;
        for (int x = 70; x < 200; ++x)
            ruled += image.getPixelAt (x, 8) != ground ? 1 : 0;
        return ruled;
    };
    EXPECT_GT (ruleRow (200.0f), 60);
    // The scan starts beyond this 40-pixel area, so the check also catches a rule or plate that
    // spills out to its right.
    EXPECT_EQ (ruleRow (40.0f), 0);
}

TEST (DrawingHelpers, BrushedMetalIsTheSameEveryTime)
{
    const auto plate = [] {
        return paintOn (200, 40, juce::Colours::black, [] (juce::Graphics& g) {
            drawBrushedMetal (g, { 0.0f, 0.0f, 200.0f, 40.0f }, 0.0f);
        });
    };
    const auto first = plate();
    const auto second = plate();
    // One pass answers two questions: whether the two drawings match pixel for pixel, and whether
    // more than 7200 of the 8000 pixels are bright. Without the second, two equally blank plates
    // would pass.
    int differing = 0, light = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
        {
            differing += first.getPixelAt (x, y) != second.getPixelAt (x, y) ? 1 : 0;
            light += first.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
        }
    EXPECT_EQ (differing, 0);
    EXPECT_GT (light, 200 * 40 * 9 / 10) << "light aluminium";
}

} // namespace
} // namespace tambrel::look
