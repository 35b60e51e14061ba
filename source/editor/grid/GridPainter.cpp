/*
 * Paints the whole step grid from a Frame: the lane heads and cells, the bar lines, and the value
 * tabs with the bars below them. paint works out the geometry and the move counts once, hands them
 * to the helpers and draws from back to front, leaving out parts that lie outside the clip. Costly
 * pieces go through the frame's picture cache when there is one and are drawn directly otherwise,
 * so a cache key has to carry the colours and strengths that change the picture.
 */
#include "editor/grid/GridPainter.h"

#include "editor/look/BrushedMetal.h"
#include "editor/look/DrawingHelpers.h"
#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/voice/VoiceColour.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tambrel
{

namespace
{
const juce::Colour playingCell { 0xff2b2f33 };
const juce::Colour pastLaneEnd { 0xff0e0f10 };
const juce::Colour markInk { 0xff0b0c0d };
const juce::Colour offStepLine { 0xff23262a };
// The middle of the value bars' range: (466 + 544) / 2.
constexpr float nudgeCentre = 505.0f;
// The order is the tab number: it has to match the switch in paintValueEditor, and the count has
// to match numValueTabs.
const char* const valueTabTexts[] { "Velocity", "Chance", "Repeats", "Flam", "Dead stroke", "Strike", "Nudge", "Moves" };

using Geometry = GridGeometry;

// Leaves 2 pixels free at the sides and 3 above and below, so a cell of 23 by 25 gets an inner
// square of 19. Sizes stop at 0 in a very narrow view.
juce::Rectangle<float> innerOf (juce::Rectangle<int> cell)
{
    return { (float) cell.getX() + 2.0f, (float) cell.getY() + 3.0f, (float) std::max (cell.getWidth() - 4, 0),
             (float) std::max (cell.getHeight() - 6, 0) };
}

// A step's glow grows with the square of its velocity, so ghost notes stay faint and an accent
// stands out; the playing step lights up further.
float cellIntensity (int velocity, bool playing)
{
    // Velocity 36 gives about 0.22 and 96 about 0.49. The curve alone would end at 0.73, so 127 is
    // set apart to jump to full. Playing lifts 96 to about 0.84.
    float t = velocity == 127 ? 1.0f : 0.18f + 0.55f * std::pow ((float) velocity / 127.0f, 2.0f);
    if (playing)
        t = std::min (t + 0.35f, 1.0f);
    return t;
}

// A colour split into two exact halves, for picture keys.
float colourHigh (juce::Colour c) { return (float) (c.getARGB() >> 16); }
// A float holds whole numbers exactly only up to 24 bits, so a full 32-bit colour could be rounded
// and two close colours share a key. Split, 0xff2b2f33 becomes 65323 and 12083, both exact.
float colourLow (juce::Colour c) { return (float) (c.getARGB() & 0xffffu); }

// Draws through the frame's picture cache when it has one, else directly.
void drawPicture (juce::Graphics& g, const GridPainter::Frame& frame, juce::Rectangle<float> area,
                  const look::PictureCache::Key& key, const std::function<void (juce::Graphics&)>& paint)
{
    // Both ways run the same paint function, so a view without a cache shows the same drawing.
    if (frame.pictures != nullptr)
        frame.pictures->draw (g, frame.pixels, area, key, paint);
    else
        paint (g);
}

void drawButton (juce::Graphics& g, const GridPainter::Frame& frame, bool toggled, bool hovered, bool pressed,
                 juce::Colour ledColour, juce::Rectangle<float> area)
{
    if (frame.pictures != nullptr)
        look::drawButtonBody (g, *frame.pictures, frame.pixels, toggled, hovered, pressed, ledColour, area);
    else
        look::drawButtonBody (g, toggled, hovered, pressed, ledColour, area);
}

void drawWell (juce::Graphics& g, const GridPainter::Frame& frame, juce::Rectangle<float> area)
{
    if (frame.pictures != nullptr)
        look::drawInset (g, *frame.pictures, frame.pixels, area, 5.0f);
    else
        look::drawInset (g, area, 5.0f);
}

// The dark ground of a step cell; steps within the lane get a faint rim, brighter when playing.
void drawCellBase (juce::Graphics& g, juce::Rectangle<float> inner, juce::Colour base, float rimAlpha)
{
    g.setColour (base);
    g.fillRoundedRectangle (inner, 3.0f);

    if (rimAlpha <= 0.0f)
        return;
    g.setColour (juce::Colours::white.withAlpha (rimAlpha));
    // The half pixel puts the 1-pixel line on pixel centres, so it stays sharp and inside the
    // cell's ground.
    g.drawRoundedRectangle (inner.getX() + 0.5f, inner.getY() + 0.5f, std::max (inner.getWidth() - 1.0f, 0.0f),
                            std::max (inner.getHeight() - 1.0f, 0.0f), 3.0f, 1.0f);
}

void drawStepMarks (juce::Graphics& g, const Step& step, juce::Rectangle<float> inner)
{
    const auto ink = markInk.withAlpha (0.8f);
    const auto faintInk = markInk.withAlpha (0.7f);
    const float cx = inner.getCentreX(), cy = inner.getCentreY();

    g.setColour (ink);
    // A step of n repeats gets n - 1 dividers: 4 repeats in a width of 19 put them at 4.75, 9.5
    // and 14.25.
    if (step.repeats >= 2)
        for (int k = 1; k < step.repeats; ++k)
        {
            const float x = inner.getX() + (float) k * inner.getWidth() / (float) step.repeats;
            g.drawLine (x, inner.getY() + 3.0f, x, inner.getBottom() - 3.0f, 1.2f);
        }

    if (step.flam)
        g.fillEllipse (inner.getX() + 2.0f, cy - 2.0f, 4.0f, 4.0f);

    if (step.dead)
    {
        g.drawLine (cx - 3.0f, cy - 3.0f, cx + 3.0f, cy + 3.0f, 1.4f);
        g.drawLine (cx - 3.0f, cy + 3.0f, cx + 3.0f, cy - 3.0f, 1.4f);
    }

    g.setColour (faintInk);
    // The line's length shows the chance: 50 in a width of 19 gives 50 * 15 / 100 = 7.5 pixels. A
    // step that plays every time has no line.
    if (step.chance < 100)
        g.fillRect (inner.getX() + 2.0f, inner.getBottom() - 3.0f, (float) step.chance * (inner.getWidth() - 4.0f) / 100.0f,
                    2.0f);

    if (step.nudge != 0)
    {
        // The tick moves by the nudge as a share of the cell's width, to the right for late and to
        // the left for early: 40 in a width of 19 lies 7.6 pixels right of the centre.
        const float xn = cx + (float) step.nudge / 100.0f * inner.getWidth();
        g.drawLine (xn, inner.getY(), xn, inner.getY() + 4.0f, 1.5f);
    }
}

void paintStepNumbers (juce::Graphics& g, const Geometry& geo, int spb, int spbar)
{
    g.setFont (look::monoFont (10.5f));
    for (int s = geo.firstStep(); s < geo.firstStep() + geo.getVisible(); ++s)
    {
        // Steps count from 0 but are labelled from 1, so with 4 steps to the beat the labels read
        // 1, 5, 9 and 13. The first step of a bar gets the brighter colour.
        if (s % spb != 0)
            continue;
        g.setColour (s % spbar == 0 ? look::Palette::lcdText : look::Palette::lcdDim.withAlpha (0.7f));
        g.drawText (juce::String (s + 1), juce::Rectangle<float> ((float) geo.cellBounds (0, s).getX() + 3.0f, 2.0f, 40.0f, 22.0f),
                    juce::Justification::centredLeft, false);
    }
}

void paintPageTabs (juce::Graphics& g, const GridPainter::Frame& frame, const Geometry& geo, int patternLength)
{
    for (int tab = 0; tab < 2; ++tab)
    {
        const float x = geo.pageTabX (tab);
        const bool shown = geo.getPage() == tab;
        drawButton (g, frame, shown, false, false, look::Palette::accent, { x, 2.0f, 62.0f, 20.0f });
        // The second tab names the steps that exist: a pattern of 48 shows "33-48".
        const juce::String text = tab == 0 ? juce::String ("1-32") : "33-" + juce::String (patternLength);
        const float left = shown ? x + 12.0f : x;
        g.setFont (look::uiFont (1, 11.0f));
        g.setColour (shown ? juce::Colours::white : look::Palette::text);
        g.drawText (text, juce::Rectangle<float> (left, 2.0f, std::max (x + 62.0f - left, 0.0f), 18.0f),
                    juce::Justification::centred, true);
    }
}

void paintLaneHead (juce::Graphics& g, const GridPainter::Frame& frame, int lane)
{
    const float top = (float) Geometry::rowTop (lane);
    // One bit per lane, the lowest for lane 0; a set bit means muted.
    const bool muted = (frame.mutes >> lane) & 1u;
    const bool selected = lane == frame.selectedVoice;

    if (selected)
    {
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRoundedRectangle (0.0f, top + 1.0f, 142.0f, 23.0f, 4.0f);
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.drawRoundedRectangle (0.5f, top + 1.5f, 141.0f, 22.0f, 4.0f, 1.0f);
    }

    drawButton (g, frame, muted, false, false, juce::Colours::transparentBlack, { 4.0f, top + 4.0f, 18.0f, 17.0f });
    g.setFont (look::uiFont (1, 10.0f));
    g.setColour (muted ? look::Palette::alert : look::Palette::textDim);
    g.drawText ("M", juce::Rectangle<float> (4.0f, top + 4.0f + (muted ? 0.5f : 0.0f), 18.0f, 15.0f),
                juce::Justification::centred, false);

    look::drawLed (g, GridPainter::meterLit (frame.laneLevels[(size_t) lane]), voiceColour (lane), { 31.0f, top + 12.0f }, 6.0f);

    g.setFont (look::uiFont (selected ? 1 : 0, 13.0f));
    g.setColour (muted ? look::Palette::textDim.withAlpha (0.6f) : (selected ? juce::Colours::white : look::Palette::text));
    g.drawText (frame.voiceNames[(size_t) lane], juce::Rectangle<float> (40.0f, top + 1.0f, 98.0f, 23.0f),
                juce::Justification::centredLeft, true);
}

void paintLaneCells (juce::Graphics& g, const GridPainter::Frame& frame, const Geometry& geo, int lane, int spb,
                     const StepMoveCounts& moves)
{
    const auto& pattern = frame.pattern;
    const auto colour = voiceColour (lane);
    const int laneLength = effectiveLaneLength (pattern, lane);
    // The playhead wraps at each lane's own length: at step 18 a lane of 12 lights its step 6
    // while a lane of 32 lights 18. A negative playingStep lights nothing, and the lower bound of
    // 1 prevents a division by zero.
    const int playing = frame.playingStep >= 0 ? frame.playingStep % std::max (laneLength, 1) : -1;
    const auto clip = g.getClipBounds();

    for (int s = geo.firstStep(); s < geo.firstStep() + geo.getVisible(); ++s)
    {
        const auto cell = geo.cellBounds (lane, s);
        // The test uses the cell's painted area and not its bounds, since a lit cell glows past
        // its edges; testing the bounds alone could leave a strip of the glow missing after a
        // partial repaint.
        if (! clip.intersects (GridPainter::cellPaintArea (cell)))
            continue; // a playhead move repaints two columns; the other cells are left alone

        const auto inner = innerOf (cell);
        const bool isPlaying = s == playing;
        const bool inLane = s < laneLength;

        // Playing wins over the rest. Otherwise the ground alternates by beat: with 4 steps to the
        // beat, steps 0 to 3 are light and 4 to 7 dark.
        const auto base = isPlaying ? playingCell
                                    : (! inLane ? pastLaneEnd
                                                : ((s / spb) % 2 == 1 ? look::Palette::cellDark : look::Palette::cellLight));
        const float rimAlpha = ! inLane ? 0.0f : (isPlaying ? 0.08f : 0.035f);
        // The first number of a key tells the kinds of picture apart: 3 for this ground, 4 for the
        // lit cell, 6 for the move marker. A new kind needs a number of its own, or it could be
        // given another's picture.
        drawPicture (g, frame, inner.expanded (1.0f), { 3.0f, colourHigh (base), colourLow (base), rimAlpha, 0.0f, 0.0f },
                     [&] (juce::Graphics& pg) { drawCellBase (pg, inner, base, rimAlpha); });

        // A shortened lane keeps its later steps in the pattern; they are just not shown, nor are
        // their moves.
        if (! inLane)
            continue;

        const auto& step = pattern.steps[(size_t) lane][(size_t) s];
        if (step.velocity > 0)
        {
            const float t = cellIntensity (step.velocity, isPlaying);
            // drawLitCell reaches 4 pixels past the inner area, and the fifth leaves room for
            // anti-aliased edges. A wider glow there needs a larger area here.
            drawPicture (g, frame, inner.expanded (5.0f), { 4.0f, colourHigh (colour), colourLow (colour), t, 0.0f, 0.0f },
                         [&] (juce::Graphics& pg) { drawLitCell (pg, colour, inner, t); });
            // Drawn straight onto the view, outside the cached picture, so steps that differ only
            // in their marks can share one lit cell.
            drawStepMarks (g, step, inner);
        }

        // Kept apart from the velocity test because a silent step can hold recorded moves too.
        if (moves.at (lane, s) > 0)
        {
            // The marker's glow reaches 1.4 of its size from its centre.
            const juce::Point<float> centre { inner.getRight() - 4.0f, inner.getY() + 4.0f };
            // The side of 9.8 is twice 1.4 * 3.5, the reach of the marker's glow. Its colour and
            // size are fixed, so the kind alone makes the key.
            drawPicture (g, frame, juce::Rectangle<float> (9.8f, 9.8f).withCentre (centre), { 6.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
                         [&] (juce::Graphics& pg) { look::drawLed (pg, true, look::Palette::alert, centre, 3.5f); });
        }
    }

    const int own = pattern.laneLength[(size_t) lane];
    // The end mark is drawn only for a lane with a length of its own, and only on the page holding
    // its last step: a length of 40 shows on page 1, at step 39. It follows the cell loop because
    // its number lies over the next cell, which would otherwise cover it.
    if (own >= 1 && geo.isUsable (own - 1))
    {
        const float top = (float) Geometry::rowTop (lane);
        const float edge = (float) geo.cellBounds (lane, own - 1).getRight();
        g.setColour (colour);
        g.fillRect (edge - 2.0f, top + 3.0f, 2.0f, 19.0f);
        g.setFont (look::monoFont (9.5f));
        g.drawText (juce::String (own), juce::Rectangle<float> (edge + 1.0f, top, 24.0f, 25.0f),
                    juce::Justification::centredLeft, false);
    }
}

void paintBarLines (juce::Graphics& g, const Geometry& geo, int spbar)
{
    g.setColour (look::Palette::lcdDim.withAlpha (0.22f));
    // Starts one step in, as the page's left edge needs no line, and runs one past the last usable
    // step so that a bar ending there is closed.
    for (int s = geo.firstStep() + 1; s <= geo.firstStep() + geo.getVisible(); ++s)
    {
        if (s % spbar != 0)
            continue;
        // The step after the last usable one has no cell of its own to ask for. For 16 steps in a
        // bar of 16, the only line lies on the right edge of step 15.
        const int x = geo.isUsable (s) ? geo.cellBounds (0, s).getX() : geo.cellBounds (0, s - 1).getRight();
        // 400 is the height of all lanes together, 16 rows of 25 pixels; it has to change along
        // with the lane sizes.
        g.fillRect ((float) x, (float) Geometry::lanesTop, 1.0f, 400.0f);
    }
}

void paintValueTabs (juce::Graphics& g, const GridPainter::Frame& frame, const Geometry& geo, int chosen)
{
    const float f = geo.valueTabWidth();
    g.setFont (look::uiFont (1, 11.5f));
    for (int tab = 0; tab < Geometry::numValueTabs; ++tab)
    {
        const float x = geo.valueTabX (tab);
        const bool isChosen = tab == chosen;
        drawButton (g, frame, isChosen, false, false, look::Palette::accent,
                              { x, (float) Geometry::valueTabsTop, f, (float) Geometry::valueTabHeight });
        g.setColour (isChosen ? juce::Colours::white : look::Palette::text);
        const auto area = isChosen ? juce::Rectangle<float> (x + 13.0f, 438.5f, std::max (f - 13.0f, 0.0f), 20.0f)
                                   : juce::Rectangle<float> (x, 438.0f, f, 20.0f);
        g.drawText (juce::String (valueTabTexts[tab]).toUpperCase(), area, juce::Justification::centred, true);
    }
}

// A value bar rising from the foot of the value well to f of its height.
void drawValueBar (juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> b, float f)
{
    // Heights are measured up from barBottom: 0.5 gives 544 - 39 = 505. Values outside 0 to 1 are
    // clamped so that a bar cannot leave the well.
    const float top = (float) Geometry::barBottom - std::clamp (f, 0.0f, 1.0f) * (float) Geometry::barRange;
    const float height = (float) Geometry::barBottom - top;

    g.setColour (colour.withAlpha (0.12f));
    g.fillRoundedRectangle (b.getX() - 2.0f, top - 1.0f, b.getWidth() + 4.0f, height + 2.0f, 3.0f);

    // At zero only the faint halo drawn above remains, 2 pixels high; a gradient needs two
    // different ends.
    if (height <= 0.0f)
        return;
    g.setGradientFill (juce::ColourGradient::vertical (colour.interpolatedWith (juce::Colours::white, 0.35f), top,
                                                       colour.withAlpha (0.45f), top + height));
    g.fillRoundedRectangle (b.getX(), top, b.getWidth(), height, 2.0f);
}

void paintValueEditor (juce::Graphics& g, const GridPainter::Frame& frame, const Geometry& geo,
                       const StepMoveCounts& moves)
{
    const int lane = frame.selectedVoice;
    const int tab = frame.valueTab;
    const auto colour = voiceColour (lane);
    const auto& pattern = frame.pattern;

    const juce::Rectangle<float> plate { 0.0f, 462.0f, 132.0f, 20.0f };
    if (frame.pictures != nullptr)
        look::drawNamePlate (g, *frame.pictures, frame.pixels, frame.voiceNames[(size_t) lane], plate, 10.5f);
    else
        look::drawNamePlate (g, frame.voiceNames[(size_t) lane], plate, 10.5f);
    g.setFont (look::uiFont (1, 11.5f));
    g.setColour (look::Palette::textDim);
    // The clamp keeps the text lookup inside the table. A tab number outside 0 to 7 falls to the
    // switch's default below and draws no values.
    g.drawText (juce::String (valueTabTexts[std::clamp (tab, 0, 7)]).toUpperCase() + " LANE",
                juce::Rectangle<float> (0.0f, 486.0f, 136.0f, 16.0f), juce::Justification::centredLeft, true);

    drawWell (g, frame, { 152.0f, 460.0f, (float) frame.width - 156.0f, 90.0f });

    const int laneLength = effectiveLaneLength (pattern, lane);
    g.setFont (look::monoFont (10.5f));
    // Stops at the lane's length as well as the page's end, so a shortened lane shows no values
    // for steps it does not play.
    for (int s = geo.firstStep(); s < geo.firstStep() + geo.getVisible() && s < laneLength; ++s)
    {
        // Lane 0 stands in for any lane here: only the column's left edge and width are used,
        // which puts each bar under its cell.
        const auto cell = geo.cellBounds (0, s);
        const juce::Rectangle<float> b ((float) cell.getX() + 3.0f, (float) Geometry::barTop,
                                        (float) cell.getWidth() - 6.0f, (float) Geometry::barRange);
        const auto& step = pattern.steps[(size_t) lane][(size_t) s];

        // A silent step gets a thin line at the foot in place of its value, except on the Moves
        // tab, where a silent step may still have something to count.
        if (step.velocity == 0 && tab != 7)
        {
            g.setColour (offStepLine);
            g.fillRect (b.getX(), 542.0f, b.getWidth(), 2.0f);
            continue;
        }

        switch (tab)
        {
            case 0: drawValueBar (g, colour, b, (float) step.velocity / 127.0f); break;
            case 1: drawValueBar (g, colour, b, (float) step.chance / 100.0f); break;
            case 2:
                // 8 repeats fill the bar, as 8 * 0.125 is 1; a single hit takes an eighth.
                drawValueBar (g, colour, b, (float) step.repeats * 0.125f);
                g.setColour (look::Palette::lcdText);
                g.drawText (juce::String (step.repeats), b.withHeight (14.0f), juce::Justification::centred, false);
                break;
            // Off draws a stub of about 3 pixels (0.04 * 78), which tells a sounding step without
            // a flam from a silent one. The dead stroke tab does the same.
            case 3: drawValueBar (g, colour, b, step.flam ? 1.0f : 0.04f); break;
            case 4: drawValueBar (g, colour, b, step.dead ? 1.0f : 0.04f); break;
            case 5:
                // A strike of 51 gives half height and 1, the centre, gives 0 with only the halo
                // showing. A stored 0 is not a position, so it gets the word "own" instead of a
                // bar.
                if (step.strike >= 1)
                    drawValueBar (g, colour, b, (float) (step.strike - 1) / 100.0f);
                else
                {
                    g.setColour (look::Palette::lcdDim);
                    g.drawText ("own", b, juce::Justification::centredBottom, false);
                }
                break;
            case 6:
            {
                // Late steps rise above the centre line, early ones hang below it.
                const float h = (float) step.nudge * 0.78f;
                g.setColour (colour.withAlpha (0.85f));
                // A rectangle needs a positive height, so the smaller of the two tops is taken: a
                // nudge of 20 runs from 489.4 down to 505, and -20 hangs from 505. The minimum of
                // 1.5 keeps a nudge of 0 visible.
                g.fillRect (b.getX(), std::min (nudgeCentre - h, nudgeCentre), b.getWidth(), std::max (std::abs (h), 1.5f));
                break;
            }
            case 7:
                if (const int k = moves.at (lane, s); k >= 1)
                {
                    const juce::Rectangle<float> badge (b.getX(), 526.0f, b.getWidth(), 18.0f);
                    drawLitCell (g, look::Palette::alert, badge, 0.7f);
                    g.setColour (juce::Colours::white);
                    g.drawText (juce::String (k), badge, juce::Justification::centred, false);
                }
                break;
            default: break;
        }
    }

    // The centre line spans the step columns and is left out when the view is too narrow to hold
    // any. It comes after the bars, so it stays visible across them.
    if (tab == 6 && frame.width - 8 > 156)
    {
        g.setColour (look::Palette::lcdDim.withAlpha (0.3f));
        g.fillRect (156.0f, nudgeCentre, (float) frame.width - 164.0f, 1.0f);
    }
}
} // namespace

//==============================================================================
void drawLitCell (juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> area, float intensity)
{
    const float t = std::clamp (intensity, 0.0f, 1.0f);
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // An empty cell has nothing to light, and the stretch below divides by w.
    if (w <= 0.0f || h <= 0.0f)
        return;

    // Two faint halos, 4 and 2 pixels out, add up to a soft edge. cellPaintArea and the area given
    // to the picture cache both depend on this reach.
    g.setColour (colour.withAlpha (0.08f * t));
    g.fillRoundedRectangle (x - 4.0f, y - 4.0f, w + 8.0f, h + 8.0f, 7.0f);
    g.setColour (colour.withAlpha (0.14f * t));
    g.fillRoundedRectangle (x - 2.0f, y - 2.0f, w + 4.0f, h + 4.0f, 5.0f);

    const auto hot = colour.interpolatedWith (juce::Colours::white, 0.7f * t);
    {
        // The clip to the rounded body and the stretch of the shine end with this block; the
        // shading and the rim after it need the plain coordinates again.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path body;
        body.addRoundedRectangle (area, 3.0f);
        g.reduceClipRegion (body);

        g.setColour (colour.withAlpha (0.12f + 0.68f * t));
        g.fillRect (area);

        // The shine: a round highlight stretched to the cell's shape.
        const float cx = area.getCentreX(), cy = area.getCentreY();
        // The square filled below is 1.4 * w on a side. Scaled by 1.4 * h / w it becomes 1.96 * h
        // tall about the centre, so it covers the cell's height whatever its shape, and the clip
        // trims the rest.
        const float stretch = 1.4f * h / w;
        g.addTransform (juce::AffineTransform::scale (1.0f, stretch, cx, cy));
        g.setGradientFill (juce::ColourGradient (hot.withAlpha (0.3f + 0.7f * t), cx, cy, colour.withAlpha (0.0f),
                                                 cx + 0.62f * w, cy, true));
        g.fillRect (cx - 0.7f * w, cy - 0.7f * w, 1.4f * w, 1.4f * w);
    }

    // Darkens the last 4 pixels toward the foot, which gives the cell some depth.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::transparentBlack, y + h - 4.0f,
                                                       juce::Colours::black.withAlpha (0.25f), y + h));
    g.fillRect (x, y + h - 4.0f, w, 4.0f);

    g.setColour (juce::Colours::white.withAlpha (0.25f * t));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 3.0f, 1.0f);
}

namespace GridPainter
{

int stepsPerBeat (int resolution)
{
    // Indexed by the pattern's resolution; a number outside the table counts as 4 steps to the
    // beat.
    static constexpr int perBeat[] { 2, 3, 4, 6, 8 };
    return resolution >= 0 && resolution < 5 ? perBeat[resolution] : 4;
}

// Follows from innerOf and drawLitCell: a glow of 4 around an area set in by 2 and 3 passes the
// cell by 2 and 1. Change either of them and this has to follow, or repaints will cut the glow.
juce::Rectangle<int> cellPaintArea (juce::Rectangle<int> cell)
{
    // The lit cell's outer glow reaches 2 pixels past the cell's sides and 1 past its top and
    // bottom; one more for anti-aliasing.
    return cell.expanded (3, 2);
}

bool meterLit (float level)
{
    // The LED lights once the level passes 0.000625, where 1.6 * sqrt (level) reaches 0.04.
    // Negative levels count as 0, which keeps the root defined.
    return std::min (1.0f, 1.6f * std::sqrt (std::max (level, 0.0f))) > 0.04f;
}

// With a reach of 8.4 the glow runs from x 22.6 to 39.4, inside the 21 to 42 covered here, so a
// level change needs no larger repaint.
juce::Rectangle<int> meterLedArea (int lane)
{
    // The LED of 6 pixels glows out to 1.4 of its size around its centre (31, rowTop + 12).
    return { 21, Geometry::rowTop (lane) + 2, 21, 21 };
}

void paint (juce::Graphics& g, const Frame& frame)
{
    const auto& pattern = frame.pattern;
    const Geometry geo (frame.width, pattern.length, frame.page);
    const int spb = stepsPerBeat (pattern.resolution);
    // The lower bound of 1 keeps the bar length above zero, since the step numbers and bar lines
    // take remainders by it. 4 steps to the beat and 4 beats make 16.
    const int spbar = spb * std::max (pattern.beatsPerBar, 1);

    // A playhead move repaints a few cells: parts wholly outside the clip are skipped.
    const auto needed = [&g] (int x, int y, int w, int h) { return g.clipRegionIntersects ({ x, y, w, h }); };
    // Counted once and shared by the cells and the value editor, which would otherwise search the
    // move list for each step.
    const StepMoveCounts moves (pattern);

    // Drawn before the rest because it is the background of the step numbers and the cells.
    drawWell (g, frame, { 150.0f, 0.0f, (float) frame.width - 150.0f, 430.0f });
    if (needed (0, 0, frame.width, Geometry::lanesTop))
    {
        paintStepNumbers (g, geo, spb, spbar);
        if (pattern.length > Geometry::stepsPerPage)
            paintPageTabs (g, frame, geo, pattern.length);
    }

    for (int lane = 0; lane < numLanes; ++lane)
    {
        // The 4 extra pixels above and below take in glow that spills over from a neighbouring
        // row's repaint area; paintLaneCells then tests each cell more closely.
        if (! needed (0, Geometry::rowTop (lane) - 4, frame.width, Geometry::laneHeight + 8))
            continue;
        // The lane heads end before x 150, so a playhead moving through the cells does not redraw
        // names, mute buttons and LEDs.
        if (needed (0, Geometry::rowTop (lane), 150, Geometry::laneHeight))
            paintLaneHead (g, frame, lane);
        paintLaneCells (g, frame, geo, lane, spb, moves);
    }

    // Comes after all lanes, as the cells would paint over the lines.
    paintBarLines (g, geo, spbar);
    if (needed (0, Geometry::valueTabsTop - 4, frame.width, 548 - Geometry::valueTabsTop + 4))
    {
        paintValueTabs (g, frame, geo, frame.valueTab);
        paintValueEditor (g, frame, geo, moves);
    }
}

} // namespace GridPainter

} // namespace tambrel
