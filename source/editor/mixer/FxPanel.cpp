/*
 * Edits the song's room, delay, plate and glue settings and connects the master fader to the
 * host's volume parameter. Song settings are written by edit(), which raises the version under
 * modelLock and commits after releasing it; syncFromModel() loads them back into the controls. The
 * master volume goes through a ParameterAttachment instead and does not pass through the song.
 * showMasterLevel() and showGainReduction() are meant to be called repeatedly: they ask for a
 * repaint only when the picture would change, and return whether they did.
 */
#include "editor/mixer/FxPanel.h"

#include "editor/look/BrushedMetal.h"
#include "editor/look/DrawingHelpers.h"
#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/look/SegmentDigits.h"
#include "editor/mixer/KnobSync.h"
#include "editor/widgets/ValueTexts.h"
#include "engine/plugin/TambrelProcessor.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
// The master fader spans the "volume" parameter's -60..+6 dB.
constexpr float masterFloorDb = -60.0f;
constexpr float masterSpanDb = 66.0f;

// A value that is no voice parameter reads as a whole percentage.
juce::String percentText (float v) { return formatParamValue (-1, v); }
// Spans -30 dB at 0 to +6 dB at 1; the return knobs' default of 0.8333333 reads "0.0 dB".
juce::String returnLevelText (float v) { return levelText (36.0f * v - 30.0f) + " dB"; }
// The plate's decay time: 0.8 s with the knob down to 4.5 s fully up.
juce::String plateDecayText (float v) { return juce::String (3.7f * v + 0.8f, 1) + " s"; }
} // namespace

juce::String gainReductionText (float glueGain)
{
    constexpr float floorDb = -100.0f;
    float db = floorDb;
    // A gain of 0.5 reads -6.0, and a gain above 1 is held at 0. Zero or less keeps the floor and
    // never reaches log10.
    if (glueGain > 0.0f)
        db = std::max (std::min (20.0f * std::log10 (glueGain), 0.0f), floorDb);

    const float shown = std::round (db * 10.0f) / 10.0f;
    // Tested after rounding, so -99.96 takes the short form too.
    if (shown <= floorDb)
        return juce::String ((int) floorDb); // "-100": with a decimal it would need a fifth cell
    return juce::String (shown == 0.0f ? 0.0f : shown, 1);
}

FxPanel::FxPanel (TambrelProcessor& p)
    : processor (p),
      roomSizeKnob ("Size", percentText, 0.35f),
      roomDampKnob ("Soft", percentText, 0.45f),
      roomReturnKnob ("Return", returnLevelText, 0.8333333f),
      delayFeedbackKnob ("Feedback", percentText, 0.35f),
      delayToneKnob ("Tone", percentText, 0.55f),
      delayReturnKnob ("Return", returnLevelText, 0.8333333f),
      plateSizeKnob ("Decay", plateDecayText, 0.45f),
      plateToneKnob ("Tone", percentText, 0.6f),
      plateReturnKnob ("Return", returnLevelText, 0.8333333f),
      glueKnob ("Glue", percentText, 0.0f)
{
    roomSizeKnob.setTooltip ("From a small booth to a big live room");
    roomDampKnob.setTooltip ("The room's surfaces: hard and bright to soft and dark");
    glueKnob.setTooltip ("A gentle compressor on the whole kit, to bind it together");

    bindKnob (roomSizeKnob, &Song::roomSize);
    bindKnob (roomDampKnob, &Song::roomDamp);
    bindKnob (roomReturnKnob, &Song::roomReturn);
    bindKnob (delayFeedbackKnob, &Song::delayFeedback);
    bindKnob (delayToneKnob, &Song::delayTone);
    bindKnob (delayReturnKnob, &Song::delayReturn);
    bindKnob (plateSizeKnob, &Song::plateSize);
    bindKnob (plateToneKnob, &Song::plateTone);
    bindKnob (plateReturnKnob, &Song::plateReturn);
    bindKnob (glueKnob, &Song::glue);

    delayTimeBox.setTooltip ("The delay time, in step with the tempo");
    // A ComboBox keeps id 0 for "nothing selected", so the ids are the delay time's index plus
    // one.
    for (int i = 0; i < (int) std::size (delayTimeNames); ++i)
        delayTimeBox.addItem (delayTimeNames[i], i + 1);
    delayTimeBox.onChange = [this] {
        // With nothing selected this is -1, which must not reach the song.
        const int time = delayTimeBox.getSelectedId() - 1;
        if (time >= 0)
            edit ([time] (Song& song) { song.delayTime = time; });
    };
    addAndMakeVisible (delayTimeBox);

    pingPongButton.onClick = [this] {
        const bool ping = pingPongButton.getToggleState();
        edit ([ping] (Song& song) { song.delayPing = ping; });
    };
    addAndMakeVisible (pingPongButton);

    for (int i = 0; i < (int) returnMuteButtons.size(); ++i)
    {
        auto& button = returnMuteButtons[(size_t) i];
        button.setButtonText ("M");
        button.setTooltip ("Mute this effect's return");
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffff5547));
        // Bit i belongs to the i-th effect in the order room, delay, plate: the delay's button has
        // i = 1 and flips the bit of value 2.
        button.onClick = [this, bit = 1 << i] {
            edit ([bit] (Song& song) { song.returnMutes ^= bit; });
            // The flip happens in the song, so the button's lit state is taken from there
            // afterwards.
            syncFromModel();
        };
        addAndMakeVisible (button);
    }

    masterFader.isMaster = true;
    // 60 / 66 of the travel, where the -60..+6 dB range passes zero.
    masterFader.defaultValue = 0.90909094f; // 0 dB
    masterFader.setTooltip ("Master volume (double-click for 0 dB)");
    masterFader.valueText = [] (float v) { return levelText (masterSpanDb * v + masterFloorDb); };
    addAndMakeVisible (masterFader);

    // The gesture callbacks are set only inside this block because they use volumeAttachment
    // without checking it.
    if (auto* volume = processor.parameterState.getParameter ("volume"))
    {
        volumeAttachment = std::make_unique<juce::ParameterAttachment> (*volume, [this] (float db) {
            // Undoes the mapping in onChange: -30 dB gives 30 / 66, about 0.4545.
            const float v = (db - masterFloorDb) / masterSpanDb;
            // Moves made on the fader come back through this callback as well; if the value is
            // already shown there is nothing to redraw.
            if (std::abs (v - masterFader.value) > unchangedBelow)
            {
                masterFader.value = v;
                masterFader.repaint();
            }
        });
        // One touch of the fader is one gesture for the host, however many moves it makes.
        masterFader.onGestureStart = [this] { volumeAttachment->beginGesture(); };
        masterFader.onChange = [this] (float v) {
            volumeAttachment->setValueAsPartOfGesture (masterSpanDb * v + masterFloorDb);
        };
        masterFader.onGestureEnd = [this] { volumeAttachment->endGesture(); };
        // Runs the callback above with the parameter's present value; until then the fader stands
        // at 0.
        volumeAttachment->sendInitialUpdate();
    }

    syncFromModel();
}

// The body runs before the members are destroyed, so onGestureEnd still finds volumeAttachment
// alive.
FxPanel::~FxPanel()
{
    // A host writing touch automation would keep "volume" touched if the fader went while held.
    masterFader.endGesture();
}

void FxPanel::edit (const std::function<void (Song&)>& change)
{
    {
        const juce::ScopedLock lock (processor.modelLock);
        // Runs with the lock held, so what is passed in should stay as brief as the single-field
        // writes used here.
        change (processor.song);
        ++processor.song.version;
    }
    processor.commitEdit();
}

// The member pointer lets one function serve each float setting of the song. The pair stored in
// boundKnobs is what syncFromModel() later walks, so a knob bound here needs no further code to be
// kept up to date.
void FxPanel::bindKnob (ParamKnob& knob, float Song::* field)
{
    // Only size and damping report through onRoomChange, and only after the edit is committed; the
    // room's return level does not.
    const bool roomTwin = field == &Song::roomSize || field == &Song::roomDamp;
    knob.onChange = [this, field, roomTwin] (float v) {
        edit ([field, v] (Song& song) { song.*field = v; });
        if (roomTwin && onRoomChange)
            onRoomChange();
    };
    boundKnobs.emplace_back (&knob, field);
    addAndMakeVisible (knob);
}

void FxPanel::syncFromModel()
{
    {
        const juce::ScopedLock lock (processor.modelLock);
        const Song& song = processor.song;
        for (auto [knob, field] : boundKnobs)
            showModelValue (*knob, song.*field);
        // Adds back the one that onChange subtracts. With a notification, loading the song would
        // count as an edit and raise its version.
        delayTimeBox.setSelectedId (song.delayTime + 1, juce::dontSendNotification);
        pingPongButton.setToggleState (song.delayPing, juce::dontSendNotification);
        // A mask of 5, binary 101, lights the room's and the plate's buttons and leaves the
        // delay's dark.
        for (int i = 0; i < (int) returnMuteButtons.size(); ++i)
            returnMuteButtons[(size_t) i].setToggleState (((song.returnMutes >> i) & 1) != 0,
                                                          juce::dontSendNotification);
    }
    repaint();
}

bool FxPanel::showMasterLevel (float peak)
{
    return masterFader.showLevel (peak);
}

bool FxPanel::showGainReduction()
{
    // One decimal of a decibel: the compressor's gain moves on almost every block, the number
    // far less often, and only a new number is worth drawing again.
    const auto text = gainReductionText (processor.glueGain.load (std::memory_order_relaxed));
    // Comparing the text rather than the gain skips changes nobody could see: 0.500 and 0.501 both
    // read "-6.0".
    if (text == shownGainReduction)
        return false;
    shownGainReduction = text;
    repaint (gainReductionArea);
    return true;
}

void FxPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    // Cuts each section to the panel, so a small panel gets shortened or empty areas instead of
    // ones reaching outside it.
    const auto inside = [this] (juce::Rectangle<int> r) { return r.getIntersection (getLocalBounds()); };

    sectionAreas = { inside ({ 0, 0, w, 100 }), inside ({ 0, 110, w, 128 }), inside ({ 0, 248, w, 100 }),
                     inside ({ 0, 358, w, std::max (h - 358, 0) }) };

    const std::array<std::array<ParamKnob*, 3>, 3> knobRows {
        { { &roomSizeKnob, &roomDampKnob, &roomReturnKnob },
          { &delayFeedbackKnob, &delayToneKnob, &delayReturnKnob },
          { &plateSizeKnob, &plateToneKnob, &plateReturnKnob } }
    };
    // Knobs start 26 pixels below their section's top, but 56 in the delay section, where the time
    // box and the ping-pong button at y = 136 come first.
    const int knobRowY[] { 26, 166, 274 };
    // Each is 22 below its knob row, which sets the 26-pixel button about halfway down the
    // 68-pixel knobs.
    const int muteY[] { 48, 188, 296 };
    for (size_t row = 0; row < knobRows.size(); ++row)
    {
        for (size_t k = 0; k < 3; ++k)
            knobRows[row][k]->setBounds (3 + 70 * (int) k, knobRowY[row], 64, 68);
        returnMuteButtons[row].setBounds (w - 40, muteY[row], 38, 26);
    }

    delayTimeBox.setBounds (0, 136, 120, 24);
    pingPongButton.setBounds (128, 136, 116, 24);

    glueKnob.setBounds (0, 386, 70, 68);
    gainReductionArea = { 4, 464, 62, 46 };
    // Shares its top, 386 = 358 + 28, with the glue knob and reaches to the panel's bottom edge.
    masterFader.setBounds (w - 120, 386, 110, std::max (h - 358 - 28, 0));
}

void FxPanel::paint (juce::Graphics& g)
{
    for (size_t i = 0; i < sectionAreas.size(); ++i)
    {
        const auto area = sectionAreas[i].toFloat();
        look::drawSectionTitle (g, fxSectionNames[i], { area.getX(), area.getY() + 2.0f, area.getWidth(), 18.0f });
    }

    const auto readout = gainReductionArea.toFloat();
    const auto text = gainReductionText (processor.glueGain.load (std::memory_order_relaxed));
    // Recorded only if the readout is really being redrawn. A repaint elsewhere leaves the old
    // digits on screen, and noting the new text then would make showGainReduction() believe they
    // were up to date.
    if (g.clipRegionIntersects (gainReductionArea))
        shownGainReduction = text;
    look::drawInset (g, readout, 4.0f);
    // The 62 by 46 readout leaves 50 by 25 for the digits; the space kept free below them takes
    // the label.
    look::drawSegmentDigits (g, text, look::Palette::segment, gainReductionCells,
                             { readout.getX() + 6.0f, readout.getY() + 5.0f, std::max (readout.getWidth() - 12.0f, 0.0f),
                               std::max (readout.getHeight() - 21.0f, 0.0f) });
    g.setColour (look::Palette::lcdDim);
    g.setFont (look::monoFont (9.0f));
    g.drawText ("GR dB", readout.withTop (readout.getBottom() - 13.0f), juce::Justification::centred, false);
}

} // namespace tambrel
