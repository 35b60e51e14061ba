#include "editor/transport/TypeInSlider.h"

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"

#include <cmath>

namespace tambrel
{

namespace
{
// One interval step per canvas unit of vertical travel, so a tempo moves by half a BPM per
// unit: fine enough to land on any value, quick enough to cross the range in one gesture.
constexpr int dragUnitsForFullRange = 540;
} // namespace

TypeInSlider::TypeInSlider()
{
    setSliderSnapsToMousePosition (false);
    setMouseDragSensitivity (dragUnitsForFullRange);
}

TypeInSlider::~TypeInSlider()
{
    // A field that still has the focus would report its focus loss while it is deleted.
    if (entry != nullptr)
        entry->onFocusLost = nullptr;
    entry.reset();
}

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
    // The framework drags a bar by its horizontal travel: hand it the vertical travel instead.
    const auto down = e.mouseDownPosition;
    return e.withNewPosition (juce::Point<float> (down.x + (down.y - e.position.y), e.position.y));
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

    field.onReturnKey = [this] { closeEntry (true); };
    field.onEscapeKey = [this] { closeEntry (false); };
    field.onFocusLost = [this] { closeEntry (true); };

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
