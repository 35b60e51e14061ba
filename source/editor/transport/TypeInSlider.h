#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tambrel
{

// A slider whose value can also be typed in: a right-click opens a small text field over it.
// Return or a click elsewhere applies the number typed, Escape throws it away.
//
// A linear-bar slider of the framework jumps to the clicked x position and drags sideways;
// this one never moves on a plain click and follows vertical drags (up raises the value), so
// the digits it shows can be clicked and dragged like a hardware display.
class TypeInSlider : public juce::Slider
{
public:
    TypeInSlider();
    ~TypeInSlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    void openEntry();
    void closeEntry (bool commit);

    // The open text field, or null.
    juce::TextEditor* getEntry() const noexcept { return entry.get(); }

private:
    juce::MouseEvent asSidewaysDrag (const juce::MouseEvent&) const;

    std::unique_ptr<juce::TextEditor> entry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypeInSlider)
};

} // namespace tambrel
