// The transport row, the global knobs and the pattern controls: what each control writes into
// the document, that every such write is one version step and one commit, and that refreshing
// the controls from the document never turns into an edit.

#include "editor/EditorRig.h"

namespace tambrel::testing
{
namespace
{

// Watches one action: how many version steps it made and whether it published a snapshot.
class EditWatch
{
public:
    // Takes the baseline at once, so build the watch after the setup and just before the action it
    // should judge. The rig must outlive it, since only a reference is kept.
    explicit EditWatch (EditorRig& r) : rig (r) { restart(); }

    void restart()
    {
        version = rig.readSong ([] (const Song& s) { return s.version; });
        // A commit is recognised by the pending snapshot's address changing from the one noted
        // here. The pointer is only compared, and the watch never reads the song behind it.
        pending = rig.processor().snapshots.pending();
    }
    // Counts from the baseline without moving it, so a second call after more actions returns the
    // total since the last restart.
    uint64_t versionSteps() { return rig.readSong ([] (const Song& s) { return s.version; }) - version; }
    bool committed() const { return rig.processor().snapshots.pending() != pending; }

private:
    EditorRig& rig;
    uint64_t version = 0;
    const Song* pending = nullptr;
};

// Finds the slider by its text suffix, as it is looked up without a name. The result is
// dereferenced at once, so the editor must contain such a slider.
juce::Slider& lengthSlider (EditorRig& rig)
{
    return *rig.find<juce::Slider> ([] (juce::Slider& s) { return s.getTextValueSuffix() == " steps"; });
}

// Pattern 1 with the given settings and moves, placed in the document without an edit.
void setFirstPattern (EditorRig& rig, int length, int resolution, int beats, int swing, int fill,
                      std::vector<Move> moves, const std::function<void (Pattern&)>& more = {})
{
    // Held until the function returns, so it covers the callback too. Neither the version nor the
    // snapshots are touched here, so a test that needs the controls to show these values must
    // refresh them itself.
    const juce::ScopedLock lock (rig.processor().modelLock);
    auto& pattern = rig.processor().song.patterns[0];
    pattern.length = length;
    pattern.resolution = resolution;
    pattern.beatsPerBar = beats;
    pattern.swing = swing;
    pattern.fill = fill;
    pattern.moves = std::move (moves);
    if (more)
        more (pattern);
}

// Returns a copy of whichever pattern is being edited, so a test can check its fields after the
// model has moved on.
Pattern editedPattern (EditorRig& rig)
{
    const int edited = rig.processor().editedPattern.load();
    return rig.readSong ([edited] (const Song& s) { return s.patterns[(size_t) edited]; });
}

// The rows run in order on one rig and build on each other: "Ptn" needs the song mode set by the
// row before it, "No fill" undoes pattern 16, and "Clear" expects the length of 64 set earlier.
TEST (TransportRow, EachControlWritesTheDocumentWithOneVersionStepAndOneCommit)
{
    EditorRig rig;
    // The box is looked up when the action runs, by one item it offers and not by its current
    // text. Item ids start at 1 and map differently per box: id 4 gives resolution 3, id 17 gives
    // fill 15, and id 62 gives a swing of 62, while id 1 means -1 for both swing and fill.
    const auto pick = [&] (const char* itemOfBox, int id) {
        return [&rig, itemOfBox, id] { rig.comboWithItem (itemOfBox)->setSelectedId (id, juce::sendNotificationSync); };
    };
    // Unlike the other two helpers, this one receives a slider already found while the table is
    // built. The synchronous notification makes the edit happen before the call returns, so the
    // watch can be read straight away.
    const auto set = [&] (juce::Slider* slider, double value) {
        return [slider, value] { slider->setValue (value, juce::sendNotificationSync); };
    };
    const auto press = [&] (const char* text) { return [&rig, text] { rig.click (*rig.button (text), { 8, 8 }); }; };

    const struct
    {
        const char* what;
        std::function<void()> action;
        // Receives the song and its pattern 3, the one being edited, and says whether the written
        // value arrived.
        std::function<bool (const Song&, const Pattern&)> landed;
    } rows[] {
        { "tempo 133.5", set (rig.find<TypeInSlider>(), 133.5), [] (auto& s, auto&) { return s.tempo == 133.5; } },
        { "Swing 61", set (rig.slider ("Swing"), 61.0), [] (auto& s, auto&) { return s.swing == 61; } },
        { "Human 37", set (rig.slider ("Human"), 37.0), [] (auto& s, auto&) { return s.humanize == 0.37f; } },
        { "Room 80", set (rig.slider ("Room"), 80.0), [] (auto& s, auto&) { return s.roomSize == 0.8f; } },
        { "Soft 12", set (rig.slider ("Soft"), 12.0), [] (auto& s, auto&) { return s.roomDamp == 0.12f; } },
        { "Song", press ("Song"), [] (auto& s, auto&) { return s.songMode; } },
        { "Ptn", press ("Ptn"), [] (auto& s, auto&) { return ! s.songMode; } },
        { "length 32", set (&lengthSlider (rig), 32.0), [] (auto&, auto& p) { return p.length == 32; } },
        { "length 64", set (&lengthSlider (rig), 64.0), [] (auto&, auto& p) { return p.length == 64; } },
        { "1/16 T steps", pick ("1/8 steps", 4), [] (auto&, auto& p) { return p.resolution == 3; } },
        { "1/8 steps", pick ("1/8 steps", 1), [] (auto&, auto& p) { return p.resolution == 0; } },
        { "7 beats", pick ("1 beats a bar", 7), [] (auto&, auto& p) { return p.beatsPerBar == 7; } },
        { "Swing 62%", pick ("Song's swing", 62), [] (auto&, auto& p) { return p.swing == 62; } },
        { "Song's swing", pick ("Song's swing", 1), [] (auto&, auto& p) { return p.swing == -1; } },
        { "Fill: pattern 16", pick ("No fill", 17), [] (auto&, auto& p) { return p.fill == 15; } },
        { "No fill", pick ("No fill", 1), [] (auto&, auto& p) { return p.fill == -1; } },
        { "Clear", press ("Clear"), [] (auto&, auto& p) { return p.steps[0][0].velocity == 0 && p.length == 64; } },
    };

    // An index other than 0 shows that the pattern controls follow the edited pattern instead of
    // writing to the first one.
    rig.processor().editedPattern = 3;
    for (const auto& row : rows)
    {
        // A new watch for each row gives it its own baseline, so an extra or missing step is
        // reported against the row that caused it.
        EditWatch watch (rig);
        row.action();
        EXPECT_EQ (watch.versionSteps(), 1u) << row.what;
        EXPECT_TRUE (watch.committed()) << row.what;
        EXPECT_TRUE (rig.readSong ([&] (const Song& s) { return row.landed (s, s.patterns[3]); })) << row.what;
    }
    // Checked after the pattern's own swing went to 62 and back to -1, so it also shows that those
    // rows left the song's swing alone.
    EXPECT_EQ (rig.readSong ([] (const Song& s) { return s.swing; }), 61) << "the song's swing is a whole number";
}

TEST (TransportRow, RefreshingFromTheDocumentIsNeverAnEdit)
{
    EditorRig rig;
    rig.tick();
    rig.processor().loadFactorySet (3); // as the preset menu does
    // Started after the load, so that only what the refresh does is counted.
    EditWatch watch (rig);
    rig.tick();
    EXPECT_EQ (watch.versionSteps(), 0u);
    EXPECT_FALSE (watch.committed());

    const auto song = rig.readSong ([] (const Song& s) { return s; });
    EXPECT_EQ (rig.find<TypeInSlider>()->getValue(), song.tempo);
    EXPECT_EQ (rig.slider ("Swing")->getValue(), song.swing);
    // The knob is in percent and the document holds a fraction. The product is formed in float and
    // then widened, because an exact comparison could fail if it were computed in double.
    EXPECT_EQ (rig.slider ("Human")->getValue(), (double) (100.0f * song.humanize));
    EXPECT_EQ ((int) lengthSlider (rig).getValue(), song.patterns[0].length);
    EXPECT_EQ (rig.button ("Song")->getToggleState(), song.songMode);
    EXPECT_NE (rig.button (song.kit.name + juce::String (juce::CharPointer_UTF8 (" \xe2\x96\xbe"))), nullptr);

    // Refreshing again while nothing changed is not an edit either.
    rig.editor().syncFromModel();
    EXPECT_EQ (watch.versionSteps(), 0u);
    EXPECT_FALSE (watch.committed());
}

TEST (TransportRow, TheVolumeKnobIsTheHostsVolumeParameter)
{
    EditorRig rig;
    auto& knob = *rig.slider ("Volume");
    auto* volume = rig.processor().parameterState.getParameter ("volume");
    ASSERT_NE (volume, nullptr);
    // The parameter's own value runs from 0 to 1, so it is converted to decibels before being
    // compared with the knob.
    const auto volumeDb = [&] { return volume->convertFrom0to1 (volume->getValue()); };
    GestureCounter counter;
    volume->addListener (&counter);
    EditWatch watch (rig);

    // A drag down moves the parameter, in one gesture for the host.
    rig.drag (knob, { 35, 30 }, { 35, 70 });
    EXPECT_LT (volumeDb(), -1.0f);
    EXPECT_NEAR (knob.getValue(), volumeDb(), 0.051);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);

    // The host's automation moves the knob.
    volume->setValueNotifyingHost (volume->convertTo0to1 (-12.5f));
    EXPECT_NEAR (knob.getValue(), -12.5, 0.051);
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "-12.5 dB");

    // A double-click returns to 0 dB.
    rig.doubleClick (knob, { 35, 30 });
    EXPECT_NEAR (volumeDb(), 0.0f, 0.051f);
    EXPECT_EQ (knob.getValue(), 0.0);

    EXPECT_EQ (watch.versionSteps(), 0u) << "the volume is the host's parameter, not the document's";
    // The counter is destroyed before the rig, so it must be taken off the parameter first or the
    // parameter would keep a pointer to a dead listener.
    volume->removeListener (&counter);
}

// One button does both jobs: the first click starts and rewinds from 7.5 to 0, and the second
// stops and leaves the position at 3.25.
TEST (TransportRow, PlayStartsFromTheTopAndStopsWhereTheAudioLeftIt)
{
    EditorRig rig;
    auto& p = rig.processor();
    p.transportBeats = 7.5;
    rig.click (*rig.button ("Play"), { 8, 8 });
    EXPECT_TRUE (p.playRequested.load());
    EXPECT_EQ (p.transportBeats.load(), 0.0);

    p.transportBeats = 3.25; // where the audio thread got to
    rig.click (*rig.button ("Play"), { 8, 8 });
    EXPECT_FALSE (p.playRequested.load());
    EXPECT_EQ (p.transportBeats.load(), 3.25);
}

TEST (TransportRow, PatternModeQueuesTheEditedPatternAndSongModeLeavesTheQueue)
{
    EditorRig rig;
    auto& p = rig.processor();
    // The edited pattern differs from the one playing and queued, so a change of the queue from 1
    // to 4 can only come from the edited index.
    p.editedPattern = 4;
    p.playingPattern = 1;
    p.queuedPattern = 1;

    rig.click (*rig.button ("Song"), { 8, 8 });
    EXPECT_EQ (p.queuedPattern.load(), 1);
    EXPECT_TRUE (rig.button ("Song")->getToggleState());
    EXPECT_FALSE (rig.button ("Ptn")->getToggleState());

    rig.click (*rig.button ("Ptn"), { 8, 8 });
    EXPECT_EQ (p.queuedPattern.load(), 4);
    EXPECT_FALSE (rig.button ("Song")->getToggleState());
    EXPECT_TRUE (rig.button ("Ptn")->getToggleState());
}

TEST (TransportRow, FollowFillAndRecAreSetByTheirActions)
{
    EditorRig rig;
    auto& p = rig.processor();

    // Following is on in a new editor, so the first click turns it off and the second restores it.
    rig.click (*rig.button ("Follow"), { 8, 8 });
    EXPECT_FALSE (p.followPlaying);
    EXPECT_FALSE (rig.button ("Follow")->getToggleState());
    rig.click (*rig.button ("Follow"), { 8, 8 });
    EXPECT_TRUE (p.followPlaying);
    EXPECT_TRUE (rig.button ("Follow")->getToggleState());

    rig.click (*rig.button ("Rec"), { 8, 8 });
    EXPECT_TRUE (rig.find<VoicePanel>()->recordMoves);
    EXPECT_TRUE (rig.button ("Rec")->getToggleState());

    EditWatch watch (rig);
    rig.click (*rig.button ("Fill"), { 8, 8 });
    EXPECT_TRUE (p.fillRequested.load());
    EXPECT_FALSE (rig.button ("Fill")->getToggleState()) << "lit by the timer, not by the click";
    // The click only raises the request; the button takes its lit state from that request on the
    // next tick.
    rig.tick();
    EXPECT_TRUE (rig.button ("Fill")->getToggleState());
    EXPECT_EQ (watch.versionSteps(), 0u) << "Follow, Rec and Fill change no document";
}

TEST (TransportRow, CopyThenPasteCarriesEveryFieldAndTheMoves)
{
    EditorRig rig;
    auto& p = rig.processor();
    // The fill is counted from 0 here, so 9 appears as "Fill: pattern 10" in the box at the end.
    setFirstPattern (rig, 24, 1, 6, 58, 9, { Move { 2, 3, param::pitch, 0.25f }, Move { 5, 1, param::decay, 0.75f } },
                     [] (Pattern& source) {
                         source.laneLength[2] = 5;
                         source.steps[2][3] = Step { 99, 50, 3, -10, 40, true, true };
                     });

    // Paste has to be tried before the first Copy, while there is nothing to paste. The same watch
    // then runs on across the Copy.
    EditWatch beforeCopy (rig);
    rig.click (*rig.button ("Paste"), { 8, 8 });
    EXPECT_EQ (beforeCopy.versionSteps(), 0u) << "Paste before any Copy changes nothing";
    rig.click (*rig.button ("Copy"), { 8, 8 });
    EXPECT_EQ (beforeCopy.versionSteps(), 0u) << "Copy is no edit";
    EXPECT_FALSE (beforeCopy.committed());

    p.editedPattern = 1; // a pick on the pattern buttons
    // Setting the index notifies nobody, so the callback is run by hand, after the index is in
    // place.
    rig.find<PatternButtons>()->onChange();
    EditWatch paste (rig);
    rig.click (*rig.button ("Paste"), { 8, 8 });
    EXPECT_EQ (paste.versionSteps(), 1u);

    // Both patterns are copied in one read, so they come from the same state of the document.
    const auto [source, target] = rig.readSong ([] (const Song& s) { return std::pair (s.patterns[0], s.patterns[1]); });
    EXPECT_EQ (target.length, 24);
    EXPECT_EQ (target.resolution, 1);
    EXPECT_EQ (target.beatsPerBar, 6);
    EXPECT_EQ (target.swing, 58);
    EXPECT_EQ (target.fill, 9);
    EXPECT_EQ (target.laneLength, source.laneLength);
    EXPECT_EQ (target.steps, source.steps);
    EXPECT_EQ (target.moves, source.moves);

    // No tick comes between the click and these checks, so Paste itself must refresh the controls.
    EXPECT_EQ ((int) lengthSlider (rig).getValue(), 24);
    EXPECT_EQ (rig.comboWithItem ("1/8 steps")->getText(), "1/8 T steps");
    EXPECT_EQ (rig.comboWithItem ("1 beats a bar")->getText(), "6 beats a bar");
    EXPECT_EQ (rig.comboWithItem ("Song's swing")->getText(), "Swing 58%");
    EXPECT_EQ (rig.comboWithItem ("No fill")->getText(), "Fill: pattern 10");
}

// Length, resolution and beats survive, while swing and fill return to -1 and the moves go.
TEST (TransportRow, ClearKeepsTheShapeOfThePatternAndEmptiesTheRest)
{
    EditorRig rig;
    setFirstPattern (rig, 48, 4, 3, 60, 3, { Move { 0, 0, param::pitch, 0.5f } });
    // Without this the boxes might still show their defaults, and the last two checks would pass
    // even if Clear refreshed nothing.
    rig.editor().updatePatternControls();

    rig.click (*rig.button ("Clear"), { 8, 8 });
    const auto pattern = editedPattern (rig);
    EXPECT_EQ (pattern.length, 48);
    EXPECT_EQ (pattern.resolution, 4);
    EXPECT_EQ (pattern.beatsPerBar, 3);
    EXPECT_EQ (pattern.swing, -1);
    EXPECT_EQ (pattern.fill, -1);
    EXPECT_TRUE (pattern.moves.empty());
    EXPECT_EQ (rig.comboWithItem ("Song's swing")->getText(), "Song's swing");
    EXPECT_EQ (rig.comboWithItem ("No fill")->getText(), "No fill");
}

TEST (TransportRow, PatternBoxesShowTheNearestItem)
{
    EditorRig rig;
    // Odd swings show the even item below, 61 as 60% and 75 as 74%. Fills are shown one higher
    // than stored, and 16 beats leave the box blank.
    const struct { int swing, fill, beats; const char *swingText, *fillText, *beatsText; } rows[] {
        { 61, 15, 4, "Swing 60%", "Fill: pattern 16", "4 beats a bar" },
        { -1, -1, 12, "Song's swing", "No fill", "12 beats a bar" },
        { 75, 0, 1, "Swing 74%", "Fill: pattern 1", "1 beats a bar" },
        { 50, 7, 16, "Swing 50%", "Fill: pattern 8", "" }, // more beats than the box offers
    };
    for (const auto& row : rows)
    {
        {
            // The inner scope releases the lock before the controls are refreshed.
            const juce::ScopedLock lock (rig.processor().modelLock);
            auto& pattern = rig.processor().song.patterns[0];
            pattern.swing = row.swing;
            pattern.fill = row.fill;
            pattern.beatsPerBar = row.beats;
        }
        rig.editor().updatePatternControls();
        EXPECT_EQ (rig.comboWithItem ("Song's swing")->getText(), row.swingText) << row.swing;
        EXPECT_EQ (rig.comboWithItem ("No fill")->getText(), row.fillText) << row.fill;
        EXPECT_EQ (rig.comboWithItem ("1 beats a bar")->getText(), row.beatsText) << row.beats;
    }
}

TEST (TransportRow, PickingAPatternShowsItsSettingsOnTheFirstGridPage)
{
    EditorRig rig;
    {
        const juce::ScopedLock lock (rig.processor().modelLock);
        rig.processor().song.patterns[6].length = 48;
    }
    auto& grid = *rig.find<GridView>();
    // Starts on the second page, so that the return to page 0 is visible.
    grid.page = 1;
    rig.processor().editedPattern = 6;
    rig.find<PatternButtons>()->onChange();
    EXPECT_EQ (grid.page, 0);
    EXPECT_EQ ((int) lengthSlider (rig).getValue(), 48);
}

} // namespace
} // namespace tambrel::testing
