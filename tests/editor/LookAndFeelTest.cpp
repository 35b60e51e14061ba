// The palette, the fonts and the widget drawing of the look, checked on rendered images.

#include "editor/look/Fonts.h"
#include "editor/look/LookAndFeel.h"
#include "editor/look/Palette.h"

#include <gtest/gtest.h>

namespace tambrel::look
{
namespace
{

// Compares the channels one by one, and a difference equal to the tolerance still passes; alpha is
// ignored. The 8-bit channels are promoted to int before the subtraction, so a negative difference
// does not wrap.
bool near (juce::Colour a, juce::Colour b, int tolerance = 8)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Renders a component on an opaque background of the given colour.
juce::Image render (juce::Component& c, juce::Colour ground = juce::Colours::magenta)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    // Pixels the component leaves alone keep this colour, which is how the tests below tell
    // unpainted ground from drawing.
    g.fillAll (ground);
    // Children are painted too. The flag leaves out the component's own alpha, so any transparency
    // in the image comes from the drawing code.
    c.paintEntireComponent (g, true);
    return image;
}

int countPixels (const juce::Image& image, std::function<bool (juce::Colour)> test)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

TEST (LookAndFeel, SetsTheWidgetColours)
{
    LookAndFeel look;
    const std::pair<int, juce::uint32> table[] {
        { juce::ResizableWindow::backgroundColourId, 0xff212326 }, { juce::TextButton::buttonOnColourId, 0xff6fe39a },
        { juce::ComboBox::textColourId, 0xffb9f5c8 },              { juce::ComboBox::outlineColourId, 0x00000000 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff3d5a46 },
        { juce::Slider::trackColourId, 0x4cb9f5c8 },               { juce::TextEditor::highlightColourId, 0x4cb9f5c8 },
        { juce::TooltipWindow::backgroundColourId, 0xff111214 },   { juce::ScrollBar::thumbColourId, 0xff9aa0a6 },
    };
    // The whole ARGB value is compared, so alpha counts as well: 0x4c is 76 of 255, about 30%
    // opaque, and the combo box outline has to be fully transparent.
    for (auto [id, argb] : table)
        EXPECT_EQ (look.findColour (id).getARGB(), argb) << "colour id 0x" << juce::String::toHexString (id);
}

TEST (Fonts, HaveTheGlyphsTheEditorPrints)
{
    // Without font fallback, a missing middle dot, triangle or cross would print as a box.
    const auto specials = juce::String::fromUTF8 ("\xc2\xb7\xe2\x96\xbe\xc3\x97");
    for (const auto& font : { uiFont (0, 14.0f), uiFont (1, 10.5f), monoFont (12.5f) })
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getGlyphPositions (specials, glyphs, offsets);
        ASSERT_EQ (glyphs.size(), 3) << font.getTypefaceName();
        // Glyph number 0 is what a font returns for a character it does not contain.
        for (int glyph : glyphs)
            EXPECT_NE (glyph, 0) << font.getTypefacePtr()->getName() << " lacks a glyph";
    }
    EXPECT_FLOAT_EQ (uiFont (1, 10.0f).getHorizontalScale(), 0.92f);
    EXPECT_TRUE (uiFont (1, 10.0f).isBold());
    EXPECT_FLOAT_EQ (monoFont (13.0f).getHorizontalScale(), 1.0f);
    // Compares the typefaces really loaded, not the names asked for, so two fonts that fell back
    // to the same typeface would fail here.
    EXPECT_NE (monoFont (13.0f).getTypefacePtr()->getName(), uiFont (0, 13.0f).getTypefacePtr()->getName());
}

TEST (Fonts, LetteringShrinksToFitItsPlaceInsteadOfBeingCut)
{
    // Lays the text out on one line and measures from glyph 0 to the last (-1), spaces included,
    // so the width reflects both the font's height and its horizontal scale.
    const auto widthOf = [] (const juce::Font& font, const juce::String& text) {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    };
    // The header's product name in its 100-unit place, and a word that fits as it is.
    const auto name = shrunkToFit (uiFont (1, 40.0f), "Tambrel", 100.0f);
    EXPECT_LT (name.getHeight(), 40.0f);
    EXPECT_LE (widthOf (name, "Tambrel"), 100.5f);
    // Together with the line above this brackets the result: the name has to fit 100 units, give
    // or take half a unit, yet may not be shrunk much further than needed.
    EXPECT_GT (widthOf (name, "Tambrel"), 95.0f);
    EXPECT_FLOAT_EQ (name.getHorizontalScale(), 0.92f) << "only the size changes";
    EXPECT_FLOAT_EQ (shrunkToFit (uiFont (1, 10.0f), "PAGE", 136.0f).getHeight(), 10.0f);
}

TEST (LookAndFeel, ButtonFontFollowsHeightUpToACap)
{
    LookAndFeel look;
    juce::TextButton button;
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 20).getHeight(), 10.0f);
    // At the ratio of the first case, 10 for a height of 20, a height of 30 would give 15, so 12.5
    // is the cap.
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 30).getHeight(), 12.5f);
    juce::Label label;
    label.setFont (juce::Font (30.0f));
    // The label asks for a 30-unit font, but the look answers with its own monospaced one.
    EXPECT_EQ (look.getLabelFont (label).getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_FLOAT_EQ (look.getLabelFont (label).getHeight(), 12.5f);
}

TEST (LookAndFeel, LcdButtonHasNoBodyAndFadesWhenDisabled)
{
    LookAndFeel look;
    juce::TextButton button ("Studio");
    button.setLookAndFeel (&look);
    button.setSize (120, 20);
    button.getProperties().set (property::lcd, true);

    // Exact equality, so an antialiased edge pixel blended with the ground counts as painted.
    const auto isGround = [] (juce::Colour c) { return c == juce::Colours::magenta; };
    // Magenta has no green at all, so bare ground can never pass this test.
    const auto isGreen = [] (juce::Colour c) { return c.getGreen() > 150 && c.getRed() < 200 && c.getBlue() < 215; };

    const auto enabled = render (button);
    const int ground = countPixels (enabled, isGround);
    const int green = countPixels (enabled, isGreen);
    EXPECT_GT (green, 20) << "the text is drawn in LCD green";
    EXPECT_EQ (ground + countPixels (enabled, [&] (juce::Colour c) { return ! isGround (c); }), 120 * 20);
    // Fewer than 400 of the 2400 pixels may be touched, which leaves room for lettering but not
    // for a filled body.
    EXPECT_GT (ground, 120 * 20 - 400) << "no button body is drawn";

    button.setEnabled (false);
    // Blending with magenta pulls the green channel down: a pixel at 245 drawn at half strength
    // ends near 122, below the 150 that isGreen asks for.
    EXPECT_LT (countPixels (render (button), isGreen), green) << "a disabled LCD button is half transparent";
    // Detaches the look while both objects are alive. The look is also declared first, so it is
    // destroyed after the button.
    button.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, LitButtonShowsItsLedAndUnlitNone)
{
    LookAndFeel look;
    juce::TextButton button ("Follow");
    button.setLookAndFeel (&look);
    button.setSize (80, 26);

    // The expected centre of the LED: 0.42 * 24 is 10.08, which is capped at 9, and 0.5 + 12 is
    // 12.5, cut to 12, so pixel (9, 12) is read. A change to the LED's placement has to be
    // repeated here.
    const juce::Point<int> led { (int) std::min (0.42f * 24.0f, 9.0f), (int) (0.5f + 0.5f * 24.0f) };
    EXPECT_FALSE (near (render (button).getPixelAt (led.x, led.y), Palette::accent, 40));

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (near (render (button).getPixelAt (led.x, led.y), Palette::accent, 40));

    // A fully transparent LED colour shows no LED even when lit.
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    EXPECT_FALSE (near (render (button).getPixelAt (led.x, led.y), Palette::accent, 40));
    button.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, SegmentSliderShowsDigitsInsteadOfATrack)
{
    LookAndFeel look;
    juce::Slider tempo (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    tempo.setLookAndFeel (&look);
    tempo.setRange (30.0, 300.0, 0.5);
    tempo.setValue (120.0, juce::dontSendNotification);
    tempo.getProperties().set (property::seg, true);
    tempo.getProperties().set (property::digits, 4);
    tempo.setSize (134, 42);

    const auto isLit = [] (juce::Colour c) { return near (c, Palette::segment, 30); };
    const int lit120 = countPixels (render (tempo, juce::Colours::black), isLit);
    EXPECT_GT (lit120, 200);

    tempo.setValue (188.0, juce::dontSendNotification); // "188.0": every segment of the 8s lit
    // With the usual seven-segment shapes "120.0" lights 2 + 5 + 6 + 6 = 19 segments and "188.0"
    // lights 2 + 7 + 7 + 6 = 22, so the count of lit pixels has to grow.
    EXPECT_GT (countPixels (render (tempo, juce::Colours::black), isLit), lit120);
    tempo.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, MetalKnobShowsNameAndValueUnderIt)
{
    LookAndFeel look;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&look);
    knob.setName ("Swing");
    knob.setRange (50.0, 75.0, 1.0);
    knob.setTextValueSuffix ("%");
    knob.setValue (54.0, juce::dontSendNotification);
    knob.getProperties().set (property::alu, true);
    knob.setSize (70, 76);

    const auto image = render (knob, juce::Colours::white);
    // Counts the pixels darker than 0.8 in brightness; on the white ground those belong to the
    // drawing.
    const auto darkIn = [&] (juce::Rectangle<int> r) {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += image.getPixelAt (x, y).getBrightness() < 0.8f ? 1 : 0;
        return n;
    };
    EXPECT_GT (darkIn ({ 0, 52, 70, 12 }), 15) << "the name under the knob";
    EXPECT_GT (darkIn ({ 0, 64, 70, 12 }), 15) << "the value under the name";

    // The value row shows the slider's own text for its value: another value, another picture;
    // the name row stays.
    knob.setValue (75.0, juce::dontSendNotification);
    const auto other = render (knob, juce::Colours::white);
    // Compares one 12-pixel text row of both pictures exactly. The knob above row 52 is left out,
    // since turning it changes its picture anyway.
    const auto rowDiffers = [&] (int top) {
        for (int y = top; y < top + 12; ++y)
            for (int x = 0; x < 70; ++x)
                if (image.getPixelAt (x, y) != other.getPixelAt (x, y))
                    return true;
        return false;
    };
    EXPECT_FALSE (rowDiffers (52)) << "the name does not depend on the value";
    EXPECT_TRUE (rowDiffers (64)) << "54% and 75% read differently";
    knob.setLookAndFeel (nullptr);
}

} // namespace
} // namespace tambrel::look
