#pragma once

#include "editor/look/PictureCache.h"
#include "editor/mixer/Fader.h"
#include "editor/mixer/Pad.h"
#include "editor/widgets/ParamKnob.h"
#include "model/Song.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace tambrel
{

class TambrelProcessor;

// One voice's column on the Mixer page, top to bottom: name plate and colour bar, the room,
// delay and plate sends, the "EQ" button, mute and solo, pan, the level fader with its peak
// meter, and a pad that plays the voice.
class ChannelStrip : public juce::Component
{
public:
    ChannelStrip (TambrelProcessor&, int voice);
    ~ChannelStrip() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Every control from the voice's settings, mute and solo in the document; then a repaint.
    void syncFromModel();

    // The editor's timer: the voice's meter for the fader and the pad, each repainted only when
    // it moved past its threshold, and the "EQ" light. Returns how many of the two repainted.
    int showLevel (float peak, bool eqOn);

    int getVoice() const noexcept { return voice; }
    Fader& getFader() noexcept { return fader; }
    Pad& getPad() noexcept { return pad; }

    std::function<void (int)> onEq;     // "EQ" clicked, with the voice
    std::function<void (int)> onSelect; // the strip or its pad selected the voice

private:
    void setParam (int index, float value);
    void toggleBit (uint32_t Song::* mask);
    bool isAudible() const;

    TambrelProcessor& processor;
    const int voice;

    // The three sends and the pan, in the order they stand on the strip.
    ParamKnob roomKnob { param::room };
    ParamKnob delayKnob { param::delaySend };
    ParamKnob plateKnob { param::plateSend };
    ParamKnob panKnob { param::pan };
    juce::TextButton eqButton { "EQ" }, muteButton { "M" }, soloButton { "S" };
    Fader fader;
    Pad pad;
    juce::SharedResourcePointer<look::PictureCache> pictures; // the body's border and the name plate

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelStrip)
};

} // namespace tambrel
