#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

private:
    [[maybe_unused]] TambrelProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridView)
};

} // namespace tambrel
