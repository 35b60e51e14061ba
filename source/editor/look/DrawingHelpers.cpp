/*
 * Draws the controls and surfaces of the editor's face from layered fills, where later layers
 * cover earlier ones, so the order of the calls makes the shading. The overloads taking a
 * PictureCache pass it an area, a key of six numbers and a painter that calls the uncached
 * drawing. Whatever changes a picture besides its size must be in the key, or two looks would
 * share one picture. The key's first number keeps the kinds apart: 1 knob, 2 well, 5 button, 23
 * name plate, 24 section title. The painters capture by reference, so they must run before draw
 * returns.
 */
#include "editor/look/DrawingHelpers.h"

#include "editor/look/BrushedMetal.h"
#include "editor/look/Palette.h"
#include "editor/look/PictureCache.h"

#include <algorithm>
#include <cmath>

namespace tambrel::look
{

namespace
{
// A point at angle theta (clockwise from twelve o'clock) and radius rho about a centre.
juce::Point<float> onDial (juce::Point<float> centre, float theta, float rho)
{
    // The y axis points down, hence the minus: theta 0 lies straight above the centre and a
    // quarter turn lies to its right.
    return { centre.x + rho * std::sin (theta), centre.y - rho * std::cos (theta) };
}

juce::Rectangle<float> circleAt (juce::Point<float> centre, float diameter)
{
    return { centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter };
}
} // namespace

// Paints from back to front: drop shadow, dark base, face, highlight, and for a sunken button an
// inner shade and the LED. The face keeps its height and slides down over the base, which is what
// makes the button look pushed in.
void drawButtonBody (juce::Graphics& g, bool toggled, bool hovered, bool pressed,
                     juce::Colour ledColour, juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float corner = std::min (0.25f * h, 4.0f);
    // The height of the face, 2 less than the button's, which leaves room for the base to show
    // beneath it.
    const float r = std::max (h - 2.0f, 0.0f);
    const bool raised = ! toggled && ! pressed;
    // Pressed wins over toggled. For h = 22 the face ends at y + 20 when raised, y + 20.5 when
    // toggled and y + 21 when pressed, while the base ends at y + 22 or, when sunken, y + 21.5.
    // The visible edge thus shrinks from 2 to 1 to 0.5.
    const float top = pressed ? y + 1.0f : (toggled ? y + 0.5f : y);

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (x, y + 3.5f, w, std::max (h - 2.0f, 0.0f), corner);

    g.setColour (juce::Colour (0xff121314));
    g.fillRoundedRectangle (x, y + 2.0f, w, std::max (raised ? h - 2.0f : h - 2.5f, 0.0f), corner);

    juce::Colour faceTop { raised ? 0xff4b4e53 : 0xff484b50 };
    juce::Colour faceBottom { raised ? 0xff36393d : 0xff3a3d41 };
    if (hovered && ! pressed)
    {
        faceTop = faceTop.brighter (0.06f);
        faceBottom = faceBottom.brighter (0.06f);
    }
    g.setGradientFill (juce::ColourGradient::vertical (faceTop, top, faceBottom, top + r));
    g.fillRoundedRectangle (x, top, w, r, corner);

    g.setColour (juce::Colours::white.withAlpha (raised ? 0.14f : 0.08f));
    // Inset by 0.6 of the corner at both ends, so the highlight keeps off the rounded corners.
    g.fillRect (x + 0.6f * corner, top, std::max (w - 1.2f * corner, 0.0f), 1.0f);

    if (raised)
        return;

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.18f), top,
                                                       juce::Colours::transparentBlack, top + 4.0f));
    g.fillRoundedRectangle (x, top, w, 4.0f, corner);

    // A button that is pressed but not toggled sinks without an LED. Place and size follow the
    // face height up to a limit: r = 20 puts the LED 8.4 from the left with a diameter of 5.6, and
    // from about r = 21.4 they stay at 9 and 6.
    if (toggled && ledColour.getAlpha() != 0)
        drawLed (g, true, ledColour, { x + std::min (0.42f * r, 9.0f), top + 0.5f * r },
                 std::min (0.28f * r, 6.0f));
}

void drawButtonBody (juce::Graphics& g, PictureCache& pictures, const DevicePixels& pixels, bool toggled, bool hovered,
                     bool pressed, juce::Colour ledColour, juce::Rectangle<float> area)
{
    // The drop shadow reaches 1.5 below the button, the LED's glow just past its left edge.
    const float state = (toggled ? 1.0f : 0.0f) + (hovered ? 2.0f : 0.0f) + (pressed ? 4.0f : 0.0f);
    // The three flags add up to a distinct number from 0 to 7; toggled and pressed give 5. The
    // colour is split into 16-bit halves because a float cannot hold every 32-bit value exactly:
    // 0xffb49cff becomes 65460 and 40191.
    pictures.draw (g, pixels, area.expanded (3.0f),
                   { 5.0f, state, (float) (ledColour.getARGB() >> 16), (float) (ledColour.getARGB() & 0xffffu), 0.0f, 0.0f },
                   [&] (juce::Graphics& pg) { drawButtonBody (pg, toggled, hovered, pressed, ledColour, area); });
}

void drawLed (juce::Graphics& g, bool lit, juce::Colour colour, juce::Point<float> centre, float size)
{
    const auto lens = circleAt (centre, size);

    // An unlit lens keeps its hue but is darkened and greyed, and it has no glow, so it stays
    // within its diameter but for the outline.
    if (! lit)
    {
        g.setColour (colour.withMultipliedBrightness (0.22f).withMultipliedSaturation (0.6f));
        g.fillEllipse (lens);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawEllipse (lens, 0.8f);
        return;
    }

    g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.55f), centre,
                                             colour.withAlpha (0.0f), centre.translated (1.7f * size, 0.0f),
                                             true));
    // The glow's disc is 2.8 times the lens, so it reaches 0.9 of size past the lens on each side;
    // clips and cached areas need that margin. The gradient would fade out at 1.7 of size, but the
    // disc ends at 1.4, leaving a faint edge.
    g.fillEllipse (lens.getX() - 0.9f * size, lens.getY() - 0.9f * size, 2.8f * size, 2.8f * size);
    g.setColour (colour);
    g.fillEllipse (lens);
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.fillEllipse (lens.getX() + 0.22f * size, lens.getY() + 0.22f * size, 0.36f * size, 0.36f * size);
}

// Everything scales with the shorter side m, centred in the area. For m = 60 the ticks run from
// 25.2 to 29.7 from the centre, the body has a radius of 20.4 and the cap one of 16.8. Here style
// changes only the colour of the ticks.
void drawKnobBody (juce::Graphics& g, int style, bool hovered, juce::Rectangle<float> area)
{
    const float m = std::min (area.getWidth(), area.getHeight());
    const auto centre = area.getCentre();
    const float radius = m / 2.0f;
    constexpr float degree = juce::MathConstants<float>::pi / 180.0f;

    // The scale: eleven ticks over the 270 degrees of travel.
    g.setColour (juce::Colour (style == 0 ? 0xff9ba1a7 : 0xff3d4146));
    for (int k = 0; k <= 10; ++k)
    {
        // Eleven ticks make ten gaps of 27 degrees: k = 0 is at -135, k = 5 at the top, k = 10 at
        // +135. drawKnobPointer uses the same range, so the two must change together.
        const float theta = (-135.0f + 27.0f * (float) k) * degree;
        g.drawLine (juce::Line<float> (onDial (centre, theta, 0.84f * radius), onDial (centre, theta, 0.99f * radius)),
                    std::max (0.03f * m, 1.0f));
    }

    // The black body, lifted off the panel by two shadows.
    const float bodyDiameter = 1.36f * radius;
    const float t = 0.03f * m;
    const auto body = circleAt (centre, bodyDiameter);
    g.setColour (juce::Colours::black.withAlpha (0.28f));
    g.fillEllipse (body.getX() - t, body.getY() + 0.06f * m - t, bodyDiameter + 2.0f * t, bodyDiameter + 2.0f * t);
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillEllipse (body.translated (0.0f, t));
    g.setColour (juce::Colour (0xff141516));
    g.fillEllipse (body);
    g.setColour (juce::Colour (0xff0a0b0c));
    g.drawEllipse (body, 1.0f);

    // The knurled cap: 48 facets in three greys, each overlapping the next so no seam shows.
    const float capRadius = 0.56f * radius;
    const auto cap = circleAt (centre, 2.0f * capRadius);
    const juce::Colour facets[] { juce::Colour (0xffc9cdd1), juce::Colour (0xffb6babf), juce::Colour (0xffd6d9dc) };
    constexpr float facetAngle = juce::MathConstants<float>::twoPi / 48.0f;
    for (int i = 0; i < 48; ++i)
    {
        juce::Path facet;
        facet.addPieSegment (cap, (float) i * facetAngle, (float) (i + 1) * facetAngle + 0.01f, 0.0f);
        // 48 is a multiple of 3, so the greys also alternate where the circle closes: facet 47
        // takes the third grey, next to facet 0 with the first.
        g.setColour (facets[i % 3]);
        g.fillPath (facet);
    }

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (hovered ? 0.32f : 0.25f),
                                                       centre.y - capRadius,
                                                       juce::Colours::black.withAlpha (0.22f),
                                                       centre.y + capRadius));
    g.fillEllipse (cap);

    g.setColour (juce::Colours::white.withAlpha (0.2f));
    g.drawEllipse (circleAt (centre, 1.64f * capRadius), 0.8f);

    if (capRadius - 0.5f > 0.0f)
    {
        juce::Path rimLight;
        // The radius is half a unit short of the cap's, so the stroke, one unit wide, stays on the
        // cap. The arc spans 0.9 radian either side of the top.
        rimLight.addCentredArc (centre.x, centre.y, capRadius - 0.5f, capRadius - 0.5f, 0.0f, -0.9f, 0.9f, true);
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.strokePath (rimLight, juce::PathStrokeType (1.0f));
    }
}

void drawKnobPointer (juce::Graphics& g, juce::Rectangle<float> area, float position)
{
    const float m = std::min (area.getWidth(), area.getHeight());
    const auto centre = area.getCentre();
    // The same cap radius as in drawKnobBody; if the two differ, the pointer no longer fits the
    // cap.
    const float capRadius = 0.56f * m / 2.0f;
    constexpr float degree = juce::MathConstants<float>::pi / 180.0f;

    // Position 0.5 points straight up and 0.75 to +67.5 degrees; 1.2 is clamped to 1 and stops at
    // +135.
    const float theta = (-135.0f + 270.0f * juce::jlimit (0.0f, 1.0f, position)) * degree;
    g.setColour (juce::Colour (0xff17181a));
    g.drawLine (juce::Line<float> (onDial (centre, theta, 0.22f * capRadius), onDial (centre, theta, 0.92f * capRadius)),
                std::max (0.05f * m, 1.5f));
}

void drawKnob (juce::Graphics& g, int style, bool hovered, juce::Rectangle<float> area, float position)
{
    drawKnobBody (g, style, hovered, area);
    drawKnobPointer (g, area, position);
}

void drawKnob (juce::Graphics& g, PictureCache& pictures, const DevicePixels& pixels, int style, bool hovered,
               juce::Rectangle<float> area, float position)
{
    // Everything but the pointer depends only on the knob's size; the ticks reach just past
    // the square the knob is drawn in.
    const float m = std::min (area.getWidth(), area.getHeight());
    const auto square = juce::Rectangle<float> (m, m).withCentre (area.getCentre()).expanded (2.0f + 0.05f * m);
    // The position is left out of the key, so turning the knob reuses the picture and draws just
    // the pointer anew. Styles other than 0 share the key 1, as they share one look.
    pictures.draw (g, pixels, square, { 1.0f, style == 0 ? 0.0f : 1.0f, hovered ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f },
                   [&] (juce::Graphics& pg) { drawKnobBody (pg, style, hovered, area); });
    drawKnobPointer (g, area, position);
}

void drawInnerShadow (juce::Graphics& g, const juce::Path& clip, juce::Rectangle<float> area,
                      float depth, float strength)
{
    // Without depth the gradients below would have no length.
    if (depth <= 0.0f)
        return;

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto dark = juce::Colours::black.withAlpha (strength);
    const auto sideDark = juce::Colours::black.withAlpha (strength / 2.0f);
    const auto clear = juce::Colours::transparentBlack;

    juce::Graphics::ScopedSaveState state (g);
    // The strips are plain rectangles; the clip gives them the recess's rounded corners. The side
    // strips have half the depth and half the strength of the top one, and the bottom gets none.
    g.reduceClipRegion (clip);

    g.setGradientFill (juce::ColourGradient::vertical (dark, y, clear, y + depth));
    g.fillRect (x, y, w, depth);

    g.setGradientFill (juce::ColourGradient::horizontal (sideDark, x, clear, x + depth / 2.0f));
    g.fillRect (x, y, depth / 2.0f, h);

    g.setGradientFill (juce::ColourGradient::horizontal (sideDark, x + w, clear, x + w - depth / 2.0f));
    g.fillRect (x + w - depth / 2.0f, y, depth / 2.0f, h);
}

void drawInset (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (juce::Colours::white.withAlpha (0.07f));
    // The lit shape and the rim drawn over it share a top edge, so the light shows 1 wide at the
    // sides and 2 below, and not at all above.
    g.fillRoundedRectangle (x - 1.5f, y - 0.5f, std::max (w + 3.0f, 0.0f), std::max (h + 3.0f, 0.0f), corner + 1.5f);
    g.setColour (juce::Colour (0xff3b3e42));
    g.fillRoundedRectangle (x - 0.5f, y - 0.5f, std::max (w + 1.0f, 0.0f), std::max (h + 1.0f, 0.0f), corner + 0.5f);
    g.setColour (Palette::lcdBackground);
    g.fillRoundedRectangle (area, corner);

    juce::Path well;
    well.addRoundedRectangle (area, corner);
    // The cached drawInset relies on this depth: its plain rectangle is trimmed by 9 at the top
    // and 4.5 at the sides, so a deeper shadow here needs larger trims there.
    drawInnerShadow (g, well, area, 9.0f, 0.9f);
}

void drawInset (juce::Graphics& g, PictureCache& pictures, const DevicePixels& pixels, juce::Rectangle<float> area,
                float corner)
{
    // The lit edge reaches 2.5 below the well and 1.5 to its sides.
    // Past the inner shadow (9 deep at the top, 4.5 at the sides) and the corners, the well is
    // plain black.
    const auto plain = area.withTrimmedLeft (std::max (corner, 4.5f))
                           .withTrimmedRight (std::max (corner, 4.5f))
                           .withTrimmedTop (std::max (corner, 9.0f))
                           .withTrimmedBottom (corner);
    // The last two arguments name the part of the picture that is one flat colour. A well of 300
    // by 62 with corner 5 has a plain part of 290 by 48.
    pictures.draw (g, pixels, area.expanded (3.0f), { 2.0f, corner, 0.0f, 0.0f, 0.0f, 0.0f },
                   [&] (juce::Graphics& pg) { drawInset (pg, area, corner); }, plain, Palette::lcdBackground);
}

void drawNamePlate (juce::Graphics& g, PictureCache& pictures, const DevicePixels& pixels, const juce::String& text,
                    juce::Rectangle<float> area, float textHeight)
{
    // The plate's shadow reaches one pixel below it.
    const float textNumber = pictures.textKey (text);
    pictures.draw (g, pixels, area.withHeight (area.getHeight() + 1.0f), { 23.0f, textNumber, textHeight, 0.0f, 0.0f, 0.0f },
                   [&] (juce::Graphics& pg) { drawNamePlate (pg, text, area, textHeight); });
}

void drawSectionTitle (juce::Graphics& g, PictureCache& pictures, const DevicePixels& pixels, const juce::String& text,
                       juce::Rectangle<float> area)
{
    const float textNumber = pictures.textKey (text);
    // The text height needs no place in this key, since drawSectionTitle has it fixed at 10.5. The
    // extra unit of height takes in the plate's shadow.
    pictures.draw (g, pixels, area.withHeight (area.getHeight() + 1.0f), { 24.0f, textNumber, 0.0f, 0.0f, 0.0f, 0.0f },
                   [&] (juce::Graphics& pg) { drawSectionTitle (pg, text, area); });
}

void drawVignette (juce::Graphics& g, juce::Rectangle<float> area, float alpha)
{
    const float x = area.getX(), w = area.getWidth(), h = area.getHeight();
    // The scale below divides by w, so an empty area has to leave here.
    if (w <= 0.0f || h <= 0.0f)
        return;

    const float cx = x + w / 2.0f;
    const float cy = area.getY() + 0.45f * h;

    juce::Graphics::ScopedSaveState state (g);
    // A circular gradient squashed to the area's proportions.
    g.addTransform (juce::AffineTransform::scale (1.0f, h / w, cx, cy));

    // In an area of 400 by 200 the radius is 288 across and, once squashed, 144 down. The middle
    // stays clear to about 179 across and 89 down; the side edges, 200 out, get about a fifth of
    // alpha.
    juce::ColourGradient shade (juce::Colours::transparentBlack, cx, cy,
                                juce::Colours::black.withAlpha (alpha), cx + 0.72f * w, cy, true);
    shade.addColour (0.62, juce::Colours::transparentBlack);
    g.setGradientFill (shade);
    // Squashed, this fill runs from cy - h to cy + h, past the area's top and bottom, so a caller
    // that wants just the area darkened sets a clip first, as paintVoicePlate does.
    g.fillRect (x, cy - w, w, 2.0f * w);
}

// The size is fixed: a head 9 across, with a shadow reaching 5.1 to the sides and 5.9 below the
// centre. The gradient starts up and to the left, where the light falls.
void drawScrew (juce::Graphics& g, juce::Point<float> centre)
{
    const float cx = centre.x, cy = centre.y;

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (cx - 5.1f, cy - 4.3f, 10.2f, 10.2f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffeceef0), cx - 1.8f, cy - 1.8f,
                                             juce::Colour (0xff7f8388), cx + 4.5f, cy + 4.5f, true));
    g.fillEllipse (cx - 4.5f, cy - 4.5f, 9.0f, 9.0f);

    // The slot: 3.24 either side of the centre, turned 0.6 radian.
    g.setColour (juce::Colour (0xff4d5156));
    g.drawLine (cx - 2.6740875f, cy - 1.8294417f, cx + 2.6740875f, cy + 1.8294417f, 1.08f);
}

} // namespace tambrel::look
