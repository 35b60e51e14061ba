#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tambrel
{

// A fader's level as the mixer writes it: "-inf" at the bottom of the master's travel, else
// decibels with one decimal and a "+" above unity ("+3.5", "0.0", "-12.0"); no unit.
juce::String levelText (float decibels);

// A long-throw level fader with a segmented peak meter beside its track. The channel style has
// a slim meter at its right edge; the master style sits its meter in a recessed housing on the
// left. The fader keeps its value itself and reports changes; the owner writes the document or
// the parameter, and the editor's timer feeds `level`.
class Fader : public juce::Component,
              public juce::SettableTooltipClient
{
public:
    Fader() = default;
    ~Fader() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    std::function<void (float)> onChange;
    std::function<juce::String (float)> valueText;
    // Every onChange falls between one onGestureStart and one onGestureEnd: a press opens the
    // gesture and the release closes it, a wheel turn is a gesture of its own. A host recording
    // automation sees one touch per hand on the fader.
    std::function<void()> onGestureStart, onGestureEnd;
    // Closes a gesture still open (a press not released), for an owner that goes away first.
    void endGesture();

    float defaultValue = 0.8333333f; // 0 dB on a channel fader
    bool isMaster = false;
    float value = 0.0f;              // 0..1
    float level = 0.0f;              // linear peak shown by the meter
    float dragStartValue = 0.0f;

    // The editor's timer: a peak that moved past the meters' threshold (0.002) becomes `level`;
    // only the segments whose light that changes are repainted. Returns whether any were.
    bool showLevel (float peak);

    // The meter's position 0..1 on the fader's -60..+6 dB scale for a linear peak.
    static float meterPosition (float peak) noexcept;
    // How many of n segments a meter position lights.
    static int litSegments (float position, int segments) noexcept;

private:
    void setValueFromGesture (float newValue);
    // Where the meter's segments sit: a column of n, bottom up, with 2-pixel gaps.
    struct MeterLayout
    {
        juce::Rectangle<float> area;
        int segments;
        float segmentHeight;

        juce::Rectangle<float> segment (int k) const;
    };
    MeterLayout meterLayout() const;
    void paintMeter (juce::Graphics&, const MeterLayout&) const;

    bool gestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fader)
};

} // namespace tambrel
