/*
 * Builds the mixer page and passes calls between its children. The strips fill the left side,
 * while the effects panel and the equaliser share one rectangle on the right and take turns being
 * visible. Strip callbacks lead to toggleEq or a repaint, syncFromModel fans out to the children,
 * and showLevels hands them the timer's meter values.
 */
#include "editor/mixer/MixerView.h"

#include "engine/plugin/TambrelProcessor.h"

#include <algorithm>

namespace tambrel
{

MixerView::MixerView (TambrelProcessor& p) : processor (p), eqPanel (p), fxPanel (p)
{
    for (int v = 0; v < (int) strips.size(); ++v)
    {
        auto& strip = strips[(size_t) v];
        strip = std::make_unique<ChannelStrip> (p, v);
        strip->onEq = [this] (int voice) { toggleEq (voice); };
        strip->onSelect = [this] (int) {
            repaint(); // every strip: the old selection loses its highlight
            if (onSelect)
                onSelect();
        };
        addAndMakeVisible (*strip);
    }

    eqPanel.onClose = [this] {
        showEffects();
        for (auto& strip : strips)
            strip->syncFromModel();
        eqPanel.syncFromModel();
        fxPanel.syncFromModel();
    };

    addAndMakeVisible (fxPanel);
    addChildComponent (eqPanel);
}

MixerView::~MixerView() = default;

void MixerView::toggleEq (int voice)
{
    // A press for the voice already open closes the equaliser; a press for another voice retargets
    // the open panel in place.
    if (eqPanel.isVisible() && eqPanel.voice == voice)
    {
        showEffects();
        return;
    }
    eqPanel.voice = voice;
    eqPanel.syncFromModel();
    eqPanel.setVisible (true);
    fxPanel.setVisible (false);
}

void MixerView::showEffects()
{
    eqPanel.setVisible (false);
    fxPanel.setVisible (true);
}

void MixerView::syncFromModel()
{
    for (auto& strip : strips)
        strip->syncFromModel();
    eqPanel.syncFromModel();
    fxPanel.syncFromModel();
}

int MixerView::showLevels (const std::array<float, numVoices>& voiceMeters, float masterMeter,
                           const std::array<bool, numVoices>& eqOn)
{
    int repainted = 0;
    for (auto& strip : strips)
    {
        const auto v = (size_t) strip->getVoice();
        repainted += strip->showLevel (voiceMeters[v], eqOn[v]);
    }
    if (fxPanel.showMasterLevel (masterMeter))
        ++repainted;
    fxPanel.showGainReduction();
    return repainted;
}

void MixerView::resized()
{
    const int w = getWidth(), h = getHeight();
    const int side = std::min (w, 346);

    int x = 0;
    for (auto& strip : strips)
    {
        // The strips take what the right-hand side leaves, up to 56 pixels each. At width 1200,
        // 854 are left: fifteen strips use 840 and the sixteenth gets 14. Once nothing is left the
        // width is 0, not negative.
        const int width = std::max (std::min (w - side - x, 56), 0);
        strip->setBounds (x, 0, width, h);
        x += width;
    }

    const juce::Rectangle<int> panelArea { w - side + 20, 18, std::max (side - 40, 0), h >= 37 ? h - 36 : 0 };
    eqPanel.setBounds (panelArea);
    fxPanel.setBounds (panelArea);
}

} // namespace tambrel
