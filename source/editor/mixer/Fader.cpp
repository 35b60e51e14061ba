/*
 * Turns mouse movement into a value from 0 to 1, reports it through callbacks, and draws the
 * track, thumb and segmented meter. Value changes from the mouse meet in setValueFromGesture(),
 * which limits them and drops those too small to count. The meter has its own path: showLevel()
 * stores a peak and repaints only the segments whose light changed. It finds them with the same
 * layout and rounding functions that painting uses, and these must stay shared or the repainted
 * area would no longer match the change.
 */
#include "editor/mixer/Fader.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
// Below this a value counts as not moved: a gesture that lands where it started changes nothing.
constexpr float smallestStep = 0.000001f;

// The meter's scale runs from -60 dB to +6 dB, the master fader's range.
constexpr float meterFloorDb = -60.0f;
constexpr float meterSpanDb = 66.0f;

const juce::Colour meterGreen { 0xff6fe39a };
const juce::Colour meterYellow { 0xffffd166 };
const juce::Colour meterRed { 0xffff5547 };
const juce::Colour meterUnlit { 0xff1b1d1f };
} // namespace

juce::String levelText (float decibels)
{
    if (decibels <= -59.5f)
        return "-inf";
    // One decimal; a level that rounds to zero reads "0.0", never "-0.0".
    const float shown = std::round (decibels * 10.0f) / 10.0f;
    // -0.04 rounds to -0.0, which compares equal to zero and is therefore replaced by a plain 0.0.
    const juce::String number (shown == 0.0f ? 0.0f : shown, 1);
    // The limit follows the rounding: 0.04 reads "0.0" without a sign, 0.06 reads "+0.1".
    return decibels > 0.05f ? "+" + number : number;
}

Fader::~Fader() = default;

float Fader::meterPosition (float peak) noexcept
{
    // The negated comparison catches NaN as well as zero and negative peaks, none of which may
    // reach log10.
    if (! (peak > 0.0f))
        return 0.0f;
    const float db = 20.0f * std::log10 (peak);
    if (db <= meterFloorDb)
        return 0.0f;
    // A peak of 1.0 is 0 dB and gives 60 / 66, about 0.909. Peaks above +6 dB stay at the top.
    return juce::jlimit (0.0f, 1.0f, (db - meterFloorDb) / meterSpanDb);
}

int Fader::litSegments (float position, int segments) noexcept
{
    // Rounds to the nearest segment: 0.909 of 20 is 18.18, so 18 light up and the two red ones of
    // a channel meter stay dark at 0 dB.
    return (int) std::lround ((float) segments * position);
}

void Fader::setValueFromGesture (float newValue)
{
    // Limiting comes before the comparison, so a drag that goes on past either end stops reporting
    // changes.
    newValue = juce::jlimit (0.0f, 1.0f, newValue);
    if (std::abs (newValue - value) < smallestStep)
        return;
    // Stored before the callback, so an owner that reads `value` from onChange finds the new one.
    value = newValue;
    repaint();
    if (onChange)
        onChange (value);
}

void Fader::mouseDown (const juce::MouseEvent&)
{
    // Drags are measured from this value rather than from the previous move, so small steps add up
    // without drift.
    dragStartValue = value;
    // A press that arrives while a gesture is open joins it, which keeps the start and end
    // callbacks paired.
    if (! gestureOpen)
    {
        gestureOpen = true;
        if (onGestureStart)
            onGestureStart();
    }
}

void Fader::mouseDrag (const juce::MouseEvent& e)
{
    // The track leaves 10 pixels above and 24 below. A fader 234 high has 200 pixels of travel, so
    // 50 pixels up add 0.25, or 0.05 with Shift. The minimum of 1 avoids dividing by zero.
    const float travel = std::max ((float) getHeight() - 34.0f, 1.0f);
    float change = -(float) e.getDistanceFromDragStartY() / travel;
    // Shift gives a fine-grained throw for the last tenth of a dB.
    if (e.mods.isShiftDown())
        change *= 0.2f;
    setValueFromGesture (dragStartValue + change);
}

void Fader::mouseUp (const juce::MouseEvent&)
{
    endGesture();
}

void Fader::endGesture()
{
    if (gestureOpen)
    {
        // Cleared before the callback, so a further call, even from inside onGestureEnd, does
        // nothing.
        gestureOpen = false;
        if (onGestureEnd)
            onGestureEnd();
    }
}

void Fader::mouseDoubleClick (const juce::MouseEvent&)
{
    setValueFromGesture (defaultValue);
}

void Fader::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Tested before a gesture is opened, so turning the wheel at the end of the travel does not
    // send the owner an empty gesture.
    const float newValue = juce::jlimit (0.0f, 1.0f, value + 0.03f * wheel.deltaY);
    if (std::abs (newValue - value) < smallestStep)
        return;

    // A wheel turn during a held press belongs to that press's gesture and must not end it.
    const bool ownGesture = ! gestureOpen;
    if (ownGesture && onGestureStart)
        onGestureStart();
    setValueFromGesture (newValue);
    if (ownGesture && onGestureEnd)
        onGestureEnd();
}

juce::Rectangle<float> Fader::MeterLayout::segment (int k) const
{
    // Segment 0 stands on the bottom of the area; each one above it is a segment height and a
    // 2-pixel gap higher.
    return { area.getX(), area.getBottom() - (float) (k + 1) * segmentHeight - 2.0f * (float) k, area.getWidth(),
             segmentHeight };
}

Fader::MeterLayout Fader::meterLayout() const
{
    const float w = (float) getWidth();
    const float travel = std::max ((float) getHeight() - 34.0f, 0.0f);
    // 24 segments have 23 gaps, 46 pixels, which with the 20 taken off the area make 66. The
    // channel's 20 segments have 19 gaps, 38 pixels.
    if (isMaster)
        return { { 12.0f, 20.0f, 14.0f, travel - 20.0f }, 24, (travel - 66.0f) / 24.0f };
    return { { w - 8.0f, 10.0f, 5.0f, travel }, 20, (travel - 38.0f) / 20.0f };
}

bool Fader::showLevel (float peak)
{
    // The comparison is with the last peak stored, so a slow drift adds up until it passes the
    // threshold.
    if (std::abs (peak - level) <= 0.002f)
        return false;

    const auto meter = meterLayout();
    const int litBefore = litSegments (meterPosition (level), meter.segments);
    const int litNow = litSegments (meterPosition (peak), meter.segments);
    // Stored even if no segment changes, so that the next comparison starts from the current peak.
    level = peak;
    if (litNow == litBefore)
        return false;

    // Only the segments that change light, with the glow of a lit one: the rest of the fader,
    // and the strip under it, stay as they are on screen.
    const auto lowest = meter.segment (std::min (litBefore, litNow));
    // Going from 5 lit segments to 8, or back, changes segments 5, 6 and 7: from the smaller count
    // to the larger less one.
    const auto highest = meter.segment (std::max (litBefore, litNow) - 1);
    // The 1.5 has to match the glow's expansion in paintMeter(), or its edges would be left behind
    // on screen.
    repaint (lowest.getUnion (highest).expanded (1.5f).getSmallestIntegerContainer());
    return true;
}

void Fader::paintMeter (juce::Graphics& g, const MeterLayout& meter) const
{
    const int segments = meter.segments;
    const int lit = litSegments (meterPosition (level), segments);
    for (int k = 0; k < segments; ++k)
    {
        const auto segment = meter.segment (k);
        // The top two segments warn of overload, the three below them of running hot.
        const auto colour = k >= segments - 2 ? meterRed : (k >= segments - 5 ? meterYellow : meterGreen);
        if (k < lit)
        {
            g.setColour (colour.withAlpha (0.25f));
            g.fillRoundedRectangle (segment.expanded (1.5f), 2.0f);
            g.setColour (colour);
        }
        else
        {
            g.setColour (meterUnlit);
        }
        g.fillRect (segment);
    }
}

void Fader::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float travel = std::max (h - 34.0f, 0.0f);
    float m = 0.0f;

    if (isMaster)
    {
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.drawRoundedRectangle (0.5f, 7.5f, 37.0f, travel + 7.0f, 9.0f, 1.0f);
        g.setColour (juce::Colour (0xff1d1e20));
        g.fillRoundedRectangle (1.0f, 7.0f, 36.0f, travel + 6.0f, 9.0f);
        g.setColour (juce::Colour (0xff050506));
        g.fillRoundedRectangle (3.0f, 9.0f, 32.0f, travel + 2.0f, 7.0f);
        g.setColour (juce::Colour (0xff08090a));
        g.fillRect (4.0f, 10.0f, 30.0f, travel);

        paintMeter (g, meterLayout());

        // A faint sheen, as on the glass over a meter bridge.
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.06f), 9.0f,
                                                           juce::Colours::white.withAlpha (0.0f),
                                                           9.0f + 0.5f * travel));
        g.fillRoundedRectangle (3.0f, 9.0f, 32.0f, travel + 2.0f, 7.0f);
        // Centres the track in the width to the right of x = 34, beside the meter housing: 72 for
        // a fader 110 wide.
        m = (w - 34.0f) / 2.0f + 34.0f;
    }
    else
    {
        paintMeter (g, meterLayout());
        m = 0.4f * w;
    }

    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRoundedRectangle (m - 3.0f, 7.0f, 6.0f, travel + 8.0f, 3.0f);
    g.setColour (juce::Colour (0xff0b0c0d));
    g.fillRoundedRectangle (m - 3.0f, 6.0f, 6.0f, travel + 8.0f, 3.0f);

    g.setColour (look::Palette::textDim.withAlpha (0.6f));
    for (int i = 0; i <= 6; ++i)
        g.fillRect (m - 13.0f, travel + 10.0f - (float) i * travel / 6.0f, 5.0f, 1.0f);
    g.setColour (look::Palette::text);
    g.fillRect (m - 15.0f, travel + 10.0f - travel * defaultValue - 0.5f, 8.0f, 1.5f);

    const float thumbWidth = isMaster ? 40.0f : 30.0f;
    const float left = m - thumbWidth / 2.0f;
    // The thumb's centre runs from travel + 10 at value 0 up to 10 at value 1, in line with the
    // scale marks; 7.5 is half its height.
    const float y = travel + 10.0f - travel * value - 7.5f;
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (left - 1.0f, y + 2.0f, thumbWidth + 2.0f, 17.0f, 3.0f);
    juce::ColourGradient body = juce::ColourGradient::vertical (juce::Colour (0xffe2e5e8), y,
                                                                juce::Colour (0xffc9cdd1), y + 15.0f);
    // Two stops close together around the middle make a sharp edge there instead of a smooth fade.
    body.addColour (0.48, juce::Colour (0xffb4b8bd));
    body.addColour (0.52, juce::Colour (0xff9fa3a8));
    g.setGradientFill (body);
    g.fillRoundedRectangle (left, y, thumbWidth, 15.0f, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.fillRect (left + 2.0f, y, thumbWidth - 4.0f, 1.0f);
    g.setColour (juce::Colour (0xff17181a));
    g.fillRect (left + 3.0f, y + 6.5f, thumbWidth - 6.0f, 2.0f);

    const float textHeight = std::min (h, 14.0f);
    g.setColour (look::Palette::textDim);
    g.setFont (look::monoFont (10.0f));
    // Calling an empty std::function would throw, so a fader without valueText draws a blank line.
    g.drawText (valueText ? valueText (value) : juce::String(), juce::Rectangle<float> { 0.0f, h - textHeight, w, textHeight },
                juce::Justification::centred, false);
}

} // namespace tambrel
