#include "editor/transport/TypeInSlider.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"

#include <cmath>

namespace tambrel
{

namespace
{
// One interval step per screen pixel of vertical travel, so a tempo moves by half a BPM per
// pixel at any window size: fine enough to land on any value, quick enough to cross the range
// in one gesture.
constexpr int dragUnitsForFullRange = 540;
} // namespace

TypeInSlider::TypeInSlider()
{
    setSliderSnapsToMousePosition (false);
    setMouseDragSensitivity (dragUnitsForFullRange);
}

TypeInSlider::~TypeInSlider() = default;

void TypeInSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && isEnabled())
    {
        openEntry();
        return;
    }
    juce::Slider::mouseDown (e);
}

void TypeInSlider::mouseDrag (const juce::MouseEvent& e)
{
    juce::Slider::mouseDrag (asSidewaysDrag (e));
}

juce::MouseEvent TypeInSlider::asSidewaysDrag (const juce::MouseEvent& e) const
{
    // The framework drags a bar by its horizontal travel: hand it the vertical travel instead,
    // in screen pixels (a small window shows fewer pixels per unit of the canvas).
    const auto down = e.mouseDownPosition;
    const float pixelsPerUnit = juce::Component::getApproximateScaleFactorForComponent (this);
    return e.withNewPosition (juce::Point<float> (down.x + (down.y - e.position.y) * pixelsPerUnit, e.position.y));
}

void TypeInSlider::openEntry()
{
    entry = std::make_unique<juce::TextEditor> (juce::String(), (juce::juce_wchar) 0);
    auto& field = *entry;

    field.setFont (look::uiFont (1, 15.0f));
    field.applyFontToAllText (look::uiFont (1, 15.0f));
    field.setJustification (juce::Justification::centred);
    field.setInputRestrictions (6, "0123456789.");

    field.setColour (juce::TextEditor::backgroundColourId, look::Palette::lcdBackground);
    field.setColour (juce::TextEditor::textColourId, look::Palette::textBright);
    field.setColour (juce::TextEditor::outlineColourId, look::Palette::lcdText);
    field.setColour (juce::TextEditor::focusedOutlineColourId, look::Palette::lcdText);

    field.setText (juce::String (getValue(), getInterval() < 1.0 ? 1 : 0), false);

    // The field reports its keys through the message loop and may outlive the slider by one
    // message (it is deleted later, see closeEntry).
    const auto close = [slider = juce::Component::SafePointer<TypeInSlider> (this)] (bool commit) {
        if (slider != nullptr)
            slider->closeEntry (commit);
    };
    field.onReturnKey = [close] { close (true); };
    field.onEscapeKey = [close] { close (false); };
    field.onFocusLost = [close] { close (true); };

    addAndMakeVisible (field);
    field.setBounds (getLocalBounds());
    field.grabKeyboardFocus();
    field.selectAll();
}

void TypeInSlider::closeEntry (bool commit)
{
    if (entry == nullptr)
        return; // a focus loss after Return or Escape

    const auto text = entry->getText().trim();

    // The field is usually closed from inside one of its own key or focus handlers, which go
    // on using it after the callback returns: it is deleted once the message loop comes back.
    std::shared_ptr<juce::TextEditor> closing (entry.release());
    closing->setVisible (false);
    removeChildComponent (closing.get());
    juce::MessageManager::callAsync ([closing] {});

    if (commit && text.isNotEmpty())
    {
        const double typed = text.getDoubleValue();
        const double value = std::isfinite (typed) ? juce::jlimit (getMinimum(), getMaximum(), typed) : getMinimum();
        setValue (value, juce::sendNotificationSync);
    }

    repaint();
}

} // namespace tambrel
