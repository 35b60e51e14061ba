/*
 * Shows and edits one voice's channel in the mixer. Edits run from a control's callback through
 * setParam or toggleBit into processor.song, and syncFromModel carries the song's values back to
 * the controls. Both directions hold modelLock while they touch the song, and each edit raises its
 * version before calling commitEdit. Levels arrive separately through showLevel, which repaints
 * only what changed visibly. Painting reads the selection, name and mute and solo masks from the
 * processor, but takes the LEDs from the buttons' toggle states, so these are as fresh as the last
 * sync.
 */
#include "editor/mixer/ChannelStrip.h"

#include "editor/look/BrushedMetal.h"
#include "editor/look/DrawingHelpers.h"
#include "editor/mixer/KnobSync.h"
#include "editor/voice/VoiceColour.h"
#include "engine/plugin/TambrelProcessor.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
const juce::Colour ledGreen { 0xff6fe39a };
const juce::Colour ledRed { 0xffff5547 };

// Linear in dB, from -30 at 0 to +6 at 1; the fader's default of 0.8333333 gives 36 * 0.8333333 -
// 30, which is 0 dB.
float channelLevelDb (float v) { return 36.0f * v - 30.0f; }
} // namespace

ChannelStrip::ChannelStrip (TambrelProcessor& p, int voiceIndex)
    : processor (p), voice (voiceIndex), pad (p, voiceIndex)
{
    const std::pair<ParamKnob*, const char*> knobs[] {
        { &roomKnob, "Send to the room mics" },
        { &delayKnob, "Send to the delay" },
        { &plateKnob, "Send to the plate" },
        { &panKnob, "Pan" },
    };
    for (auto [knob, tooltip] : knobs)
    {
        knob->setTooltip (tooltip);
        // The parameter index is copied here, so changing knob->param later would not redirect the
        // callback.
        knob->onChange = [this, index = knob->param] (float v) { setParam (index, v); };
        addAndMakeVisible (*knob);
    }

    eqButton.setTooltip ("Open this channel's EQ (lit when it's on)");
    eqButton.setColour (juce::TextButton::buttonOnColourId, ledGreen);
    eqButton.onClick = [this] {
        if (onEq)
            onEq (voice);
    };

    // Mute and solo show their state by the strip's own LEDs, not the button's.
    muteButton.setTooltip ("Mute");
    muteButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    muteButton.onClick = [this] {
        toggleBit (&Song::mutes);
        syncFromModel();
    };
    soloButton.setTooltip ("Solo: hear only the soloed channels");
    soloButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    soloButton.onClick = [this] {
        toggleBit (&Song::solos);
        // A solo dims every other strip's colour bar.
        if (auto* parent = getParentComponent())
            parent->repaint();
        syncFromModel();
    };
    for (auto* button : { &eqButton, &muteButton, &soloButton })
        addAndMakeVisible (*button);

    fader.defaultValue = 0.8333333f;
    fader.setTooltip ("Level (double-click for 0 dB)");
    fader.valueText = [] (float v) { return levelText (channelLevelDb (v)); };
    fader.onChange = [this] (float v) { setParam (param::level, v); };
    addAndMakeVisible (fader);

    pad.onClick = [this] {
        if (onSelect)
            onSelect (voice);
    };
    addAndMakeVisible (pad);
}

ChannelStrip::~ChannelStrip() = default;

// The inner block ends before commitEdit, so the lock covers just the write. `index` is not
// range-checked: callers must pass a valid parameter index.
void ChannelStrip::setParam (int index, float value)
{
    {
        const juce::ScopedLock lock (processor.modelLock);
        processor.song.kit.voices[(size_t) voice].params[(size_t) index] = value;
        ++processor.song.version;
    }
    processor.commitEdit();
}

// `mask` selects Song::mutes or Song::solos, and the xor flips this voice's bit alone: for voice
// 3, 0b0010 becomes 0b1010 and a second call restores it. The shift needs a voice from 0 to 31.
void ChannelStrip::toggleBit (uint32_t Song::* mask)
{
    {
        const juce::ScopedLock lock (processor.modelLock);
        processor.song.*mask ^= 1u << voice;
        ++processor.song.version;
    }
    processor.commitEdit();
}

void ChannelStrip::syncFromModel()
{
    {
        const juce::ScopedLock lock (processor.modelLock);
        const Song& song = processor.song;
        const auto& params = song.kit.voices[(size_t) voice].params;

        for (auto* knob : { &roomKnob, &delayKnob, &plateKnob, &panKnob })
            showModelValue (*knob, params[(size_t) knob->param]);
        if (std::abs (fader.value - params[param::level]) > unchangedBelow)
        {
            fader.value = params[param::level];
            fader.repaint();
        }

        // No notification: one would run the click handlers, and a mere sync would then edit the
        // song.
        eqButton.setToggleState (params[param::eqOn] >= 0.5f, juce::dontSendNotification);
        muteButton.setToggleState (((song.mutes >> voice) & 1u) != 0, juce::dontSendNotification);
        soloButton.setToggleState (((song.solos >> voice) & 1u) != 0, juce::dontSendNotification);
    }
    repaint();
}

// Returns how many of the fader and the pad were repainted, 0 to 2; the EQ button is not counted.
// The pad is compared with the level it last showed, not the last peak received, so slow drift
// still gets through: two steps of 0.002 add up to 0.004 and repaint it.
int ChannelStrip::showLevel (float peak, bool eqOn)
{
    int repainted = 0;
    if (fader.showLevel (peak))
        ++repainted;
    if (std::abs (peak - pad.level) > 0.003f)
    {
        pad.level = peak;
        pad.repaint();
        ++repainted;
    }
    eqButton.setToggleState (eqOn, juce::dontSendNotification);
    return repainted;
}

void ChannelStrip::mouseDown (const juce::MouseEvent&)
{
    processor.selectedVoice = voice;
    if (onSelect)
        onSelect (voice);
}

// Mute wins over solo. With solos at 0b0100 voice 2 is heard and voice 1 is not, but muting voice
// 2 silences it as well. One lock spans both masks, so they belong to the same state of the song.
bool ChannelStrip::isAudible() const
{
    const juce::ScopedLock lock (processor.modelLock);
    const uint32_t bit = 1u << voice;
    return (processor.song.mutes & bit) == 0 && (processor.song.solos == 0 || (processor.song.solos & bit) != 0);
}

// Fixed rows are cut from the top and the pad from the bottom, and the fader gets what is left. At
// 72 by 500, `a` is 64, the rows take 322 and the bottom margin 6; the pad takes 64 and a gap 4,
// leaving the fader 104.
void ChannelStrip::resized()
{
    const int a = std::max (getWidth() - 8, 0);
    auto area = juce::Rectangle<int> (4, 0, a, getHeight());

    area.removeFromTop (34); // the name plate and the colour bar
    for (auto* send : { &roomKnob, &delayKnob, &plateKnob })
    {
        send->setBounds (area.removeFromTop (std::min (area.getHeight(), 54)));
        area.removeFromTop (2);
    }
    area.removeFromTop (4);
    eqButton.setBounds (area.removeFromTop (22));
    area.removeFromTop (12);
    auto muteSoloRow = area.removeFromTop (22);
    // The solo button takes the remainder, so an odd width loses nothing: 65 splits into 31, a gap
    // of 2, and 32.
    muteButton.setBounds (muteSoloRow.removeFromLeft (a / 2 - 1));
    muteSoloRow.removeFromLeft (2);
    soloButton.setBounds (muteSoloRow);
    area.removeFromTop (4);
    panKnob.setBounds (area.removeFromTop (56));
    area.removeFromBottom (6);
    const int padSide = std::min (area.getHeight(), a);
    pad.setBounds (area.removeFromBottom (padSide).withWidth (padSide));
    area.removeFromBottom (4);
    fader.setBounds (area);
}

void ChannelStrip::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float d = std::max (w - 4.0f, 0.0f);
    const bool selected = processor.selectedVoice == voice;
    const bool audible = isAudible();
    juce::String name;
    {
        const juce::ScopedLock lock (processor.modelLock);
        name = processor.song.kit.voiceNames[(size_t) voice];
    }

    // The strip's body: its shadow, its face darkening downwards and its lit rim. Sixteen faces
    // cover most of the page, so only the body's border is kept as a picture and the face within
    // is filled with its gradient; the shadow under the face is never drawn.
    const auto face = juce::ColourGradient::vertical (juce::Colour (selected ? 0xff36393d : 0xff2e3134), 0.0f,
                                                      juce::Colour (selected ? 0xff2c2f32 : 0xff26282b), h);
    const auto pixels = look::DevicePixels::of (g, *this);
    // The key must hold everything the lambda's drawing depends on besides size and placement,
    // here just the selection; a colour per voice would need its own entry, or strips would show
    // each other's pictures. The middle is inset by the corner radius to stay clear of corners and
    // rim, and uses the same gradient as the border so the two meet unseen.
    pictures->draw (
        g, pixels, getLocalBounds().toFloat(), { 30.0f, selected ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        [&] (juce::Graphics& pg) {
            pg.setColour (juce::Colours::black.withAlpha (0.35f));
            pg.fillRoundedRectangle (2.0f, 2.0f, d, h, 5.0f);
            pg.setGradientFill (face);
            pg.fillRoundedRectangle (2.0f, 0.0f, d, h, 5.0f);
            pg.setColour (juce::Colours::white.withAlpha (selected ? 0.13f : 0.05f));
            // The half-pixel inset keeps the one-pixel stroke within the face's edge.
            pg.drawRoundedRectangle (2.5f, 0.5f, d - 1.0f, h - 1.0f, 5.0f, 1.0f);
        },
        juce::Rectangle<float> (2.0f, 0.0f, d, h).reduced (5.0f), face);

    look::drawNamePlate (g, *pictures, pixels, name, { 5.0f, 5.0f, std::max (d - 6.0f, 0.0f), 17.0f }, 9.5f);

    const auto colour = voiceColour (voice);
    const float barWidth = std::max (d - 20.0f, 0.0f);
    if (audible)
    {
        // The glow reaches 1.5 pixels past the bar on each side and must be drawn before it.
        g.setColour (colour.withAlpha (0.3f));
        g.fillRoundedRectangle (10.5f, 25.5f, barWidth + 3.0f, 5.0f, 2.0f);
    }
    g.setColour (colour.withAlpha (audible ? 1.0f : 0.3f));
    g.fillRect (12.0f, 27.0f, barWidth, 2.0f);

    // Buttons are 22 high, so 12 above the centre is 1 above the top edge, in the gap resized()
    // leaves over the row.
    const auto ledAbove = [&] (const juce::Component& button, juce::Colour ledColour) {
        const auto centre = button.getBounds().toFloat().getCentre();
        look::drawLed (g, true, ledColour, { centre.x, centre.y - 12.0f }, 4.0f);
    };
    if (muteButton.getToggleState())
        ledAbove (muteButton, ledRed);
    if (soloButton.getToggleState())
        ledAbove (soloButton, ledGreen);
}

} // namespace tambrel
