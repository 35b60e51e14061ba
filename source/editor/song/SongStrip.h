#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tambrel
{

class TambrelProcessor;

// The song chain as a row of blocks under the grid.
class SongStrip : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    explicit SongStrip (TambrelProcessor& p) : processor (p) {}

    std::function<void()> onChange; // after an item was appended
    int shownPosition = -1;         // song position last shown, -1 when stopped

private:
    [[maybe_unused]] TambrelProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongStrip)
};

} // namespace tambrel
