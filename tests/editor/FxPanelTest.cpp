// The effects panel: each control edits its field of the document, the room's twin controls
// stay in step with the transport row, the master fader moves the host's "volume" parameter in
// one gesture per touch, and the gain-reduction readout keeps its sign.

#include "editor/MixerTestSupport.h"

#include "editor/look/Palette.h"
#include "editor/look/SegmentDigits.h"
#include "editor/transport/TypeInSlider.h"

#include <cmath>

namespace tambrel::testing
{
namespace
{

// Finds a knob by its top-left corner within the panel, because captions such as "Return" and
// "Tone" occur more than once. It throws when nothing is there, so callers can use the reference
// without a null check.
ParamKnob& fxKnobAt (MixerRig& rig, int x, int y)
{
    auto* knob = rig.find<ParamKnob> ([&] (ParamKnob& k) {
        return k.getParentComponent() == &rig.fxPanel() && k.getPosition() == juce::Point<int> (x, y);
    });
    if (knob == nullptr)
        throw std::runtime_error ("no knob there");
    return *knob;
}

TEST (FxPanel, EachKnobEditsItsFieldAndReadsInItsUnits)
{
    const struct
    {
        int x, y;
        const char* caption;
        // A pointer to member lets the one loop read a different field of the song for each row.
        float Song::* field;
        const char* defaultText;
    } rows[] {
        { 3, 26, "Size", &Song::roomSize, "35%" },        { 73, 26, "Soft", &Song::roomDamp, "45%" },
        { 143, 26, "Return", &Song::roomReturn, "0.0 dB" }, { 3, 166, "Feedback", &Song::delayFeedback, "35%" },
        { 73, 166, "Tone", &Song::delayTone, "55%" },     { 143, 166, "Return", &Song::delayReturn, "0.0 dB" },
        { 3, 274, "Decay", &Song::plateSize, "2.5 s" },   { 73, 274, "Tone", &Song::plateTone, "60%" },
        { 143, 274, "Return", &Song::plateReturn, "0.0 dB" }, { 0, 386, "Glue", &Song::glue, "0%" },
    };

    MixerRig rig;
    for (const auto& row : rows)
    {
        auto& knob = fxKnobAt (rig, row.x, row.y);
        SCOPED_TRACE (row.caption);
        EXPECT_EQ (knob.caption, row.caption);
        // Formats the default rather than the current value, so this check does not depend on what
        // the document holds.
        EXPECT_EQ (knob.formatValue (knob.defaultValue), row.defaultText);

        const float before = rig.readSong ([&] (const Song& s) { return s.*row.field; });
        EXPECT_EQ (knob.value, before) << "the knob shows the document";
        const EditWatch watch (rig);
        // One wheel notch moves a knob by 0.05. A value of 0.9 or more is turned down instead of
        // up, so the end of the range cannot shorten the step: 0.35 goes to 0.40, but 0.95 would
        // go to 0.90.
        rig.wheel (knob, { 30, 30 }, before < 0.9f ? 1.0f : -1.0f);
        EXPECT_TRUE (watch.oneCommittedEdit());
        EXPECT_NEAR (rig.readSong ([&] (const Song& s) { return s.*row.field; }), before + (before < 0.9f ? 0.05f : -0.05f), 1e-6f);
    }

    auto& roomReturn = fxKnobAt (rig, 143, 26);
    // Formatting a value does not move the knob, so both ends of the range can be read without an
    // edit.
    EXPECT_EQ (roomReturn.formatValue (1.0f), "+6.0 dB");
    EXPECT_EQ (roomReturn.formatValue (0.0f), "-30.0 dB");
    EXPECT_EQ (fxKnobAt (rig, 3, 274).formatValue (0.45f), "2.5 s");
}

TEST (FxPanel, DelayTimePingPongAndReturnMutes)
{
    MixerRig rig;
    auto* delayTime = rig.comboWithItem ("1/8 dotted");
    ASSERT_NE (delayTime, nullptr);
    EXPECT_EQ (delayTime->getNumItems(), 7);
    // Item ids start at 1 because a JUCE combo box uses 0 for "nothing selected". The document
    // stores the id minus one, so id 5 below is stored as 4.
    EXPECT_EQ (delayTime->getItemId (0), 1);
    EXPECT_EQ (delayTime->getItemText (6), "1/2");

    {
        const EditWatch watch (rig);
        // The synchronous notification runs the listeners before the call returns, so the edit is
        // already there when the watch is asked.
        delayTime->setSelectedId (5, juce::sendNotificationSync); // as the user's pick arrives
        EXPECT_TRUE (watch.oneCommittedEdit());
        EXPECT_EQ (rig.readSong ([] (const Song& s) { return s.delayTime; }), 4) << "\"1/4\"";
    }
    {
        Song loaded = rig.readSong ([] (const Song& s) { return s; });
        loaded.delayTime = 6;
        loaded.delayPing = false;
        // Bit i belongs to return i, so 0b101 mutes the first and third. Ping-pong is set to off
        // above so that the later click has to turn it on.
        loaded.returnMutes = 0b101;
        rig.processor().applySong (loaded);
        // The watch starts after applySong(), so it counts the steps of the refresh alone.
        const EditWatch watch (rig);
        rig.fxPanel().syncFromModel();
        EXPECT_EQ (delayTime->getText(), "1/2");
        EXPECT_EQ (watch.steps(), 0u) << "showing a loaded document stores nothing";
    }

    auto* pingPong = rig.find<juce::ToggleButton> ([] (juce::ToggleButton& b) { return b.getButtonText() == "Ping-pong"; });
    ASSERT_NE (pingPong, nullptr);
    EXPECT_FALSE (pingPong->getToggleState());
    {
        const EditWatch watch (rig);
        rig.click (*pingPong, { 10, 10 });
        EXPECT_TRUE (watch.oneCommittedEdit());
        EXPECT_TRUE (rig.readSong ([] (const Song& s) { return s.delayPing; }));
    }

    // Looks up a mute button by its place in the panel, with i matching the bit number in
    // returnMutes.
    const auto mute = [&] (int i) -> juce::TextButton& {
        const int y[] { 48, 188, 296 };
        return *rig.find<juce::TextButton> ([&] (juce::TextButton& b) {
            return b.getParentComponent() == &rig.fxPanel() && b.getPosition() == juce::Point<int> (266, y[i]);
        });
    };
    EXPECT_TRUE (mute (0).getToggleState());
    EXPECT_FALSE (mute (1).getToggleState());
    EXPECT_TRUE (mute (2).getToggleState());
    // Every click flips one bit of the mask left by the click before. From 0b101, button 1 gives
    // 0b111, button 0 then clears the lowest bit for 0b110, and button 2 clears the highest for
    // 0b010.
    const struct { int button; int32_t mutes; } clicks[] { { 1, 0b111 }, { 0, 0b110 }, { 2, 0b010 } };
    for (const auto& click : clicks)
    {
        const EditWatch watch (rig);
        rig.click (mute (click.button), { 5, 5 });
        EXPECT_TRUE (watch.oneCommittedEdit());
        EXPECT_EQ (rig.readSong ([] (const Song& s) { return s.returnMutes; }), click.mutes);
        // All three buttons are compared, so a click that disturbed a neighbour's state would show
        // too.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (mute (i).getToggleState(), ((click.mutes >> i) & 1) != 0) << "button " << i;
    }
}

TEST (FxPanel, TheRoomsTwinControlsAgreeAfterAnEditOnEitherSide)
{
    MixerRig rig;
    auto& size = fxKnobAt (rig, 3, 26);
    auto& soft = fxKnobAt (rig, 73, 26);
    auto& roomKnob = *rig.slider ("Room");
    auto& softKnob = *rig.slider ("Soft");

    // A drag moves a knob by 0.005 per unit, upwards for more. Forty units up take Size from 0.35
    // to 0.55, and forty down take Soft from 0.45 to 0.25.
    rig.drag (size, { 30, 30 }, { 30, -10 });
    rig.drag (soft, { 30, 30 }, { 30, 70 });
    const auto [roomSize, roomDamp] = rig.readSong ([] (const Song& s) { return std::pair (s.roomSize, s.roomDamp); });
    EXPECT_NEAR (roomSize, 0.55f, 1e-5f);
    EXPECT_NEAR (roomDamp, 0.25f, 1e-5f);
    // The transport row's sliders count in percent while the document holds 0 to 1, hence the
    // factor of 100.
    EXPECT_NEAR (roomKnob.getValue(), 100.0 * roomSize, 1e-3) << "the transport row's Room follows Size";
    EXPECT_NEAR (softKnob.getValue(), 100.0 * roomDamp, 1e-3) << "and its Soft follows Soft";

    // The other way: once the transport row's knob has had its say, the panel shows the
    // document, whatever the panel showed before.
    {
        const juce::ScopedLock lock (rig.processor().modelLock);
        // Written directly, so the panel still shows 0.55 and 0.25 when the drags below begin. A
        // panel that merely added the drag's change to its old value would end up apart from the
        // document.
        rig.processor().song.roomSize = 0.8f;
        rig.processor().song.roomDamp = 0.1f;
    }
    rig.drag (roomKnob, { 35, 30 }, { 35, 10 });
    rig.drag (softKnob, { 35, 30 }, { 35, 10 });
    const auto [afterSize, afterDamp] = rig.readSong ([] (const Song& s) { return std::pair (s.roomSize, s.roomDamp); });
    EXPECT_FLOAT_EQ (size.value, afterSize);
    EXPECT_FLOAT_EQ (soft.value, afterDamp);
}

TEST (FxPanel, TheMasterFaderMovesVolumeInOneGesturePerTouch)
{
    MixerRig rig;
    auto& fader = rig.fxPanel().getMasterFader();
    auto* volume = rig.processor().parameterState.getParameter ("volume");
    ASSERT_NE (volume, nullptr);
    // The parameter keeps a normalised value, which is converted back to decibels for the
    // comparisons.
    const auto volumeDb = [&] { return volume->convertFrom0to1 (volume->getValue()); };
    EXPECT_EQ (fader.getBounds(), juce::Rectangle<int> (186, 386, 110, 280));
    // The fader is linear in decibels from -60 to +6, a span of 66, so 0 dB lies 60 / 66 of the
    // way up.
    EXPECT_NEAR (fader.value, 60.0f / 66.0f, 1e-6f) << "the fader starts at the parameter's 0 dB";

    GestureCounter counter;
    volume->addListener (&counter);
    const EditWatch watch (rig);

    // The rows run in order and each starts where the last ended. The first drag goes from 0.909
    // down by 66 / 246 to 0.641, and 0.641 * 66 - 60 is about -17.7 dB. The wheel then lifts the
    // fader 2 dB from the bottom set by the row before it.
    const struct
    {
        const char* what;
        std::function<void()> act;
        float db;
        const char* text;
    } rows[] {
        { "drag down 66 of its 246-unit travel", [&] { rig.drag (fader, { 80, 100 }, { 80, 166 }); }, -17.7f, "-17.7" },
        { "double-click", [&] { rig.doubleClick (fader, { 80, 100 }); }, 0.0f, "0.0" },
        { "drag to the bottom", [&] { rig.drag (fader, { 80, 100 }, { 80, 900 }); }, -60.0f, "-inf" },
        { "wheel up", [&] { rig.wheel (fader, { 80, 100 }, 1.0f); }, -58.0f, "-58.0" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Assigning a fresh value zeroes the counts but keeps the same object, so it stays
        // registered as the parameter's listener.
        counter = {};
        row.act();
        // A double-click presses the mouse twice, and each press opens and closes a gesture of its
        // own.
        const int touches = juce::String (row.what).startsWith ("double") ? 2 : 1;
        EXPECT_EQ (counter.begins, touches);
        EXPECT_EQ (counter.ends, touches);
        // A drag may send several values on its way, so the number of changes has a lower bound
        // but no exact count.
        EXPECT_GE (counter.changes, 1);
        EXPECT_NEAR (volumeDb(), row.db, 0.051f);
        EXPECT_EQ (fader.valueText (fader.value), row.text);
    }

    {
        SCOPED_TRACE ("host automation");
        // Sets the parameter as automation would, without touching the fader, which must follow to
        // (-6 + 60) / 66.
        volume->setValueNotifyingHost (volume->convertTo0to1 (-6.0f));
        EXPECT_NEAR (fader.value, 54.0f / 66.0f, 1e-5f);
        EXPECT_EQ (fader.valueText (fader.value), "-6.0");
    }
    EXPECT_EQ (watch.steps(), 0u) << "the volume is the host's parameter, not the document's";
    // The counter is destroyed before the rig, so it has to be removed while it still exists or
    // the parameter would keep a dangling pointer.
    volume->removeListener (&counter);
}

TEST (FxPanel, SizeAndSoftRefreshOnlyTheirTwinsNotTheHostsTempo)
{
    // Built as a hosted plug-in so that the tempo on show can be the host's rather than the
    // song's.
    EditorRig rig { juce::AudioProcessor::wrapperType_VST3 };
    rig.processor().hostTempoActive = true;
    rig.processor().currentBpm = 133.0;
    // The tick brings the host's 133 BPM into the tempo control before the mixer is opened.
    rig.tick();
    rig.click (*rig.button ("Mixer"), { 10.0f, 10.0f });
    auto& panel = *rig.find<FxPanel>();
    auto& tempo = *rig.find<TypeInSlider>();
    ASSERT_EQ (tempo.getValue(), 133.0);

    for (int x : { 3, 73 }) // Size, then Soft
    {
        auto& knob = *rig.find<ParamKnob> ([&] (ParamKnob& k) {
            return k.getParentComponent() == &panel && k.getPosition() == juce::Point<int> (x, 26);
        });
        rig.drag (knob, { 30, 30 }, { 30, 10 });
        // Checked straight after the drag with no tick in between, so a tempo overwritten by the
        // edit would be caught before a later refresh could restore it.
        EXPECT_EQ (tempo.getValue(), 133.0) << knob.caption << ": the host's tempo stays on show";
    }
    const auto [roomSize, roomDamp] = rig.readSong ([] (const Song& s) { return std::pair (s.roomSize, s.roomDamp); });
    EXPECT_NEAR (rig.slider ("Room")->getValue(), 100.0 * roomSize, 1e-3);
    EXPECT_NEAR (rig.slider ("Soft")->getValue(), 100.0 * roomDamp, 1e-3);
}

TEST (FxPanel, AHeldFaderOrVolumeKnobLetsGoOfTheHostWhenTheWindowCloses)
{
    // Each round builds a new rig, because closing the editor ends the use of its controls.
    for (bool knob : { false, true })
    {
        SCOPED_TRACE (knob ? "the transport row's Volume knob" : "the master fader");
        MixerRig rig;
        auto* volume = rig.processor().parameterState.getParameter ("volume");
        ASSERT_NE (volume, nullptr);
        GestureCounter counter;
        volume->addListener (&counter);

        // The button is pressed and not released, so the gesture is still open when the window
        // goes.
        if (knob)
            rig.mouseDown (*rig.slider ("Volume"), { 35, 30 });
        else
            rig.mouseDown (rig.fxPanel().getMasterFader(), { 80, 100 });
        EXPECT_EQ (counter.begins, 1);
        EXPECT_EQ (counter.ends, 0);

        // The parameter belongs to the processor and outlives the editor, so the counter can still
        // receive the end of the gesture while the controls are being destroyed.
        rig.closeEditor();
        EXPECT_EQ (counter.ends, 1) << "the host's touch must end with the control";
        volume->removeListener (&counter);
    }
}

TEST (FxPanel, TheGainReductionReadoutKeepsItsSignAtEveryValue)
{
    const auto gainFor = [] (double db) { return (float) std::pow (10.0, db / 20.0); };
    // A gain above 1 is no reduction and reads 0.0, and -0.02 dB rounds to 0.0 without a stray
    // minus. Reductions too deep for a decimal stop at -100, as do zero and negative gains, which
    // have no logarithm.
    const struct { float glueGain; const char* text; } rows[] {
        { 1.0f, "0.0" },           { 1.3f, "0.0" },          { gainFor (-0.02), "0.0" },
        { gainFor (-2.5), "-2.5" }, { gainFor (-12.5), "-12.5" }, { gainFor (-99.9), "-99.9" },
        { gainFor (-120.0), "-100" }, { 0.0f, "-100" },       { -1.0f, "-100" },
    };
    for (const auto& row : rows)
    {
        const auto text = gainReductionText (row.glueGain);
        EXPECT_EQ (text, row.text) << row.glueGain;

        // What the display lights: every cell of the text, the minus sign included.
        const auto cells = look::segmentCellsFor (text, gainReductionCells);
        // A minus sign is a cell whose mask is exactly 0x40, so a digit that lights that bar along
        // with others is not counted.
        const auto minus = std::count_if (cells.begin(), cells.end(), [] (auto cell) { return cell.mask == 0x40; });
        EXPECT_EQ (minus, text.startsWith ("-") ? 1 : 0) << text;
        const auto litCells = [] (const std::vector<look::SegmentCell>& c) {
            return std::count_if (c.begin(), c.end(), [] (auto cell) { return ! (cell == look::SegmentCell {}); });
        };
        // The 16-cell layout has room to spare and serves as the reference: an equal number of lit
        // cells means the narrower display cut nothing off. A cell counts as lit when it differs
        // from a default one.
        EXPECT_EQ (litCells (cells), litCells (look::segmentCellsFor (text, 16)))
            << text << " loses no cell on a " << gainReductionCells << "-cell display";
    }
}

TEST (FxPanel, TheReadoutShowsTheGlueGainAndIsRepaintedWhenItsNumberChanges)
{
    MixerRig rig;
    rig.processor().glueGain.store ((float) std::pow (10.0, -2.0 / 20.0));
    rig.tick(); // the first tick loads every control from the document
    {
        RepaintLog log (rig.fxPanel());
        // Clears the log, sets a new gain and ticks once, then returns how many areas that tick
        // asked to repaint. A repaint of the whole panel fails at once, since it would not appear
        // as an area.
        const auto readoutAreas = [&] (float glueDb) {
            log.clear();
            rig.processor().glueGain.store ((float) std::pow (10.0, glueDb / 20.0));
            rig.tick();
            EXPECT_EQ (log.wholeRepaints, 0);
            return log.areas.size();
        };
        EXPECT_EQ (readoutAreas (-2.0f), 0u) << "an unchanged reading is not drawn again";
        // Both -2.0 and -2.02 read "-2.0", so the comparison has to be made on the text shown and
        // not on the raw gain.
        EXPECT_EQ (readoutAreas (-2.02f), 0u) << "nor one that rounds to the same tenth of a decibel";

        // A new number asks for the readout alone to be drawn again, nothing more of the panel.
        ASSERT_EQ (readoutAreas (-12.5f), 1u);
        EXPECT_TRUE (log.areas[0].contains (rig.fxPanel().getGainReductionArea())) << log.areas[0].toString();
        // Allows up to twice the readout's own area, which leaves room for a margin but not for
        // the rest of the panel.
        EXPECT_LE (log.pixelCount(), rig.fxPanel().getGainReductionArea().getWidth() * rig.fxPanel().getGainReductionArea().getHeight() * 2);
    }
    const auto image = rig.snapshot();
    // The area is in the panel's coordinates, so it is shifted by the panel's origin in the editor
    // to match the snapshot. The reading is still -12.5 from the block above, so a minus sign is
    // on show.
    const auto readout = rig.fxPanel().getGainReductionArea().toFloat()
                             + rig.editor().getLocalPoint (&rig.fxPanel(), juce::Point<float>());
    // The minus sign: the middle bar of the readout's first cell, lit in the segment green.
    const float cellWidth = (readout.getWidth() - 12.0f) / (float) gainReductionCells;
    // Half a cell in from the left padding, and halfway down the digits' height, which is the
    // readout's height less 21 units, 5 of them above.
    const juce::Point<float> middleBar { readout.getX() + 6.0f + 0.5f * cellWidth + 1.0f,
                                         readout.getY() + 5.0f + 0.5f * (readout.getHeight() - 21.0f) };
    EXPECT_TRUE (colourNear (rig.pixelAt (image, middleBar), look::Palette::segment, 60));
}

} // namespace
} // namespace tambrel::testing
