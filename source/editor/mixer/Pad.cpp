/*
 * Turns a press into an audition of the voice and draws the pad's glow. mouseDown plays and
 * selects the voice, marks the pad pressed and then calls onClick. paint works from level, pressed
 * and the processor's selected voice, so whoever changes one of these must also see that the pad
 * is repainted.
 */
#include "editor/mixer/Pad.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/voice/VoiceColour.h"
#include "engine/plugin/TambrelProcessor.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

Pad::Pad (TambrelProcessor& p, int voiceIndex) : processor (p), voice (voiceIndex) {}

Pad::~Pad() = default;

float Pad::velocityAt (float y, float height) noexcept
{
    // Halfway down a 100-unit pad gives 1 - 0.65 * 0.5 = 0.675. The divisor is at least 1, so a
    // pad without height divides by no zero, and the clamp covers points outside the pad.
    return juce::jlimit (0.35f, 1.0f, 1.0f - 0.65f * y / std::max (height, 1.0f));
}

void Pad::mouseDown (const juce::MouseEvent& e)
{
    processor.auditionVoice (voice, velocityAt (e.position.y, (float) getHeight()));
    // The selection is stored before onClick runs, so the callback already finds the new voice
    // selected.
    processor.selectedVoice = voice;
    pressed = true;
    repaint();
    if (onClick)
        onClick();
}

void Pad::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

void Pad::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float b = std::max (w - 4.0f, 0.0f);
    const float d = h <= 4.0f ? 0.0f : std::max (h - 6.0f, 0.0f);
    // The square root lifts quiet sounds: a level of 0.04 gives 0.2 * 2.2 = 0.44, and about 0.21
    // already reaches full glow. A press adds 0.3, so even a silent pad lights up under the mouse.
    const float intensity = juce::jlimit (0.0f, 1.0f, std::sqrt (std::max (level, 0.0f)) * 2.2f + (pressed ? 0.3f : 0.0f));
    const auto colour = voiceColour (voice);
    // A pressed cap sits one pixel lower while its shadow stays put, which makes it look pushed
    // in.
    const float y0 = pressed ? 3.0f : 2.0f;
    const bool lit = intensity > 0.01f;

    if (lit)
    {
        g.setColour (colour.withAlpha (0.18f * intensity));
        g.fillRoundedRectangle (0.0f, 0.0f, b + 4.0f, d + 4.0f, 7.0f);
    }

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (2.0f, 4.5f, b, d, 6.0f);
    g.setColour (juce::Colour (0xff0f1011));
    g.fillRoundedRectangle (2.0f, 3.5f, b, d, 6.0f);

    const juce::Rectangle<float> face { 2.0f, y0, b, d };
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff3b3e42), y0, juce::Colour (0xff2b2d30), y0 + d));
    g.fillRoundedRectangle (face, 6.0f);

    if (lit)
    {
        const juce::Point<float> centre { 0.5f * b + 2.0f, 0.4f * d + y0 };
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.6f * intensity), centre,
                                                 colour.withAlpha (0.08f * intensity),
                                                 centre.translated (0.6f * b, 0.0f), true));
        g.fillRoundedRectangle (face, 6.0f);
    }

    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.fillRect (8.0f, y0, std::max (b - 12.0f, 0.0f), 1.0f);

    const bool selected = processor.selectedVoice == voice;
    // A selected pad keeps a strong outline whatever its level; the others brighten from 0.18 to
    // 0.78 with the sound.
    g.setColour (colour.withAlpha (selected ? 0.85f : 0.6f * intensity + 0.18f));
    g.drawRoundedRectangle (2.5f, y0 + 0.5f, b - 1.0f, d - 1.0f, 6.0f, selected ? 1.5f : 1.0f);

    g.setColour (look::Palette::text.withAlpha (0.8f));
    g.setFont (look::uiFont (1, 13.0f));
    g.drawText (juce::String (voice + 1), face, juce::Justification::centred, false);
}

} // namespace tambrel
