// The editor rig itself: mouse events reach components in canvas units with their modifiers,
// gestures behave as a user's would, and menus read as data.

#include "editor/EditorRig.h"

namespace tambrel::testing
{
namespace
{

struct MouseRecorder : juce::MouseListener
{
    void mouseDown (const juce::MouseEvent& e) override { downs.push_back (e); }
    void mouseUp (const juce::MouseEvent& e) override { ups.push_back (e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { doubleClicks.push_back (e); }
    void mouseDrag (const juce::MouseEvent& e) override { drags.push_back (e); }

    std::vector<juce::MouseEvent> downs, ups, doubleClicks, drags;
};

TEST (EditorRig, MouseReachesViewsInCanvasUnitsWithModifiers)
{
    EditorRig rig;
    rig.setSize (1920, 1230);
    auto& grid = *rig.find<GridView>();
    MouseRecorder recorder;
    grid.addMouseListener (&recorder, false);

    // A window click at the scaled position of grid point (100, 50): the grid sits at (14, 190).
    rig.clickWindow ({ (14.0f + 100.0f) * 1.5f, (190.0f + 50.0f) * 1.5f });
    ASSERT_EQ (recorder.downs.size(), 1u);
    EXPECT_EQ (recorder.downs[0].eventComponent, &grid);
    EXPECT_NEAR (recorder.downs[0].position.x, 100.0f, 0.01f);
    EXPECT_NEAR (recorder.downs[0].position.y, 50.0f, 0.01f);
    EXPECT_TRUE (recorder.downs[0].mods.isLeftButtonDown());

    rig.click (grid, { 300.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier);
    ASSERT_EQ (recorder.downs.size(), 2u);
    EXPECT_TRUE (recorder.downs[1].mods.isPopupMenu());
    EXPECT_TRUE (recorder.downs[1].mods.isShiftDown());
    EXPECT_NEAR (recorder.downs[1].position.x, 300.0f, 0.01f);
    EXPECT_EQ (recorder.ups.size(), 2u);
    EXPECT_TRUE (recorder.doubleClicks.empty()) << "separate clicks never count as a double-click";

    rig.drag (grid, { 10.0f, 10.0f }, { 90.0f, 30.0f });
    ASSERT_FALSE (recorder.drags.empty());
    EXPECT_NEAR (recorder.drags.back().position.x, 90.0f, 0.01f);
    EXPECT_NEAR (recorder.drags.back().getMouseDownX(), 10.0f, 1.0f);

    rig.doubleClick (grid, { 50.0f, 50.0f });
    EXPECT_EQ (recorder.doubleClicks.size(), 1u);
    grid.removeMouseListener (&recorder);
}

TEST (EditorRig, GesturesMoveAKnobAsAUsersWould)
{
    EditorRig rig;
    auto& swing = *rig.slider ("Swing");
    const double start = swing.getValue();

    rig.drag (swing, { 35.0f, 30.0f }, { 35.0f, -10.0f });
    EXPECT_GT (swing.getValue(), start) << "dragging up turns a knob up";

    rig.doubleClick (swing, { 35.0f, 30.0f });
    EXPECT_EQ (swing.getValue(), 50.0) << "a double-click returns Swing to straight time";

    rig.wheel (swing, { 35.0f, 30.0f }, 0.5f);
    EXPECT_GT (swing.getValue(), 50.0);
}

TEST (EditorRig, MenusReadAsData)
{
    int chosen = 0;
    juce::PopupMenu sub;
    sub.addItem ("Quiet", [&] { chosen = 1; });
    sub.addItem ("Loud", true, true, [&] { chosen = 2; });
    juce::PopupMenu menu;
    menu.addSectionHeader ("Velocity");
    menu.addItem ("Off", false, false, [&] { chosen = 3; });
    menu.addSeparator();
    menu.addSubMenu ("Level", sub);

    const auto entries = menuEntries (menu);
    ASSERT_EQ (entries.size(), 6u);
    EXPECT_TRUE (entries[0].header);
    EXPECT_FALSE (findEntry (entries, "Off")->enabled);
    EXPECT_TRUE (entries[2].separator);
    EXPECT_TRUE (findEntry (entries, "Level")->hasSubMenu);
    EXPECT_TRUE (findEntry (entries, "Level > Loud")->ticked);
    EXPECT_FALSE (findEntry (entries, "Level > Quiet")->ticked);
    EXPECT_EQ (findEntry (entries, "Loud"), nullptr) << "submenu items are found by their path";

    findEntry (entries, "Level > Loud")->action();
    EXPECT_EQ (chosen, 2);
}

TEST (EditorRig, ReadsTheDocumentAndDrivesTheTimer)
{
    EditorRig rig;
    EXPECT_EQ (rig.readSong ([] (const Song& s) { return s.tempo; }), 96.0);
    EXPECT_EQ (rig.editor().getTimerInterval(), 33);

    // The editor's own timer fills the LCD lines on its first tick, without a hand on it. A
    // loaded machine may hold the timer thread back, so the loop waits up to five seconds.
    ASSERT_EQ (rig.editor().getLcdLines()[1], "");
    for (int waited = 0; waited < 5000 && rig.editor().getLcdLines()[1].isEmpty(); waited += 50)
        EditorRig::runMessagesFor (50);
    EXPECT_EQ (rig.editor().getLcdLines()[1], "STOPPED");

    // tick() runs the same callback by hand.
    EditorRig other { juce::AudioProcessor::wrapperType_Undefined, false };
    other.tick();
    EXPECT_EQ (other.editor().getLcdLines()[1], "STOPPED");
}

} // namespace
} // namespace tambrel::testing
