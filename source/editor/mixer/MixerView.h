#pragma once

#include "editor/mixer/ChannelStrip.h"
#include "editor/mixer/EqPanel.h"
#include "editor/mixer/FxPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace tambrel
{

class TambrelProcessor;

// The Mixer page: sixteen channel strips side by side and, to their right, the effects panel
// or the equaliser of one voice.
class MixerView : public juce::Component
{
public:
    explicit MixerView (TambrelProcessor&);
    ~MixerView() override;

    void resized() override;

    std::function<void()> onSelect; // after a strip changed the selected voice

    // Reloads every channel strip, the equaliser panel and the effects panel.
    void syncFromModel();

    // The editor's timer while the page shows: each voice's meter for its strip's fader and pad,
    // the master meter and each strip's "EQ" light; a meter or pad is repainted only when it
    // moved past its threshold, the gain-reduction readout when its number changed. Returns how many
    // meters and pads were repainted.
    int showLevels (const std::array<float, numVoices>& voiceMeters, float masterMeter,
                    const std::array<bool, numVoices>& eqOn);

    ChannelStrip& getStrip (int voice) { return *strips[(size_t) voice]; }
    EqPanel& getEqPanel() noexcept { return eqPanel; }
    FxPanel& getFxPanel() noexcept { return fxPanel; }

private:
    void toggleEq (int voice);
    void showEffects();

    TambrelProcessor& processor;
    EqPanel eqPanel;
    FxPanel fxPanel;
    std::array<std::unique_ptr<ChannelStrip>, numVoices> strips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerView)
};

} // namespace tambrel
