/*
 * Works out the step grid's column edges from the view's width, the pattern's length and the page,
 * and maps mouse positions back to steps and tabs. Drawing and hit testing share roundedEdge,
 * which keeps them in agreement. The move functions at the end scan the list for a single cell,
 * while StepMoveCounts builds a table for asking about many.
 */
#include "editor/grid/GridGeometry.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
// Cell edges round halves away from zero, so columns of 22.75 alternate between 23 and 22 pixels.
int roundedEdge (int column, float columnWidth) noexcept
{
    return (int) std::lround ((double) column * (double) columnWidth);
}
} // namespace

GridGeometry::GridGeometry (int w, int patternLength, int shownPage) noexcept
    : width (w), page (shownPage)
{
    // A 40-step pattern on page 1 has 8 steps remaining: 16 wide columns, 8 of them visible. The
    // lower bound of 1 keeps one column usable even when the page starts past the pattern's end.
    const int remaining = patternLength - stepsPerPage * page;
    columns = remaining > 16 ? stepsPerPage : 16;
    columnWidth = (float) (width - stepAreaLeft - rightMargin) / (float) columns;
    visible = std::clamp (remaining, 1, stepsPerPage);
}

juce::Rectangle<int> GridGeometry::cellBounds (int lane, int step) const noexcept
{
    const int column = step - firstStep();
    // The width is the difference of two rounded edges, so rounding leaves no gap or overlap: at a
    // width of 892 the first columns are 23, 23, 22 and 23 pixels.
    const int left = roundedEdge (column, columnWidth);
    const int right = roundedEdge (column + 1, columnWidth);
    return { stepAreaLeft + left, rowTop (lane), right - left, laneHeight };
}

int GridGeometry::stepAt (int x) const noexcept
{
    if (x < stepAreaLeft || x >= width - rightMargin || columnWidth <= 0.0f)
        return -1;

    // The truncated column can be one off where a rounded edge lies left or right of the exact
    // one; the drawn edges decide.
    const int offset = x - stepAreaLeft;
    // At a width of 892, offset 68 truncates to column 2, but column 3 is drawn from 68 on, so the
    // second test moves it up.
    int column = (int) ((float) offset / columnWidth);
    if (column > 0 && offset < roundedEdge (column, columnWidth))
        --column;
    else if (offset >= roundedEdge (column + 1, columnWidth))
        ++column;

    if (column < 0 || column >= visible)
        return -1;

    return firstStep() + column;
}

int GridGeometry::valueTabAt (int x) const noexcept
{
    const float tabWidth = valueTabWidth();
    for (int tab = 0; tab < numValueTabs; ++tab)
    {
        const float left = valueTabX (tab);
        if ((float) x >= left && (float) x < left + tabWidth)
            return tab;
    }
    return -1;
}

int GridGeometry::pageTabAt (int x) const noexcept
{
    // These ranges must stay in step with pageTabX and the 62-pixel tabs the painter draws.
    if (x >= width - 142 && x < width - 80)
        return 0;
    if (x >= width - 76 && x < width - 14)
        return 1;
    return -1;
}

bool hasMoveAt (const Pattern& pattern, int lane, int step) noexcept
{
    return std::any_of (pattern.moves.begin(), pattern.moves.end(),
                        [lane, step] (const Move& m) { return m.lane == lane && m.step == step; });
}

int countMovesAt (const Pattern& pattern, int lane, int step) noexcept
{
    return (int) std::count_if (pattern.moves.begin(), pattern.moves.end(),
                                [lane, step] (const Move& m) { return m.lane == lane && m.step == step; });
}

StepMoveCounts::StepMoveCounts (const Pattern& pattern) noexcept
{
    for (const auto& m : pattern.moves)
        if (m.lane >= 0 && m.lane < numLanes && m.step >= 0 && m.step < maxSteps)
            ++counts[(size_t) (m.lane * maxSteps + m.step)];
}

int StepMoveCounts::at (int lane, int step) const noexcept
{
    // Without the range test, step 64 of lane 0 would read the entry of lane 1, step 0.
    if (lane < 0 || lane >= numLanes || step < 0 || step >= maxSteps)
        return 0;
    return counts[(size_t) (lane * maxSteps + step)];
}

} // namespace tambrel
