#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tambrel
{

class TambrelProcessor;

// The sixteen pattern selectors, drawn and hit-tested as one component.
class PatternButtons : public juce::Component
{
public:
    explicit PatternButtons (TambrelProcessor& p) : processor (p) {}

    std::function<void()> onChange; // after a click picked a pattern
    int blinkCounter = 0;           // editor timer ticks, for the queued pattern's blinking

private:
    [[maybe_unused]] TambrelProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternButtons)
};

} // namespace tambrel
