// The tempo control: clicks and drags on the digits, double-click, and the right-click field
// for typing an exact tempo.

#include "editor/EditorRig.h"

namespace tambrel::testing
{
namespace
{

// Drives the tempo control with simulated mouse and key input, then compares two values: what the
// control shows and what the song holds. The song's version number tells whether anything was
// committed at all. Typing goes through a text field that a right-click opens; type and press use
// that field directly, so openField has to have succeeded first. Closing is finished through the
// message loop, so messages must run before a test looks for a committed tempo or a deleted field.
// The rig is declared before the control's reference because the control is found inside the rig's
// editor.
struct TempoRig
{
    explicit TempoRig (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Standalone)
        : rig (wrapper), tempo (*rig.find<TypeInSlider>())
    {
        rig.tick();
    }

    double documentTempo() { return rig.readSong ([] (const Song& s) { return s.tempo; }); }
    uint64_t version() { return rig.readSong ([] (const Song& s) { return s.version; }); }

    // Gives back null when the right-click opened no field, which is what the host tempo test
    // relies on.
    juce::TextEditor* openField()
    {
        rig.click (tempo, { 67, 20 }, juce::ModifierKeys::rightButtonModifier);
        return tempo.getEntry();
    }

    void type (const juce::String& keys)
    {
        for (auto c : keys)
            tempo.getEntry()->keyPressed (juce::KeyPress ((int) c, {}, c));
    }

    // The key may close the field, so getEntry can be null once this returns.
    void press (int keyCode)
    {
        tempo.getEntry()->keyPressed (juce::KeyPress (keyCode));
        EditorRig::runMessages(); // the field reports its keys through the message loop
    }

    EditorRig rig;
    TypeInSlider& tempo;
};

TEST (TempoControl, APlainClickChangesNothing)
{
    TempoRig t;
    const double before = t.documentTempo();
    const auto version = t.version();
    // Near the left end, in the middle and near the right end, so that no part of the control
    // reacts to a bare click.
    for (float x : { 5.0f, 67.0f, 130.0f })
        t.rig.click (t.tempo, { x, 20.0f });
    EXPECT_EQ (t.tempo.getValue(), before);
    EXPECT_EQ (t.documentTempo(), before);
    EXPECT_EQ (t.version(), version);
}

TEST (TempoControl, DraggingUpRaisesAndDownLowersTheTempoSmoothly)
{
    TempoRig t;
    const double start = t.tempo.getValue();
    t.rig.drag (t.tempo, { 60, 30 }, { 60, 10 });
    EXPECT_EQ (t.documentTempo(), start + 10.0) << "half a BPM per pixel, one pixel per unit at 1280";

    // In the smallest window 20 canvas units are 12 pixels on the screen.
    t.rig.setSize (768, 492);
    // The window is at 768 / 1280 = 0.6 of full size: 20 units are 12 pixels, worth 6 BPM on top
    // of the 10 already gained.
    t.rig.drag (t.tempo, { 60, 30 }, { 60, 10 });
    EXPECT_EQ (t.documentTempo(), start + 16.0) << "half a BPM per pixel at every size";
    t.rig.setSize (1280, 820);
    // 12 pixels down at full size take off those 6 BPM, which leaves start + 10.
    t.rig.drag (t.tempo, { 60, 10 }, { 60, 22 }); // back to where it was

    // 30 pixels down take off 15 BPM, from start + 10 to start - 5.
    t.rig.drag (t.tempo, { 60, 10 }, { 60, 40 });
    EXPECT_EQ (t.documentTempo(), start - 5.0);

    const double before = t.documentTempo();
    t.rig.drag (t.tempo, { 10, 20 }, { 120, 20 });
    EXPECT_EQ (t.documentTempo(), before) << "sideways travel changes nothing";
}

TEST (TempoControl, DoubleClickReturnsTo120)
{
    TempoRig t;
    t.rig.doubleClick (t.tempo, { 40, 20 });
    EXPECT_EQ (t.documentTempo(), 120.0);
    EXPECT_EQ (t.tempo.getValue(), 120.0);
}

TEST (TempoControl, RightClickOpensAFieldWithTheTempoSelected)
{
    TempoRig t;
    auto* field = t.openField();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "96.0");
    // The four characters of "96.0" are all selected.
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, 4)) << "typing replaces the value";
    EXPECT_EQ (field->getBounds(), t.tempo.getLocalBounds());
    EXPECT_TRUE (field->isVisible());
}

TEST (TempoControl, TypedValuesAreClampedAndSnappedOnReturn)
{
    // Results stay between 30 and 300 and snap to halves, so 97.26 becomes 97.5. A lone point
    // holds no number and ends at the lower limit.
    const struct { const char* typed; double committed; } rows[] {
        { "133.5", 133.5 }, { "1000", 300.0 }, { "12", 30.0 }, { "97.26", 97.5 }, { ".", 30.0 },
    };
    for (const auto& row : rows)
    {
        // A new rig for each row, so no row starts from the tempo the one before committed.
        TempoRig t;
        t.openField();
        t.type (row.typed);
        t.press (juce::KeyPress::returnKey);
        EXPECT_EQ (t.documentTempo(), row.committed) << row.typed;
        EXPECT_EQ (t.tempo.getEntry(), nullptr) << row.typed;
        EXPECT_EQ (t.tempo.getNumChildComponents(), 0) << row.typed;
    }
}

TEST (TempoControl, EscapeAndAnEmptyFieldLeaveTheTempo)
{
    TempoRig t;
    const auto version = t.version();
    t.openField();
    t.type ("150");
    t.press (juce::KeyPress::escapeKey);
    EXPECT_EQ (t.tempo.getEntry(), nullptr);

    t.openField();
    // The whole text is selected when the field opens, so a single backspace empties it.
    t.press (juce::KeyPress::backspaceKey);
    EXPECT_EQ (t.tempo.getEntry()->getText(), "");
    t.press (juce::KeyPress::returnKey);
    EXPECT_EQ (t.tempo.getEntry(), nullptr);
    EXPECT_EQ (t.version(), version) << "nothing was committed";
}

TEST (TempoControl, LosingTheFocusCommitsWhatWasTyped)
{
    TempoRig t;
    auto* field = t.openField();
    t.type ("140");
    // Called directly on the field, so the test does not depend on real window focus. The commit
    // is checked after the messages have run.
    field->focusLost (juce::Component::focusChangedByMouseClick); // a click elsewhere
    EditorRig::runMessages();
    EXPECT_EQ (t.documentTempo(), 140.0);
    EXPECT_EQ (t.tempo.getEntry(), nullptr);
}

TEST (TempoControl, TheFieldTakesAtMostSixDigitsAndPoints)
{
    TempoRig t;
    t.openField();
    // Dropping the minus, comma and letters leaves 123.45678, which is cut after six characters,
    // the point included.
    t.type ("-1,2a3.4x5678");
    EXPECT_EQ (t.tempo.getEntry()->getText(), "123.45");
}

TEST (TempoControl, TheFieldIsDeletedOnlyAfterItsCallbackHasReturned)
{
    TempoRig t;
    // A SafePointer turns null when its component is deleted, so it can tell a hidden field from a
    // deleted one.
    juce::Component::SafePointer<juce::TextEditor> field (t.openField());
    t.tempo.closeEntry (false);
    EXPECT_NE (field.getComponent(), nullptr) << "still alive right after closing";
    EXPECT_FALSE (field->isVisible());
    EditorRig::runMessages();
    EXPECT_EQ (field.getComponent(), nullptr);
}

TEST (TempoControl, ClosingTheWindowWithAFieldOpenOrClosingIsSafe)
{
    for (bool closing : { false, true })
    {
        SCOPED_TRACE (closing ? "Return pressed, its message not yet delivered" : "the field open");
        TempoRig t;
        const auto version = t.version();
        juce::Component::SafePointer<juce::TextEditor> field (t.openField());
        t.type ("150");
        // The key goes straight to the field without running messages, so the Return is still
        // pending when the editor closes.
        if (closing)
            t.tempo.getEntry()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); // delivered later
        // From here on the checks use the song and the safe pointer, not the control, which
        // belonged to the closed editor.
        t.rig.closeEditor();
        EditorRig::runMessages();
        EXPECT_EQ (field.getComponent(), nullptr) << "the field went with the window";
        EXPECT_EQ (t.version(), version) << "a window closing applies no half-finished tempo";
        EXPECT_EQ (t.documentTempo(), 96.0);
    }
}

TEST (TempoControl, AHostTempoStartingWhileTypingDiscardsTheTypedTempo)
{
    TempoRig t { juce::AudioProcessor::wrapperType_VST3 };
    const double before = t.documentTempo();
    ASSERT_NE (t.openField(), nullptr);
    t.type ("150");

    // Both values are set before the tick, in which the editor notices the host's tempo and gives
    // up the open field.
    t.rig.processor().hostTempoActive = true;
    t.rig.processor().currentBpm = 133.0;
    t.rig.tick();
    EditorRig::runMessages();
    EXPECT_EQ (t.tempo.getEntry(), nullptr);
    // The host's 133 appears in the control alone; the song keeps its own tempo.
    EXPECT_EQ (t.documentTempo(), before) << "what was typed must not reach the document";
    EXPECT_EQ (t.tempo.getValue(), 133.0) << "the control shows the host's tempo";
}

TEST (TempoControl, NoFieldWhileTheHostSetsTheTempo)
{
    TempoRig t { juce::AudioProcessor::wrapperType_VST3 };
    t.rig.processor().hostTempoActive = true;
    // The rig's constructor ticked before the flag was set, so another tick is needed for the
    // control to learn of the host's tempo.
    t.rig.tick();
    EXPECT_EQ (t.openField(), nullptr);
}

} // namespace
} // namespace tambrel::testing
