#pragma once

#include "editor/grid/GridGeometry.h"
#include "editor/look/PictureCache.h"
#include "model/Song.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tambrel
{

class TambrelProcessor;

// The step grid of the Grid page: the sixteen lanes of the edited pattern with their mute
// boxes, names and step cells, two page tabs for patterns longer than 32 steps, eight value
// tabs and, under them, the per-step value editor of the selected lane. Every edit made here
// goes through editPattern.
class GridView : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    explicit GridView (TambrelProcessor&);
    ~GridView() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onSelect; // after the grid changed the selected voice
    std::function<void()> onEdit;   // after every edit made in the grid
    int page = 0;                   // shown page of 32 steps: 0 = steps 1-32, 1 = steps 33-64

    // The geometry of the current page for the edited pattern (reads its length under the lock).
    GridGeometry geometry() const;
    juce::Rectangle<int> cellBounds (int lane, int step) const { return geometry().cellBounds (lane, step); }
    int stepAt (int x) const { return geometry().stepAt (x); }

    // The value editor's write for one step of the selected lane; y picks the value.
    void laneSet (int step, int y, bool press);

    // The one path of every grid edit: applies fn to the edited pattern under the model lock,
    // counts a new version, commits, repaints and tells onEdit.
    void editPattern (std::function<void (Pattern&)> fn);

    // The pop-up menus of a lane's name and of a step cell, built as data; show*Menu opens them
    // at the mouse, tied to this view so that they close with it.
    juce::PopupMenu rowMenu (int lane);
    juce::PopupMenu stepMenu (int lane, int step);
    void showMenu (juce::PopupMenu);

    // Playhead from the editor's timer: the absolute playing step while the edited pattern
    // plays, else -1. Repaints only the cells the playhead leaves and enters.
    void setShownStep (int step);
    int getShownStep() const noexcept { return shownStep; }

    // Lane meter from the editor's timer; repaints the lane's meter LED when it changed.
    void setLaneLevel (int lane, float level);
    float getLaneLevel (int lane) const noexcept { return laneLevels[(size_t) lane]; }

    int getValueTab() const noexcept { return valueTab; }
    int getDragMode() const noexcept { return dragMode; }

    // The gestures in progress.
    enum DragMode
    {
        dragNone = 0,
        dragPaint = 1,
        dragRowLength = 2,
        dragValues = 3
    };

private:
    void stepClick (int lane, int step, bool shift);
    void paintStep (int lane, int step, int velocity);
    // The steps a drag moved over from one step to the next, that one included, in order.
    static std::vector<int> stepsCrossed (int from, int to);
    void toggleMute (int lane);
    void selectLane (int lane);
    void repaintPlayheadCells (int step);
    bool transportPlaying() const;

    TambrelProcessor& processor;
    uint8_t valueTab = 0;
    int shownStep = -1;
    std::array<float, numLanes> laneLevels {};
    juce::SharedResourcePointer<look::PictureCache> pictures; // step cells and wells drawn once per size
    int dragMode = dragNone;
    int dragLane = -1;
    int paintValue = 0;
    int lastPaintStep = -1; // step last written by a paint or value-editor drag
    int lastValueY = 0;     // where the value editor's drag last was
    bool menuShowing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridView)
};

} // namespace tambrel
