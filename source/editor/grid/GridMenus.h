#pragma once

#include "model/Song.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tambrel
{

class GridView;
class TambrelProcessor;

// The row that "Copy row" took: all 64 steps whatever the lane's length, and the lane's stored
// length (0 = it follows the pattern). One per process, so a row copied in one window pastes in
// another.
struct RowClipboard
{
    std::array<Step, maxSteps> steps {};
    int laneLength = 0;
    bool hasRow = false;
};

RowClipboard& rowClipboard();

// The right-click menus of the step grid. Every item reads the edited pattern when it is chosen,
// edits through the grid's editPattern, and does nothing once the grid is gone.
juce::PopupMenu buildRowMenu (GridView& grid, TambrelProcessor& processor, int lane);
juce::PopupMenu buildStepMenu (GridView& grid, TambrelProcessor& processor, int lane, int step);

} // namespace tambrel
