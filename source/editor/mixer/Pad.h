#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tambrel
{

class TambrelProcessor;

// A rubber drum pad at the foot of a channel strip: pressing it plays the voice, harder
// towards its top edge, and it glows with the voice's colour as the voice sounds.
class Pad : public juce::Component
{
public:
    Pad (TambrelProcessor&, int voice);
    ~Pad() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The velocity of a press y units below the top of a pad of the given height: 1 at the top
    // edge down to 0.35 at the bottom, like striking nearer the rim of a real pad.
    static float velocityAt (float y, float height) noexcept;

    std::function<void()> onClick;
    float level = 0.0f; // linear peak of the voice, set by the editor's timer
    bool pressed = false;

private:
    TambrelProcessor& processor;
    const int voice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pad)
};

} // namespace tambrel
