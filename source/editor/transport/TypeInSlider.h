#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tambrel
{

// A slider whose value can also be typed in.
class TypeInSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypeInSlider)
};

} // namespace tambrel
