#pragma once

#include <juce_graphics/juce_graphics.h>

// The recurring elements of the machine's face: raised buttons, LEDs, recessed wells, machined
// knobs, screws and a vignette. Coordinates are the caller's; every function leaves the
// context's colour or fill changed, so callers set their own before drawing.
namespace tambrel::look
{

class PictureCache;
struct DevicePixels;

// A raised button face that sinks when pressed or toggled; a toggled button shows a lit LED
// of ledColour on its left, unless that colour is fully transparent.
void drawButtonBody (juce::Graphics& g, bool toggled, bool hovered, bool pressed,
                     juce::Colour ledColour, juce::Rectangle<float> area);

// The same button copied from a picture drawn once per state, size and LED colour.
void drawButtonBody (juce::Graphics& g, PictureCache& pictures, const DevicePixels& pixels, bool toggled, bool hovered,
                     bool pressed, juce::Colour ledColour, juce::Rectangle<float> area);

// A round LED of the given diameter: a dark lens when off, a glowing one when lit.
void drawLed (juce::Graphics& g, bool lit, juce::Colour colour, juce::Point<float> centre, float size);

// A knob on a scale of eleven ticks from -135 to +135 degrees; style 0 is plain, any other
// style is the metal one with a knurled cap. position 0..1 (clamped) turns the pointer.
void drawKnob (juce::Graphics& g, int style, bool hovered, juce::Rectangle<float> area, float position);

// The same knob with its scale, body and cap copied from a picture drawn once per size.
void drawKnob (juce::Graphics& g, PictureCache& pictures, const DevicePixels& pixels, int style, bool hovered,
               juce::Rectangle<float> area, float position);

// The parts of a knob: everything up to the cap's rim light, and the pointer on top.
void drawKnobBody (juce::Graphics& g, int style, bool hovered, juce::Rectangle<float> area);
void drawKnobPointer (juce::Graphics& g, juce::Rectangle<float> area, float position);

// Darkens the inner top and side edges of a recess, as light from above would leave them.
void drawInnerShadow (juce::Graphics& g, const juce::Path& clip, juce::Rectangle<float> area,
                      float depth, float strength);

// A recessed black well with a faint lit lower edge: the ground of every LCD-like display.
void drawInset (juce::Graphics& g, juce::Rectangle<float> area, float corner);

// The same well copied from a picture drawn once per size.
void drawInset (juce::Graphics& g, PictureCache& pictures, const DevicePixels& pixels, juce::Rectangle<float> area,
                float corner);

// A brushed-metal name plate with its text, and a section title (a plate sized to its text
// and a rule to the right of it), copied from pictures drawn once per text and size.
void drawNamePlate (juce::Graphics& g, PictureCache& pictures, const DevicePixels& pixels, const juce::String& text,
                    juce::Rectangle<float> area, float textHeight);
void drawSectionTitle (juce::Graphics& g, PictureCache& pictures, const DevicePixels& pixels, const juce::String& text,
                       juce::Rectangle<float> area);

// Darkens towards the edges of an area, the centre a little above the middle.
void drawVignette (juce::Graphics& g, juce::Rectangle<float> area, float alpha);

// A domed panel screw with a slanted slot.
void drawScrew (juce::Graphics& g, juce::Point<float> centre);

} // namespace tambrel::look
