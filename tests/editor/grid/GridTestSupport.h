#pragma once

// Helpers for the step grid's tests: the grid of an EditorRig's editor, its cells' centres, the
// edited pattern read and written under the model lock, and a probe of repainted areas.

#include "editor/EditorRig.h"
#include "editor/grid/GridMenus.h"
#include "editor/grid/GridView.h"

#include <vector>

namespace tambrel::testing
{

struct GridRig
{
    // The row clipboard is the process's: each test starts with it empty, whatever ran before.
    GridRig() : grid (*rig.find<GridView>()) { rowClipboard() = RowClipboard {}; }

    // Sets up the edited pattern as a user would have left it (one commit).
    template <typename Change>
    void setPattern (Change&& change)
    {
        {
            const juce::ScopedLock lock (rig.processor().modelLock);
            auto& song = rig.processor().song;
            change (song.patterns[(size_t) rig.processor().editedPattern.load()]);
            ++song.version;
        }
        rig.processor().commitEdit();
        grid.repaint();
    }

    Pattern pattern()
    {
        return rig.readSong ([this] (const Song& s) { return s.patterns[(size_t) rig.processor().editedPattern.load()]; });
    }

    Step step (int lane, int s) { return pattern().steps[(size_t) lane][(size_t) s]; }
    uint64_t version() { return rig.readSong ([] (const Song& s) { return s.version; }); }

    juce::Point<float> cellCentre (int lane, int s) { return grid.cellBounds (lane, s).toFloat().getCentre(); }
    void clickCell (int lane, int s, juce::ModifierKeys mods = {}) { rig.click (grid, cellCentre (lane, s), mods); }

    // A point of the grid in canvas units, for sampling snapshots of the whole editor.
    juce::Point<float> onCanvas (juce::Point<float> p) { return p + grid.getPosition().toFloat(); }

    EditorRig rig;
    GridView& grid;
};

} // namespace tambrel::testing
