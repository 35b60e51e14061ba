#pragma once

#include "editor/look/PictureCache.h"
#include "editor/voice/BodyView.h"
#include "editor/widgets/ParamKnob.h"
#include "model/VoiceParams.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tambrel
{

class TambrelProcessor;

// The editor of the selected voice, to the right of the step grid: its number and name, a
// Play button, the body, exciter and choke group, the picture of the body with its strike
// point, what the body and exciter are, and the sound knobs in four sections. While "Rec
// moves" is on and the edited pattern plays, a knob turn records a move on the selected
// voice's playing step instead of changing the voice.
class VoicePanel : public juce::Component
{
public:
    explicit VoicePanel (TambrelProcessor&);
    ~VoicePanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool recordMoves = false;       // knob turns record moves while the edited pattern plays
    std::function<void()> onChange; // after the panel changed the document

    // Reloads every control from the selected voice.
    void syncFromModel();

    // A knob's (or the body picture's) new value for parameter index of the selected voice.
    void setParam (int index, float value);

    int shownVoice = -1; // the voice the panel last loaded; the editor's timer reloads when it differs

    // The selected voice's meter level, which lights the body picture (repainted when the glow moves).
    void setBodyLevel (float);

    // The values the knobs show, each marked when it comes from a recorded move of the playing
    // step; a knob repaints only when its value or mark changed.
    void showKnobValues (const std::array<float, param::count>& values, const std::array<bool, param::count>& recorded);

private:
    void bodyOrExciterChosen (bool body);
    void chokeChosen();
    void auditionRemeasured();
    void nameEdited();

    TambrelProcessor& processor;
    juce::Label nameLabel;
    juce::TextButton playButton { "Play" };
    juce::ComboBox bodyBox, exciterBox, chokeBox;
    BodyView bodyView;
    juce::SharedResourcePointer<look::PictureCache> pictures; // plates, titles and the name well
    std::vector<std::unique_ptr<ParamKnob>> knobs; // knob i edits parameter i; 21..31 are not laid out
    juce::String description;
    std::array<juce::Rectangle<int>, 4> sectionAreas;
    juce::Rectangle<int> badgeArea;
    int namedVoice = 0;       // the voice whose name the label holds, which a late edit renames
    int namedGeneration = -1; // the document that voice belongs to

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoicePanel)
};

} // namespace tambrel
