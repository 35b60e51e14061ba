#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tambrel::look
{

// The named colours every painter of the editor shares: a dark machined case, recessed
// LCD wells with green text, green LEDs and one red for alerts.
struct Palette
{
    static inline const juce::Colour buttonFace { 0xff2a2c2f };
    static inline const juce::Colour windowBackground { 0xff212326 };
    static inline const juce::Colour panelTop { 0xff36393d };
    static inline const juce::Colour panelBottom { 0xff2c2e31 };
    static inline const juce::Colour lcdBackground { 0xff0b0c0d };
    static inline const juce::Colour cellLight { 0xff1b1d20 };
    static inline const juce::Colour cellDark { 0xff16181a };
    static inline const juce::Colour text { 0xffc6cacf };
    static inline const juce::Colour textDim { 0xff9aa0a6 };
    static inline const juce::Colour plateText { 0xff24272b };
    static inline const juce::Colour lcdText { 0xffb9f5c8 };
    static inline const juce::Colour lcdDim { 0xff7fbf8f };
    static inline const juce::Colour segment { 0xff5dff8a };
    static inline const juce::Colour alert { 0xffff5547 };
    static inline const juce::Colour accent { 0xff6fe39a };
    static inline const juce::Colour textBright { 0xffe6e9ec };
    static inline const juce::Colour outline { 0xff3c3f44 };
};

} // namespace tambrel::look
