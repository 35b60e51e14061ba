/*
 * Draws the selected voice's body and turns mouse positions on it into strike positions. Drawing,
 * clicking and the strike mark share one frame from geometry(), so they scale together with the
 * view. A click or drag goes through strikeAt, which looks up the body and hands a position to
 * onStrike; the mark itself is drawn from the position stored in the song, so it moves only once
 * that value has changed and the view is painted again. Song data is read under the processor's
 * model lock and copied out before it is used.
 */
#include "editor/voice/BodyView.h"

#include "editor/look/DrawingHelpers.h"
#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/voice/VoiceColour.h"
#include "engine/plugin/TambrelProcessor.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
// Along a tube or string the position runs over the first 48 % of its length from the
// left end, where the strike still excites the low modes; the mark is drawn over the
// whole length, so the click mapping and the mark are deliberately not exact inverses.
constexpr float tubeStart = 0.08f;
// These are fractions of the inner width. Tube and string run from 0.08 to 0.92, and paint draws
// them with the same numbers written out, so change both together.
constexpr float tubeLength = 0.84f;
constexpr float tubeReach = 0.48f;

// The body's glow 0..1 for a meter level: a third of full scale already lights it fully.
float glowOf (float level)
{
    // A meter level of 0.1 gives a glow of 0.3, and anything from about 0.334 up gives 1.
    return juce::jlimit (0.0f, 1.0f, 3.0f * level);
}
} // namespace

BodyView::BodyView (TambrelProcessor& p) : processor (p) {}

BodyView::~BodyView() = default;

// A view of 220 by 120 gives w 200, h 100, centre (110, 60), m 100 and R 45. Views smaller than
// the margins get a width or height of zero rather than a negative one.
BodyView::Geometry BodyView::geometry() const
{
    Geometry g {};
    g.w = (float) std::max (getWidth() - 20, 0);
    g.h = (float) std::max (getHeight() - 20, 0);
    g.cx = 10.0f + g.w / 2.0f;
    g.cy = 10.0f + g.h / 2.0f;
    g.m = std::min (g.w, g.h);
    g.R = 0.45f * g.m;
    return g;
}

float BodyView::strikePositionAt (int body, juce::Point<float> at) const
{
    const auto g = geometry();
    float p = 0.0f;

    // Bodies without a case of their own, such as membrane, bell or block, use the distance from
    // the centre in any direction. Keep the grouping the same as in strikeMarkAt, or the mark will
    // not follow the mouse.
    switch (body)
    {
        case bodyBar:
        case bodyTunedBar:
        case bodyCymbal:
            // Either side of the centre: a bar's and a cymbal's modes are symmetric.
            p = std::abs (at.x - g.cx) / (0.42f * g.w);
            break;
        case bodyPlate:
            // Position 0 lies at 0.53 of the width and 1 at 0.13, so it rises towards the left;
            // the height of the click has no effect.
            p = (10.0f + 0.53f * g.w - at.x) / (0.4f * g.w);
            break;
        case bodyTube:
        case bodyString:
            // A click at half the inner width gives 0.5 * 0.5 / 0.48, about 0.52. strikeMarkAt
            // puts that at about 0.534 of the width, slightly right of the click.
            p = (((at.x - 10.0f) / g.w - tubeStart) / tubeLength) * 0.5f / tubeReach;
            break;
        default:
            p = at.getDistanceFrom ({ g.cx, g.cy }) / (0.43f * g.m);
            break;
    }

    // A view with no inner area gives NaN or infinity; such a click is a strike at the centre.
    if (! std::isfinite (p))
        p = 0.0f;
    // Points beyond the picture, as when a drag leaves it, stick to the nearest end of the range.
    return juce::jlimit (0.0f, 1.0f, p);
}

juce::Point<float> BodyView::strikeMarkAt (int body, float pos) const
{
    const auto g = geometry();

    switch (body)
    {
        case bodyBar:
        case bodyTunedBar:
        case bodyCymbal:
            return { g.cx + 0.42f * g.w * pos, g.cy };
        case bodyPlate:
            return { 10.0f + (0.53f - 0.4f * pos) * g.w, 10.0f + (0.57f - 0.33f * pos) * g.h };
        case bodyTube:
        case bodyString:
            return { 10.0f + ((tubeReach * pos + 0.02f) * tubeLength * 2.0f + tubeStart) * g.w, g.cy };
        default:
            // The direction of the click is not stored, so the mark always sits to the right of
            // the centre: with m 100, a click 20 above it gives about 0.47 and a mark 20 to its
            // right.
            return { g.cx + 0.43f * g.m * pos, g.cy };
    }
}

void BodyView::strikeAt (juce::Point<float> at)
{
    if (! onStrike)
        return;

    int body = bodyMembrane;
    {
        // The lock covers only the lookup of the body. onStrike is called after it is released, so
        // the callback's work does not hold up other users of the model.
        const juce::ScopedLock lock (processor.modelLock);
        const int voice = juce::jlimit (0, numVoices - 1, processor.selectedVoice);
        body = processor.song.kit.voices[(size_t) voice].body;
    }
    onStrike (strikePositionAt (body, at));
}

bool BodyView::showLevel (float meter)
{
    // The meters' threshold of 0.002, on the part of the level that the glow shows.
    if (std::abs (glowOf (meter) - glowOf (level)) <= 3.0f * 0.002f)
        return false;
    // The level is stored only when the view repaints. Small changes therefore add up against the
    // last level drawn, and a slow fade still shows: from 0.100, a meter of 0.101 is ignored but
    // 0.103 repaints.
    level = meter;
    repaint();
    return true;
}

void BodyView::mouseDown (const juce::MouseEvent& e)
{
    strikeAt (e.position);
}

void BodyView::mouseDrag (const juce::MouseEvent& e)
{
    strikeAt (e.position);
}

void BodyView::paint (juce::Graphics& gr)
{
    int voice = 0;
    int body = bodyMembrane;
    float position = 0.0f;
    {
        // Body and position are copied together, so the shape and the mark belong to the same
        // state of the voice, and the drawing below runs without the lock.
        const juce::ScopedLock lock (processor.modelLock);
        voice = processor.selectedVoice;
        const auto& settings = processor.song.kit.voices[(size_t) juce::jlimit (0, numVoices - 1, voice)];
        body = settings.body;
        position = settings.params[param::position];
    }

    const float W = (float) getWidth();
    const float H = (float) getHeight();
    look::drawInset (gr, *pictures, look::DevicePixels::of (gr, *this),
                     { 1.0f, 1.0f, std::max (W - 2.0f, 0.0f), std::max (H - 2.0f, 0.0f) }, 5.0f);

    const auto g = geometry();
    const auto colour = voiceColour (voice);
    // The body glows with the voice's meter.
    const float e = glowOf (level);
    // The fill's opacity runs from 0.12 in silence to 0.47 at full glow; the outline stays
    // constant, so a silent body remains visible.
    const auto fill = colour.withAlpha (0.12f + 0.35f * e);
    const auto line = colour.withAlpha (0.8f);

    // The stroke comes second so that the fill does not tint the inner half of the outline.
    const auto fillAndStroke = [&] (const juce::Path& shape, float width = 2.0f) {
        gr.setColour (fill);
        gr.fillPath (shape);
        gr.setColour (line);
        gr.strokePath (shape, juce::PathStrokeType (width));
    };
    const auto centred = [&] (float width, float height) {
        return juce::Rectangle<float> (width, height).withCentre ({ g.cx, g.cy });
    };

    switch (body)
    {
        case bodyMembrane:
        {
            juce::Path head;
            head.addEllipse (centred (2.0f * g.R, 2.0f * g.R));
            fillAndStroke (head, 2.5f);
            gr.setColour (line.withAlpha (0.3f));
            gr.drawEllipse (centred (1.3f * g.R, 1.3f * g.R), 1.0f);
            break;
        }
        case bodyBar:
        {
            juce::Path bar;
            bar.addRoundedRectangle (centred (0.9f * g.w, 0.28f * g.h), 4.0f);
            fillAndStroke (bar);
            break;
        }
        case bodyTunedBar:
        {
            // Carved away underneath, as a marimba bar is to tune its overtones.
            const auto r = centred (0.9f * g.w, 0.28f * g.h);
            juce::Path bar;
            bar.startNewSubPath (r.getTopLeft());
            bar.lineTo (r.getTopRight());
            bar.lineTo (r.getBottomRight());
            // The control point lies 0.9 of the height up, but a quadratic curve reaches only half
            // of that at its middle, so 55 % of the bar's thickness is left there.
            bar.quadraticTo (g.cx, r.getBottom() - 0.9f * r.getHeight(), r.getX(), r.getBottom());
            bar.closeSubPath();
            fillAndStroke (bar);
            break;
        }
        case bodyPlate:
        {
            juce::Path plate;
            plate.addRectangle (10.0f + 0.05f * g.w, 14.0f, std::max (0.9f * g.w, 0.0f), std::max (g.h - 8.0f, 0.0f));
            fillAndStroke (plate);
            break;
        }
        case bodyCymbal:
        {
            juce::Path cymbal;
            cymbal.addEllipse (centred (0.92f * g.w, 0.42f * g.h));
            fillAndStroke (cymbal);
            gr.setColour (line);
            gr.drawEllipse (centred (0.18f * g.w, 0.16f * g.h), 1.5f);
            break;
        }
        case bodyBell:
        {
            const float R = g.R;
            juce::Path bell;
            bell.startNewSubPath (g.cx - 0.9f * R, g.cy + 0.8f * R);
            // The two sides mirror each other around cx. The crown's control point is at 1.05 R,
            // yet the curve peaks at 0.9 R above the centre.
            bell.quadraticTo (g.cx - 0.7f * R, g.cy - 0.2f * R, g.cx - 0.45f * R, g.cy - 0.75f * R);
            bell.quadraticTo (g.cx, g.cy - 1.05f * R, g.cx + 0.45f * R, g.cy - 0.75f * R);
            bell.quadraticTo (g.cx + 0.7f * R, g.cy - 0.2f * R, g.cx + 0.9f * R, g.cy + 0.8f * R);
            bell.closeSubPath();
            fillAndStroke (bell);
            break;
        }
        case bodyShell:
        {
            const float R = g.R;
            juce::Path shell;
            shell.startNewSubPath (g.cx - 0.4f * R, g.cy - 0.8f * R);
            shell.lineTo (g.cx + 0.4f * R, g.cy - 0.8f * R);
            shell.lineTo (g.cx + 0.8f * R, g.cy + 0.8f * R);
            shell.lineTo (g.cx - 0.8f * R, g.cy + 0.8f * R);
            shell.closeSubPath();
            fillAndStroke (shell);
            break;
        }
        case bodyBlock:
        {
            juce::Path block;
            block.addRoundedRectangle (centred (0.6f * g.w, 0.5f * g.h), 6.0f);
            fillAndStroke (block);
            gr.setColour (line);
            gr.drawLine (g.cx - 0.25f * g.w, g.cy + 4.0f, g.cx + 0.25f * g.w, g.cy + 4.0f, 1.5f);
            break;
        }
        case bodyTube:
        {
            const auto r = centred (0.84f * g.w, 0.36f * g.h);
            juce::Path tube;
            // The corner radius is half the tube's height, which makes the ends round; the strip
            // below then squares off the left one.
            tube.addRoundedRectangle (r, 0.18f * g.h);
            fillAndStroke (tube);
            // The closed end.
            gr.setColour (line);
            gr.fillRect (r.withWidth (5.0f));
            break;
        }
        case bodyString:
        {
            // The string thickens as it sounds.
            gr.setColour (line);
            gr.drawLine (10.0f + 0.08f * g.w, g.cy, 10.0f + 0.92f * g.w, g.cy, 2.0f + 2.0f * e);
            gr.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ 10.0f + 0.08f * g.w, g.cy }));
            gr.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ 10.0f + 0.92f * g.w, g.cy }));
            break;
        }
        case bodyAirPocket:
        {
            gr.setColour (line);
            // Each ellipse is larger than the last, from 0.6 by 0.4 R to 1.6 by 1.1 R.
            for (int i = 0; i < 3; ++i)
                gr.drawEllipse (centred ((0.6f + 0.5f * (float) i) * g.R, (0.4f + 0.35f * (float) i) * g.R), 1.5f);
            break;
        }
        case bodySpringRing:
        {
            // The ring of masses wobbles while it sounds.
            gr.setColour (line);
            for (int k = 0; k < 40; ++k)
            {
                const float angle = juce::MathConstants<float>::twoPi * (float) k / 40.0f;
                // The glow scales a fixed ripple around the ring: a silent ring is an exact
                // circle, and at full glow the dots stray by up to 8 % of R.
                const float radius = g.R * (1.0f + 0.08f * e * std::sin (0.9f * (float) k));
                const juce::Point<float> dot { g.cx + radius * std::cos (angle), g.cy + radius * std::sin (angle) };
                gr.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (dot));
            }
            break;
        }
        default:
            break;
    }

    // Drawn after the body so that the fill cannot cover it.
    const auto mark = strikeMarkAt (body, position);
    gr.setColour (look::Palette::alert.withAlpha (0.25f));
    gr.fillEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (mark));
    gr.setColour (look::Palette::alert);
    gr.drawEllipse (juce::Rectangle<float> (11.0f, 11.0f).withCentre (mark), 1.8f);
    gr.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (mark));

    gr.setColour (look::Palette::lcdDim);
    gr.setFont (look::monoFont (9.5f));
    gr.drawText ("DRAG TO STRIKE", juce::Rectangle<float> (8.0f, 5.0f, W - 16.0f, H - 10.0f),
                 juce::Justification::bottomRight, true);
}

} // namespace tambrel
