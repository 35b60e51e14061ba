#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tambrel
{

class TambrelProcessor;

// The editor of the selected voice, to the right of the step grid.
class VoicePanel : public juce::Component
{
public:
    explicit VoicePanel (TambrelProcessor& p) : processor (p) {}

    bool recordMoves = false;       // knob turns record moves while the edited pattern plays
    std::function<void()> onChange; // after the panel changed the document

    // Reloads every control from the selected voice.
    void syncFromModel() {}

private:
    [[maybe_unused]] TambrelProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoicePanel)
};

} // namespace tambrel
