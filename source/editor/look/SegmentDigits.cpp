/*
 * Turns a short text into seven-segment cells and paints them. segmentCellsFor maps characters to
 * masks and fits the row to the wanted length; drawSegmentDigits calls it on each draw and relies
 * on getting exactly that many cells back. A mask bit's number is the index into the painter's
 * segment array, so the two orders must agree. Nothing is kept between calls.
 */
#include "editor/look/SegmentDigits.h"

#include <algorithm>
#include <array>

namespace tambrel::look
{

namespace
{
constexpr std::array<uint8_t, 10> digitMasks { 0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f };
constexpr uint8_t middleOnly = 0x40;

// Joins the corners in the order given, so they must run round the outline without crossing.
juce::Path hexagon (std::initializer_list<juce::Point<float>> corners)
{
    juce::Path path;
    bool first = true;
    for (auto corner : corners)
    {
        if (first)
            path.startNewSubPath (corner);
        else
            path.lineTo (corner);
        first = false;
    }
    path.closeSubPath();
    return path;
}
} // namespace

std::vector<SegmentCell> segmentCellsFor (const juce::String& text, int cells)
{
    std::vector<SegmentCell> result;

    for (auto it = text.getCharPointer(); ! it.isEmpty();)
    {
        const juce::juce_wchar c = it.getAndAdvance();

        // A point joins the cell before it and takes none of its own: "120.5" gives four cells,
        // the third with its point lit. A leading "." has no cell to join and ends up as a blank
        // one.
        if (c >= '0' && c <= '9')
            result.push_back ({ digitMasks[(size_t) (c - '0')], false });
        else if (c == '-')
            result.push_back ({ middleOnly, false });
        else if (c == '.' && ! result.empty())
            result.back().point = true;
        else
            result.push_back ({});
    }

    // Clamped before the cast, as a negative count would become a huge unsigned one.
    const auto wanted = (size_t) std::max (cells, 0);
    // "98.5" makes three cells: a display of five gets two blanks in front, one of two drops the 9
    // and shows "8.5".
    if (result.size() < wanted)
        result.insert (result.begin(), wanted - result.size(), SegmentCell {});
    else
        result.erase (result.begin(), result.begin() + (std::ptrdiff_t) (result.size() - wanted));

    return result;
}

void drawSegmentDigits (juce::Graphics& g, const juce::String& text, juce::Colour colour, int cells,
                        juce::Rectangle<float> area)
{
    if (cells < 1)
        return;

    const auto shown = segmentCellsFor (text, cells);

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float cellWidth = w / (float) cells;
    // The tighter of height and cell width decides: five cells in a 100 by 20 area are 20 wide
    // each, and min (11, 14.8) makes the digits 11 wide.
    const float digitWidth = std::min (0.55f * h, 0.74f * cellWidth);
    const float thick = 0.17f * digitWidth;
    const float e = thick / 2.0f;
    const float top = y, mid = y + h / 2.0f, bottom = y + h;

    // Lean every segment right, as LED displays do: the bottom row stays, the top moves by 0.1 h.
    const auto lean = juce::AffineTransform (1.0f, -0.1f, 0.1f * (y + h), 0.0f, 1.0f, 0.0f);

    const auto glow = colour.withAlpha ((juce::uint8) 0x40);
    const auto ghost = colour.withAlpha ((juce::uint8) 0x0f);

    for (int i = 0; i < cells; ++i)
    {
        const auto cell = shown[(size_t) i];
        // Of the spare width 35% goes to the left and the rest to the right, where the point sits.
        const float x0 = x + (float) i * cellWidth + 0.35f * (cellWidth - digitWidth);
        const float xl = x0, xr = x0 + digitWidth;

        const auto horizontal = [&] (float v) {
            return hexagon ({ { x0 + e, v }, { x0 + thick, v - e }, { x0 + digitWidth - thick, v - e },
                              { x0 + digitWidth - e, v }, { x0 + digitWidth - thick, v + e }, { x0 + thick, v + e } });
        };

        // In bit order: top, upper right, lower right, bottom, lower left, upper left, middle.
        const std::array<juce::Path, 7> segments {
            horizontal (top + e),
            hexagon ({ { xr - e, top + thick }, { xr, top + e + thick }, { xr, mid - thick },
                       { xr - e, mid - e }, { xr - thick, mid - thick }, { xr - thick, top + e + thick } }),
            hexagon ({ { xr - e, mid + e }, { xr, mid + thick }, { xr, bottom - e - thick },
                       { xr - e, bottom - thick }, { xr - thick, bottom - e - thick }, { xr - thick, mid + thick } }),
            horizontal (bottom - e),
            hexagon ({ { xl + e, mid + e }, { xl + thick, mid + thick }, { xl + thick, bottom - e - thick },
                       { xl + e, bottom - thick }, { xl, bottom - e - thick }, { xl, mid + thick } }),
            hexagon ({ { xl + e, top + thick }, { xl + thick, top + e + thick }, { xl + thick, mid - thick },
                       { xl + e, mid - e }, { xl, mid - thick }, { xl, top + e + thick } }),
            horizontal (mid),
        };

        for (size_t s = 0; s < segments.size(); ++s)
        {
            auto segment = segments[s];
            segment.applyTransform (lean);

            if ((cell.mask >> s) & 1)
            {
                // The glow goes first, so that the fill then covers the half of the stroke lying
                // inside the segment.
                g.setColour (glow);
                g.strokePath (segment, juce::PathStrokeType (0.7f * thick));
                g.setColour (colour);
            }
            else
            {
                g.setColour (ghost);
            }
            g.fillPath (segment);
        }

        // The point is not leaned; this close to the bottom row the shift would be tiny.
        g.setColour (cell.point ? colour : colour.withAlpha (0.06f));
        g.fillEllipse (x0 + digitWidth + 0.05f * thick, bottom - 1.05f * thick, 1.1f * thick, 1.1f * thick);
    }
}

} // namespace tambrel::look
