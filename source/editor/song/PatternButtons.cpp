/*
 * Draws the pattern buttons and turns clicks into changes of the edited and queued pattern.
 * currentLooks gathers the processor's state into one small value per button, and both the timer
 * and paint work from it. advanceBlink compares those values with shownLooks and asks for a
 * repaint only where they differ; paint then draws through the picture cache, which calls on
 * paintButton. The processor's song is read only under modelLock, and the lock is released before
 * callbacks or drawing.
 */
#include "editor/song/PatternButtons.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "engine/plugin/TambrelProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tambrel
{

namespace
{
// A pattern with a hit somewhere; recorded moves and lengths alone make no sound of their own.
bool hasHits (const Pattern& pattern)
{
    // The scan stops at the first hit, so an empty pattern is the slowest case: each of its steps
    // is looked at.
    for (const auto& lane : pattern.steps)
        for (const auto& step : lane)
            if (step.velocity > 0)
                return true;
    return false;
}
} // namespace

PatternButtons::PatternButtons (TambrelProcessor& p) : processor (p) {}

PatternButtons::~PatternButtons() = default;

juce::Rectangle<int> PatternButtons::buttonBounds (int i) const
{
    const float pitch = (float) getWidth() / (float) numPatterns;
    // The left edge is worked out from the unrounded pitch, so rounding does not add up along the
    // row. At width 650 the pitch is 40.625: button 0 starts at 2 and button 15 at 609 + 2 = 611,
    // both 36 wide, so the last one ends at 647.
    return { (int) ((float) i * pitch) + 2, 0, (int) pitch - 4, getHeight() };
}

int PatternButtons::buttonAt (juce::Point<int> point) const
{
    for (int i = 0; i < numPatterns; ++i)
        if (buttonBounds (i).contains (point))
            return i;
    return -1;
}

void PatternButtons::mouseDown (const juce::MouseEvent& e)
{
    const int picked = buttonAt (e.getPosition());
    // A click in the gap between two buttons changes nothing and calls nobody.
    if (picked < 0)
        return;

    processor.editedPattern.store (picked);

    bool songMode = false;
    {
        // Only the flag is copied under the lock, so onChange below runs without it and is free to
        // take it itself.
        const juce::ScopedLock lock (processor.modelLock);
        songMode = processor.song.songMode;
    }

    // In pattern mode the pick is also the next pattern to play: the sequencer takes it when
    // the playing pattern ends, or at the start when nothing plays yet.
    if (! songMode)
        processor.queuedPattern.exchange (picked);

    repaint();

    if (onChange)
        onChange();
}

std::array<PatternButtons::ButtonLook, numPatterns> PatternButtons::currentLooks() const
{
    // Either the editor's own play request or a running host counts as playing.
    const bool playing = processor.playRequested.load() || processor.hostPlaying.load();
    const int edited = processor.editedPattern.load();
    const int playingPattern = processor.playingPattern.load();
    const int queued = processor.queuedPattern.load();

    bool songMode = false;
    std::array<bool, numPatterns> withHits {};
    {
        const juce::ScopedLock lock (processor.modelLock);
        songMode = processor.song.songMode;
        // The hits of the whole song are collected in one hold of the lock, so the sixteen answers
        // belong to the same document.
        for (int i = 0; i < numPatterns; ++i)
            withHits[(size_t) i] = hasHits (processor.song.patterns[(size_t) i]);
    }
    // Eight ticks on, then eight off: counts 0 to 7 light the queued button and 8 to 15 leave it
    // dark. At 30 ticks a second one full blink lasts a little over half a second.
    const bool queuedBlinksOn = (blinkCounter / 8) % 2 == 0;

    std::array<ButtonLook, numPatterns> looks;
    for (int i = 0; i < numPatterns; ++i)
    {
        float glow = 0.0f;
        // The order decides which state wins when one pattern has several: edited, then playing,
        // then queued. A queued pattern that is also the edited one therefore glows steadily at 1
        // instead of blinking.
        if (i == edited)
            glow = 1.0f;
        else if (playing && i == playingPattern)
            glow = 0.45f;
        else if (! songMode && playing && playingPattern >= 0 && i == queued && queuedBlinksOn)
            glow = 0.3f;
        looks[(size_t) i] = { glow, withHits[(size_t) i], i == edited };
    }
    return looks;
}

juce::Rectangle<int> PatternButtons::pictureArea (int i) const
{
    // The rectangle is rounded outwards, so a repaint of this area takes in the whole glow.
    // Neighbouring areas overlap, because the gap between two buttons is narrower than two glows
    // of three pixels.
    return buttonBounds (i).toFloat().expanded (3.0f).getSmallestIntegerContainer();
}

int PatternButtons::advanceBlink()
{
    ++blinkCounter;

    // Only a changed button is drawn again: at 30 ticks a second the sixteen would otherwise
    // be copied to the screen whatever they show.
    const auto looks = currentLooks();
    int repainted = 0;
    for (int i = 0; i < numPatterns; ++i)
    {
        // A look starts with a glow of -1, which currentLooks never returns, so a button that has
        // not been drawn yet counts as changed.
        if (looks[(size_t) i] == shownLooks[(size_t) i])
            continue;
        // The look is recorded when the repaint is requested, so a tick that comes before the
        // paint does not request and count it again.
        shownLooks[(size_t) i] = looks[(size_t) i];
        repaint (pictureArea (i));
        ++repainted;
    }
    return repainted;
}

void PatternButtons::paint (juce::Graphics& g)
{
    const auto looks = currentLooks();
    const auto pixels = look::DevicePixels::of (g, *this);
    for (int i = 0; i < numPatterns; ++i)
    {
        const auto bounds = buttonBounds (i).toFloat();
        const auto& look = looks[(size_t) i];
        // What is drawn now is what the timer compares with next.
        if (g.clipRegionIntersects (pictureArea (i)))
            shownLooks[(size_t) i] = look;

        // The list of numbers holds each value that changes the picture: glow, hits, the index for
        // the printed number, and edited. If paintButton comes to depend on something new, it has
        // to join this list, or a stored picture with the old look could be copied.
        pictures->draw (g, pixels, bounds.expanded (3.0f),
                        { 20.0f, look.glow, look.hits ? 1.0f : 0.0f, (float) i, look.edited ? 1.0f : 0.0f, 0.0f },
                        [&] (juce::Graphics& pg) { paintButton (pg, bounds, i, look.glow, look.hits, look.edited); });
    }
}

// Paints from back to front: halo, shadow and base, cap, inner light, edges, hit dot, number. Only
// the horizontal position and width come from bounds; vertical positions count from 0 and the
// component's height, so bounds must start at the top, as those of buttonBounds do.
void PatternButtons::paintButton (juce::Graphics& g, juce::Rectangle<float> bounds, int i, float glow, bool hits, bool isEdited)
{
    const juce::Colour accent = look::Palette::accent;
    const float height = (float) getHeight();
    const float corner = std::min (0.22f * height, 4.0f);
    const float bodyHeight = std::max (height - 1.5f, 0.0f);
    const float x = bounds.getX(), w = bounds.getWidth();

    const bool lit = glow > 0.01f;
    const float yo = lit ? 0.5f : 0.0f; // a lit button sits pressed in

    if (lit)
    {
        // The two translucent halos overlap, so the glow is denser within 1.5 pixels of the button
        // and fades towards 3.
        g.setColour (accent.withAlpha (0.1f * glow));
        g.fillRoundedRectangle (x - 3.0f, -3.0f, w + 6.0f, height + 6.0f, corner + 3.0f);
        g.fillRoundedRectangle (x - 1.5f, -1.5f, w + 3.0f, height + 3.0f, corner + 1.5f);
    }

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (x, 1.5f, w, height, corner);
    g.setColour (juce::Colour (0xff121314));
    g.fillRoundedRectangle (x, 2.0f, w, std::max (height - 2.0f, 0.0f), corner);

    const juce::Rectangle<float> face (x, yo, w, bodyHeight);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff3a3f3d), yo, juce::Colour (0xff2a2e2c),
                                                       yo + bodyHeight));
    g.fillRoundedRectangle (face, corner);

    // Light from inside the cap: an ellipse as tall as the face, brighter the more it glows.
    {
        juce::Path facePath;
        facePath.addRoundedRectangle (face, corner);
        // The saved state ends the clip and the scaling with this block; the layers after it are
        // drawn unclipped and undistorted.
        const juce::Graphics::ScopedSaveState state (g);
        // The clip is set before the transform, so the cap's outline is not stretched along with
        // the light.
        g.reduceClipRegion (facePath);

        const float cx = x + 0.5f * w, cy = yo + 0.55f * bodyHeight;
        // Scaling about the centre turns the round gradient into an ellipse. With a width of 36
        // and a body of 30 the factor is 1.4 * 30 / 36, about 1.17, and the square of 50.4 filled
        // below becomes 58.8 tall, enough to cover the cap. The test on w avoids a division by
        // zero.
        if (w > 0.0f)
            g.addTransform (juce::AffineTransform::scale (1.0f, 1.4f * bodyHeight / w, cx, cy));

        const juce::Colour inner = lit ? accent.interpolatedWith (juce::Colours::white, 0.35f).withAlpha (0.62f * glow)
                                       : juce::Colour (0xff96afa0).withAlpha (0.16f);
        const juce::Colour outer = lit ? accent.withAlpha (0.22f * glow) : juce::Colours::transparentBlack;
        g.setGradientFill (juce::ColourGradient (inner, cx, cy, outer, cx + 0.6f * w, cy, true));
        g.fillRect (cx - 0.7f * w, cy - 0.7f * w, 1.4f * w, 1.4f * w);
    }

    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillRect (x + 0.6f * corner, yo, std::max (w - 1.2f * corner, 0.0f), 1.0f);

    if (lit)
    {
        g.setColour (accent.withAlpha (0.14f * glow));
        g.drawRoundedRectangle (x + 0.5f, yo + 0.5f, std::max (w - 1.0f, 0.0f), std::max (bodyHeight - 1.0f, 0.0f),
                                corner, 1.0f);
    }

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::transparentBlack, yo + bodyHeight - 5.0f,
                                                       juce::Colours::black.withAlpha (0.3f), yo + bodyHeight));
    g.fillRoundedRectangle (x, yo + bodyHeight - 5.0f, w, 5.0f, corner);

    if (hits)
    {
        // The dot lies 3 to 6 pixels above the lower edge of the cap.
        g.setColour ((lit ? look::Palette::lcdText : look::Palette::textDim).withAlpha (0.8f));
        g.fillEllipse (x + 0.5f * w - 1.5f, yo + bodyHeight - 6.0f, 3.0f, 3.0f);
    }

    g.setColour (isEdited ? juce::Colour (0xffe9fff0) : lit ? look::Palette::lcdText : juce::Colour (0xffaeb6b1));
    g.setFont (look::uiFont (1, 13.5f));
    // The text box is about 3 pixels shorter than the cap, which lifts the number by half of that,
    // away from the hit dot.
    g.drawText (juce::String (i + 1),
                juce::Rectangle<float> (x, yo, w, std::max ((float) std::lround (bodyHeight) - 3.0f, 0.0f)),
                juce::Justification::centred, true);
}

} // namespace tambrel
