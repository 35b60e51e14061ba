#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace tambrel
{

class TambrelProcessor;

// The Mixer page: a channel strip per voice, the equaliser and the effects panels.
class MixerView : public juce::Component
{
public:
    explicit MixerView (TambrelProcessor& p) : processor (p) {}

    std::function<void()> onSelect; // after a strip changed the selected voice

    // Reloads every channel strip, the equaliser panel and the effects panel.
    void syncFromModel() {}

    // The meters of the strips and the master fader, and each strip's "EQ" light.
    void showLevels (const std::array<float, 16>&, float, const std::array<bool, 16>&) {}

private:
    [[maybe_unused]] TambrelProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerView)
};

} // namespace tambrel
