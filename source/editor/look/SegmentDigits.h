#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace tambrel::look
{

// One digit cell of a seven-segment display: bits 0..6 light top, upper right, lower right,
// bottom, lower left, upper left and middle; the decimal point sits at its lower right.
struct SegmentCell
{
    uint8_t mask = 0;
    bool point = false;

    bool operator== (const SegmentCell& o) const noexcept { return mask == o.mask && point == o.point; }
};

// The cells a text shows on a display of `cells` cells: digits and "-" light segments, "."
// lights the previous cell's point, anything else is blank; right-aligned, the front cut off
// when too long.
std::vector<SegmentCell> segmentCellsFor (const juce::String& text, int cells);

// Draws the text as leaning seven-segment digits of hexagonal segments, unlit segments as a
// faint ghost, as on a real LED display. Nothing is drawn for fewer than one cell.
void drawSegmentDigits (juce::Graphics& g, const juce::String& text, juce::Colour colour, int cells,
                        juce::Rectangle<float> area);

} // namespace tambrel::look
