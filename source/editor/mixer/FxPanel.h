#pragma once

#include "editor/mixer/Fader.h"
#include "editor/widgets/ParamKnob.h"
#include "model/Song.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tambrel
{

class TambrelProcessor;

// The delay times offered, index = Song::delayTime.
inline const char* const delayTimeNames[] { "1/16", "1/8 T", "1/8", "1/8 dotted", "1/4", "1/4 dotted", "1/2" };
// The effects panel's four sections, top to bottom.
inline const char* const fxSectionNames[] { "Room mics", "Delay", "Plate", "Master" };

// The glue compressor's gain reduction as the readout shows it: decibels with one decimal,
// never above 0, "-100" at the floor (no gain, or 100 dB or more of reduction). Every text it
// gives fits gainReductionCells digit cells with its minus sign.
juce::String gainReductionText (float glueGain);
constexpr int gainReductionCells = 4;

// The right-hand column of the Mixer page while no channel equaliser is open: the room, the
// delay, the plate and, under "Master", the glue compressor with its gain-reduction readout and
// the master fader on the host's "volume" parameter.
class FxPanel : public juce::Component
{
public:
    explicit FxPanel (TambrelProcessor&);
    ~FxPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Every knob, the delay time, ping-pong and the return mutes from the document.
    void syncFromModel();

    // The editor's timer: the master meter (repainted past its threshold) and the gain-reduction
    // readout (repainted when the number it shows changes). Each returns whether it repainted.
    bool showMasterLevel (float peak);
    bool showGainReduction();

    // After an edit of the room's size or softness, which the transport row shows too.
    std::function<void()> onRoomChange;

    Fader& getMasterFader() noexcept { return masterFader; }
    juce::Rectangle<int> getGainReductionArea() const noexcept { return gainReductionArea; }

private:
    void bindKnob (ParamKnob&, float Song::* field);
    void edit (const std::function<void (Song&)>& change);

    TambrelProcessor& processor;

    ParamKnob roomSizeKnob, roomDampKnob, roomReturnKnob;
    ParamKnob delayFeedbackKnob, delayToneKnob, delayReturnKnob;
    ParamKnob plateSizeKnob, plateToneKnob, plateReturnKnob;
    ParamKnob glueKnob;
    std::vector<std::pair<ParamKnob*, float Song::*>> boundKnobs;

    juce::ComboBox delayTimeBox;
    juce::ToggleButton pingPongButton { "Ping-pong" };
    std::array<juce::TextButton, 3> returnMuteButtons; // room, delay, plate

    Fader masterFader;
    std::unique_ptr<juce::ParameterAttachment> volumeAttachment;

    std::array<juce::Rectangle<int>, 4> sectionAreas;
    juce::Rectangle<int> gainReductionArea;
    juce::String shownGainReduction; // the readout's text as last drawn or last asked to be drawn

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxPanel)
};

} // namespace tambrel
