#pragma once

#include "editor/look/BrushedMetal.h"
#include "editor/look/PictureCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tambrel
{

class TambrelProcessor;
struct ChainItem;

// The song chain as a row of blocks under the grid: each block a pattern and its repeats, the
// playing one lit in song mode. "+ Add" appends the edited pattern, a right-click on a block
// opens its menu, the wheel changes its repeats, and "Loop" sets whether the song starts over.
class SongStrip : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    explicit SongStrip (TambrelProcessor&);
    ~SongStrip() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The chain index of the block under the point, or -1.
    int blockAt (juce::Point<int>) const;

    // The right-click menu of block b, built from the chain as it is now. Its items check the
    // block again when chosen, since the chain may have changed while the menu was open.
    juce::PopupMenu blockMenu (int block);

    int getSelectedBlock() const noexcept { return selectedBlock; }

    std::function<void()> onChange; // after "+ Add" appended an item
    int shownPosition = -1;          // song position last shown; written by the editor's timer

private:
    // How far apart the blocks of a chain of that many items stand.
    int blockPitch (int chainSize) const noexcept;
    int blockIndexAt (juce::Point<int>, int chainSize) const noexcept;

    // Runs one chain edit under the model lock. The edit returns false when it no longer
    // applies; otherwise the document's version steps and the edit is committed (true).
    bool editChain (const std::function<bool (std::vector<ChainItem>&)>& edit);

    void addClicked();
    void loopClicked();

    // One chain block: its pattern, its repeats and whether it plays or is selected.
    void paintBlock (juce::Graphics&, juce::Rectangle<float> block, const ChainItem&, bool isPlaying, bool isSelected);

    TambrelProcessor& processor;
    // The name plate, the well and each block look are drawn once and copied afterwards.
    juce::SharedResourcePointer<look::PictureCache> pictures;
    juce::TextButton addButton { "+ Add" };
    juce::ToggleButton loopButton { "Loop" };
    int selectedBlock = -1;
    juce::SharedResourcePointer<look::BrushedMetalGrain> metalGrain; // kept while the strip shows its name plate

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongStrip)
};

} // namespace tambrel
