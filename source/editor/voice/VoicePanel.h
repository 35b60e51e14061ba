#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/VoiceParams.h"

#include <array>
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

    int shownVoice = -1;            // the voice the panel last loaded

    // Reloads every control from the selected voice.
    void syncFromModel() {}

    // The selected voice's meter level, for the body view.
    void setBodyLevel (float) {}

    // The values the knobs show, each marked when it comes from a recorded move.
    void showKnobValues (const std::array<float, param::count>&, const std::array<bool, param::count>&) {}

private:
    [[maybe_unused]] TambrelProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoicePanel)
};

} // namespace tambrel
