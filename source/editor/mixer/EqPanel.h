#pragma once

#include "editor/widgets/ParamKnob.h"
#include "engine/dsp/Biquad.h"
#include "model/VoiceParams.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tambrel
{

class TambrelProcessor;

// The magnitude (linear) of a section's response at a frequency, at the 48 kHz rate the
// equaliser panel draws for.
double biquadMagnitude (const Biquad& section, double hz) noexcept;

// The response of one voice's channel equaliser as the engine designs it, at 48 kHz: the same
// design functions the channel strip runs, so the curve on screen is the filter that is heard.
class EqResponse
{
public:
    explicit EqResponse (const std::array<float, param::count>& voiceParams) noexcept;

    // Gain in dB at a frequency; very deep cuts come out as large negative numbers.
    double decibelsAt (double hz) const noexcept;

private:
    std::vector<Biquad> sections; // the low-cut pair when it is on, then the three bands
};

// The Mixer page's equaliser of one voice: on/off, "Flat", the eight band knobs and the
// frequency response drawn over a 20 Hz..20 kHz, -18..+18 dB grid.
class EqPanel : public juce::Component
{
public:
    explicit EqPanel (TambrelProcessor&);
    ~EqPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The switch and the knobs from the shown voice; nothing while no voice is shown yet.
    void syncFromModel();

    // The drawn curve: 201 points from 20 Hz to 20 kHz on a logarithmic axis, in the panel's
    // coordinates, held within the curve area. Empty while no voice is shown.
    std::vector<juce::Point<float>> curvePoints() const;
    juce::Rectangle<float> getCurveArea() const noexcept { return curveArea; }

    int voice = -1;
    std::function<void()> onClose;

private:
    void edit (const std::function<void (std::array<float, param::count>&)>& change);

    TambrelProcessor& processor;
    juce::ToggleButton onButton { "On" };
    juce::TextButton closeButton { "Close" }, flatButton { "Flat" };
    std::array<std::unique_ptr<ParamKnob>, 8> knobs; // eqCut .. eqHighGain
    juce::Rectangle<float> curveArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqPanel)
};

} // namespace tambrel
