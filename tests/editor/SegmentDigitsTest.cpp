// Seven-segment digits: which cells a text lights, and that they are drawn as segments.

#include "editor/look/SegmentDigits.h"

#include <gtest/gtest.h>

namespace tambrel::look
{
namespace
{

TEST (SegmentDigits, CellsOfATextRightAlignedAndCut)
{
    // A cell is a mask of lit segments and a flag for its decimal point. The minus is a single
    // segment, the middle one.
    const SegmentCell blank {}, minus { 0x40, false };
    // A point shares the cell of the digit before it, so "-3.5" needs three cells and "120.0" fits
    // in four. Text that is too long loses its left end: "12345" in four cells shows 2345. A
    // leading point with no digit before it lights nothing, and a letter such as x leaves its cell
    // blank.
    const struct
    {
        const char* text;
        int cells;
        std::vector<SegmentCell> expected;
    } rows[] {
        { "-3.5", 4, { blank, minus, { 0x4f, true }, { 0x6d, false } } },
        { "12345", 4, { { 0x5b, false }, { 0x4f, false }, { 0x66, false }, { 0x6d, false } } },
        { "", 3, { blank, blank, blank } },
        { "120.0", 4, { { 0x06, false }, { 0x5b, false }, { 0x3f, true }, { 0x3f, false } } },
        { "99.5", 4, { blank, { 0x6f, false }, { 0x6f, true }, { 0x6d, false } } },
        { ".7x", 3, { blank, { 0x07, false }, blank } },
        { "8", 0, {} },
    };
    for (const auto& row : rows)
        EXPECT_EQ (segmentCellsFor (row.text, row.cells), row.expected) << '"' << row.text << '"';
}

TEST (SegmentDigits, UnlitSegmentsAreAFaintGhostAndLitOnesGlow)
{
    const auto litPixels = [] (const juce::String& text) {
        juce::Image image (juce::Image::ARGB, 120, 40, true);
        {
            // The inner scope ends the Graphics object before the pixels are read.
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            drawSegmentDigits (g, text, juce::Colour (0xff5dff8a), 3, { 0.0f, 0.0f, 120.0f, 40.0f });
        }
        int lit = 0, ghost = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
            {
                const int green = image.getPixelAt (x, y).getGreen();
                // Pixels are sorted by green on a black ground: above 200 is a lit segment, 1 to
                // 39 a faint one. Blended edges and glow between the two count as neither.
                lit += green > 200 ? 1 : 0;
                ghost += green > 0 && green < 40 ? 1 : 0;
            }
        return std::make_pair (lit, ghost);
    };

    // With no text, all 3 * 7 = 21 segments are unlit, which gives the largest faint count.
    const auto [emptyLit, emptyGhost] = litPixels ("");
    EXPECT_EQ (emptyLit, 0);
    EXPECT_GT (emptyGhost, 300) << "three cells of faint segments";

    const auto [oneLit, oneGhost] = litPixels ("1");
    const auto [eightLit, eightGhost] = litPixels ("888");
    EXPECT_GT (oneLit, 20);
    // 21 lit segments against 2 is about ten times the area. Asking for more than six leaves room
    // for segments of unequal size.
    EXPECT_GT (eightLit, 6 * oneLit) << "three eights light seven segments each, a one two";
    EXPECT_LT (eightGhost, emptyGhost);
}

} // namespace
} // namespace tambrel::look
