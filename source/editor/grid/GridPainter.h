#pragma once

#include "editor/grid/GridGeometry.h"
#include "editor/look/PictureCache.h"
#include "model/Song.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace tambrel
{

// One glowing step cell of the given colour; intensity 0..1 from a faint ghost to a full accent.
void drawLitCell (juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> area, float intensity);

// Draws the whole step grid from a copy of what it shows, so painting holds no lock.
namespace GridPainter
{
    struct Frame
    {
        Pattern pattern;                          // the edited pattern
        uint32_t mutes = 0;
        std::array<juce::String, numVoices> voiceNames;
        int width = 0;
        int page = 0;
        int valueTab = 0;
        int selectedVoice = 0;
        int playingStep = -1;                     // absolute; each lane wraps it at its own length
        std::array<float, numLanes> laneLevels {};
        look::PictureCache* pictures = nullptr;   // when set, cells and wells are copied from it
        look::DevicePixels pixels;
    };

    void paint (juce::Graphics& g, const Frame& frame);

    // The pixels a step cell touches, its glow included: what a playhead move must repaint.
    juce::Rectangle<int> cellPaintArea (juce::Rectangle<int> cell);

    // A lane's meter LED lights from a level of about -37 dB (1.6 x sqrt (level) above 0.04).
    bool meterLit (float level);
    juce::Rectangle<int> meterLedArea (int lane);

    // Steps per beat of a pattern resolution (4 for values outside 0..4).
    int stepsPerBeat (int resolution);
} // namespace GridPainter

} // namespace tambrel
