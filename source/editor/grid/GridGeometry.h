#pragma once

#include "model/Song.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace tambrel
{

// Where everything of the step grid sits, in the view's own pixels. Hit testing and painting
// both ask this one object, so a click on a drawn cell always lands on the step it shows.
class GridGeometry
{
public:
    static constexpr int stepsPerPage = 32;
    static constexpr int stepAreaLeft = 156;  // right of the mute boxes and lane names
    static constexpr int rightMargin = 8;
    static constexpr int lanesTop = 24;
    static constexpr int laneHeight = 25;
    static constexpr int lanesBottom = lanesTop + numLanes * laneHeight; // 424
    static constexpr int valueTabsTop = 438;
    static constexpr int valueTabHeight = 22;
    static constexpr int valueEditorTop = 462;
    static constexpr int valueEditorBottom = 547;
    static constexpr int barTop = 466;    // a value bar at its full height
    static constexpr int barBottom = 544; // a value bar at zero
    static constexpr int barRange = barBottom - barTop;
    static constexpr int rowEdgeReach = 4; // how near a row's last edge a press grabs it
    static constexpr int numValueTabs = 8;

    // width: the view's width; patternLength: the edited pattern's length; page 0 or 1.
    GridGeometry (int width, int patternLength, int page) noexcept;

    int getWidth() const noexcept { return width; }
    int getPage() const noexcept { return page; }
    int firstStep() const noexcept { return stepsPerPage * page; }

    // 32 narrow columns while more than 16 steps are left from the page's first step, else 16 wide ones.
    int getColumns() const noexcept { return columns; }
    float getColumnWidth() const noexcept { return columnWidth; }

    // The columns that hold steps of the pattern; the others are drawn empty and take no clicks.
    int getVisible() const noexcept { return visible; }
    bool isUsable (int step) const noexcept { return step >= firstStep() && step < firstStep() + visible; }

    // The cell of an absolute step in a lane on this page. Neighbouring cells share their edges.
    juce::Rectangle<int> cellBounds (int lane, int step) const noexcept;

    // The absolute step whose drawn cell holds x, or -1 outside the usable columns.
    int stepAt (int x) const noexcept;

    static int rowTop (int lane) noexcept { return lanesTop + laneHeight * lane; }
    static bool inLaneRows (int y) noexcept { return y >= lanesTop && y < lanesBottom; }

    // The eight value tabs under the lanes, 4 pixels apart.
    float valueTabWidth() const noexcept { return (float) ((width - 192) / numValueTabs); } // 87 at 892
    float valueTabX (int tab) const noexcept { return (float) stepAreaLeft + (float) tab * (valueTabWidth() + 4.0f); }
    int valueTabAt (int x) const noexcept; // -1 in a gap or beyond the last tab

    // The two page tabs at the top right: [W - 142, W - 80) and [W - 76, W - 14).
    int pageTabAt (int x) const noexcept; // -1 elsewhere
    float pageTabX (int tab) const noexcept { return (float) (width - 142 + 66 * tab); }

private:
    int width;
    int page;
    int columns;
    float columnWidth;
    int visible;
};

// How many steps a lane plays before it starts again: its own length, or the pattern's.
inline int effectiveLaneLength (const Pattern& pattern, int lane) noexcept
{
    const int own = pattern.laneLength[(size_t) lane];
    return own >= 1 ? own : pattern.length;
}

// True when the pattern holds a recorded move for that lane and step.
bool hasMoveAt (const Pattern& pattern, int lane, int step) noexcept;
int countMovesAt (const Pattern& pattern, int lane, int step) noexcept;

// How many recorded moves each lane step of a pattern holds, counted in one pass over its
// list: a pattern may carry tens of thousands of moves, and a paint asks about every cell.
class StepMoveCounts
{
public:
    explicit StepMoveCounts (const Pattern& pattern) noexcept;

    int at (int lane, int step) const noexcept;

private:
    std::array<int, numLanes * maxSteps> counts {};
};

} // namespace tambrel
