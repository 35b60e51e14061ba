#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace tambrel
{

class TambrelProcessor;

// The step grid of the Grid page: the lanes of the edited pattern and their steps.
class GridView : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    explicit GridView (TambrelProcessor& p) : processor (p) {}

    std::function<void()> onSelect; // after the grid changed the selected voice
    std::function<void()> onEdit;   // after every edit made in the grid
    int page = 0;                   // shown page of 32 steps
    int shownStep = -1;             // absolute playing step shown, -1 when the edited pattern is not playing
    std::array<float, 16> laneLevels {}; // meter level shown per lane

private:
    [[maybe_unused]] TambrelProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridView)
};

} // namespace tambrel
