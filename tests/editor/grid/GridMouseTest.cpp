// Editing the step grid with the mouse, through the editor's window as a user would, read back
// from the document.

#include "editor/grid/GridTestSupport.h"

#include <atomic>
#include <thread>

namespace tambrel::testing
{
namespace
{

constexpr int emptyLane = 2; // the "Studio" set leaves lane 3 empty
const auto shift = juce::ModifierKeys::shiftModifier;

// True when the processor sounds the voice in its next blocks (only auditions play while stopped).
bool voiceSounds (TambrelProcessor& p, int voice)
{
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 2; ++i)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
    }
    return p.voiceMeters[(size_t) voice].load() > 0.0f;
}

TEST (GridMouse, StepClicksCycleOffNormalAccentAndShiftGivesAccent)
{
    struct Case
    {
        int before;
        bool shift;
        int after;
    };
    const Case cases[] { { 0, false, 96 }, { 96, false, 127 }, { 58, false, 127 },
                         { 127, false, 0 }, { 0, true, 127 }, { 127, true, 127 } };

    for (const auto& c : cases)
    {
        GridRig g;
        SCOPED_TRACE ("velocity " + std::to_string (c.before) + (c.shift ? " with Shift" : ""));
        g.setPattern ([&] (Pattern& p) {
            auto& s = p.steps[emptyLane][4];
            s.velocity = (uint8_t) c.before;
            s.chance = 75;
            s.flam = true;
            p.moves.push_back ({ emptyLane, 4, 3, 0.5f });
        });
        int edits = 0;
        g.grid.onEdit = [&] { ++edits; };
        const auto versionBefore = g.version();
        const auto* snapshotBefore = g.rig.processor().snapshots.pending();

        g.clickCell (emptyLane, 4, c.shift ? juce::ModifierKeys (shift) : juce::ModifierKeys());

        const auto step = g.step (emptyLane, 4);
        EXPECT_EQ (step.velocity, c.after);
        // An accent keeps the step's other settings; turning it off clears them, not its moves.
        EXPECT_EQ (step.chance, c.after > 0 ? 75 : 100);
        EXPECT_EQ (step.flam, c.after > 0);
        EXPECT_EQ (g.pattern().moves.size(), 1u);
        EXPECT_EQ (g.version(), versionBefore + 1);
        EXPECT_EQ (edits, 1);
        ASSERT_NE (g.rig.processor().snapshots.pending(), snapshotBefore) << "the click was not committed";
        EXPECT_EQ (g.rig.processor().snapshots.pending()->version, g.version());
    }
}

TEST (GridMouse, ADoubleClickIsTwoPressesOfTheCycle)
{
    GridRig g;
    g.rig.doubleClick (g.grid, g.cellCentre (emptyLane, 6));
    EXPECT_EQ (g.step (emptyLane, 6).velocity, 127);
}

TEST (GridMouse, TurningAStepOnAuditionsOnlyWhileStopped)
{
    {
        GridRig g;
        g.clickCell (emptyLane, 12);
        EXPECT_TRUE (voiceSounds (g.rig.processor(), emptyLane));
    }
    {
        GridRig g;
        g.rig.processor().playRequested = true;
        g.clickCell (emptyLane, 12); // far from the first steps the sequencer plays
        EXPECT_EQ (g.step (emptyLane, 12).velocity, 96);
        EXPECT_FALSE (voiceSounds (g.rig.processor(), emptyLane));

        // The lane name auditions in every state.
        g.rig.click (g.grid, { 80.0f, (float) GridGeometry::rowTop (emptyLane) + 12.0f });
        EXPECT_TRUE (voiceSounds (g.rig.processor(), emptyLane));
    }
}

TEST (GridMouse, NameSelectsMuteBoxMutesAndStepCellsSelectTheirLane)
{
    GridRig g;
    int selects = 0;
    g.grid.onSelect = [&] { ++selects; };
    const float row7 = (float) GridGeometry::rowTop (7) + 12.0f;

    g.rig.click (g.grid, { 80.0f, row7 });
    EXPECT_EQ (g.rig.processor().selectedVoice, 7);
    EXPECT_EQ (selects, 1);

    const auto versionBefore = g.version();
    g.rig.click (g.grid, { 12.0f, row7 });
    EXPECT_EQ (g.rig.readSong ([] (const Song& s) { return s.mutes; }), 1u << 7);
    EXPECT_EQ (g.version(), versionBefore + 1);
    g.rig.click (g.grid, { 12.0f, row7 });
    EXPECT_EQ (g.rig.readSong ([] (const Song& s) { return s.mutes; }), 0u);
    EXPECT_EQ (selects, 1) << "the mute box leaves the selection alone";

    g.clickCell (emptyLane, 3);
    EXPECT_EQ (g.rig.processor().selectedVoice, emptyLane);
    EXPECT_EQ (selects, 2);
}

TEST (GridMouse, RowEdgeDragGivesALaneItsOwnLength)
{
    GridRig g;
    const float y = (float) GridGeometry::rowTop (emptyLane) + 12.0f;
    const float edge = (float) g.grid.cellBounds (emptyLane, 15).getRight();

    g.rig.mouseMove (g.grid, { edge - 2.0f, y });
    EXPECT_TRUE (g.grid.getMouseCursor() == juce::MouseCursor::LeftRightResizeCursor);

    g.rig.drag (g.grid, { edge - 2.0f, y }, g.cellCentre (emptyLane, 4));
    EXPECT_EQ (g.pattern().laneLength[emptyLane], 5);
    EXPECT_EQ (g.pattern().steps[emptyLane][4].velocity, 0) << "the drag edits no step";

    // Past the lane's own length steps take no left clicks; a right-click still opens the menu.
    g.clickCell (emptyLane, 9);
    EXPECT_EQ (g.step (emptyLane, 9).velocity, 0);
    auto& modal = *juce::ModalComponentManager::getInstance();
    const int menusBefore = modal.getNumModalComponents();
    g.clickCell (emptyLane, 9, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (modal.getNumModalComponents(), menusBefore + 1) << "the step menu opens";
    juce::PopupMenu::dismissAllActiveMenus();

    // Dragged back to the pattern's length the lane follows the pattern again.
    const float ownEdge = (float) g.grid.cellBounds (emptyLane, 4).getRight();
    g.rig.drag (g.grid, { ownEdge + 1.0f, y }, { 890.0f, y });
    EXPECT_EQ (g.pattern().laneLength[emptyLane], 0);
}

TEST (GridMouse, PaintDragStaysInItsLane)
{
    GridRig g;
    const auto before = g.pattern();
    // Down into other rows and across twelve cells in eight mouse moves.
    g.rig.drag (g.grid, g.cellCentre (emptyLane, 0), g.cellCentre (emptyLane + 4, 11));

    const auto after = g.pattern();
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (after.steps[emptyLane][(size_t) s].velocity, s <= 11 ? 96 : 0) << "step " << s + 1;
    for (int lane = 0; lane < numLanes; ++lane)
    {
        if (lane == emptyLane)
            continue;
        EXPECT_TRUE (after.steps[(size_t) lane] == before.steps[(size_t) lane]) << "lane " << lane + 1 << " changed";
    }

    // A stroke that began by turning a step off clears what it crosses.
    g.setPattern ([] (Pattern& p) { p.steps[emptyLane][2].velocity = 127; });
    g.rig.drag (g.grid, g.cellCentre (emptyLane, 2), g.cellCentre (0, 5));
    for (int s = 2; s <= 5; ++s)
        EXPECT_EQ (g.step (emptyLane, s).velocity, 0) << "step " << s + 1;
    EXPECT_EQ (g.step (emptyLane, 1).velocity, 96);
}

TEST (GridMouse, AFastStrokeLeavesNoHoles)
{
    // Eight mouse events for fifteen cells: most events skip a cell.
    GridRig g;
    g.rig.drag (g.grid, g.cellCentre (emptyLane, 0), g.cellCentre (emptyLane, 15));
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (g.step (emptyLane, s).velocity, 96) << "step " << s + 1;

    // Backwards, clearing: the press turns the accented last step off.
    g.setPattern ([] (Pattern& p) { p.steps[emptyLane][15].velocity = 127; });
    g.rig.drag (g.grid, g.cellCentre (emptyLane, 15), g.cellCentre (emptyLane, 0));
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (g.step (emptyLane, s).velocity, 0) << "step " << s + 1;

    // In the value editor, the bars crossed follow the line the mouse drew, bottom left to top right.
    g.setPattern ([] (Pattern& p) {
        for (auto& step : p.steps[emptyLane])
            step.velocity = 64;
    });
    g.rig.processor().selectedVoice = emptyLane;
    g.rig.drag (g.grid, { g.cellCentre (0, 0).x, 544.0f }, { g.cellCentre (0, 15).x, 466.0f });
    int previous = 0;
    for (int s = 0; s < 16; ++s)
    {
        const int velocity = g.step (emptyLane, s).velocity;
        EXPECT_GT (velocity, previous) << "step " << s + 1;
        previous = velocity;
    }
    EXPECT_EQ (g.step (emptyLane, 0).velocity, 1);
    EXPECT_EQ (g.step (emptyLane, 15).velocity, 127);
}

TEST (GridMouse, LongPatternsShowTwoPagesOf32Columns)
{
    GridRig g;
    g.setPattern ([] (Pattern& p) { p.length = 40; });
    const float tabsY = 10.0f;

    EXPECT_EQ (g.grid.geometry().getColumns(), 32);
    g.rig.click (g.grid, { 892.0f - 76.0f + 20.0f, tabsY });
    EXPECT_EQ (g.grid.page, 1);
    EXPECT_EQ (g.grid.geometry().getVisible(), 8);

    g.clickCell (emptyLane, 35);
    EXPECT_EQ (g.step (emptyLane, 35).velocity, 96);
    g.rig.click (g.grid, g.grid.cellBounds (emptyLane, 41).toFloat().getCentre());
    EXPECT_EQ (g.pattern().steps[emptyLane][9].velocity, 0) << "an empty column of page 2 edits nothing";

    g.rig.click (g.grid, { 892.0f - 142.0f + 20.0f, tabsY });
    EXPECT_EQ (g.grid.page, 0);

    // At 32 steps or fewer the page tabs take no clicks.
    g.setPattern ([] (Pattern& p) { p.length = 32; });
    g.rig.click (g.grid, { 892.0f - 76.0f + 20.0f, tabsY });
    EXPECT_EQ (g.grid.page, 0);
}

TEST (GridMouse, AClickAtTheCentreOfEveryDrawnCellEditsThatCell)
{
    GridRig g;
    g.setPattern ([] (Pattern& p) { p.length = 64; });
    for (int s = 0; s < 64; ++s)
    {
        const int page = s / 32;
        if (g.grid.page != page)
            g.rig.click (g.grid, { 892.0f - (page == 0 ? 142.0f : 76.0f) + 20.0f, 10.0f });
        ASSERT_EQ (g.grid.page, page);
        g.clickCell (emptyLane, s);

        const auto lane = g.pattern().steps[emptyLane];
        for (int t = 0; t < 64; ++t)
            ASSERT_EQ (lane[(size_t) t].velocity, t <= s ? 96 : 0) << "clicked step " << s + 1 << ", step " << t + 1;
    }
}

TEST (GridMouse, ValueEditorWritesTheSelectedLanesSteps)
{
    struct Case
    {
        int tab, y;
        std::function<int (const Step&)> field;
        int expected;
    };
    const auto velocity = [] (const Step& s) { return (int) s.velocity; };
    const auto chance = [] (const Step& s) { return (int) s.chance; };
    const auto repeats = [] (const Step& s) { return (int) s.repeats; };
    const auto strike = [] (const Step& s) { return (int) s.strike; };
    const auto nudge = [] (const Step& s) { return (int) s.nudge; };
    const Case cases[] {
        { 0, 466, velocity, 127 }, { 0, 544, velocity, 1 }, // the value editor never turns a step off
        { 1, 505, chance, 50 },    { 1, 547, chance, 0 },
        { 2, 466, repeats, 8 },    { 2, 544, repeats, 1 },  { 2, 500, repeats, 5 },
        { 5, 544, strike, 0 },     { 5, 466, strike, 101 }, { 5, 540, strike, 1 },
        { 6, 505, nudge, 0 },      { 6, 466, nudge, 50 },   { 6, 544, nudge, -50 },
    };

    for (const auto& c : cases)
    {
        GridRig g;
        SCOPED_TRACE ("tab " + std::to_string (c.tab) + " at y " + std::to_string (c.y));
        g.setPattern ([] (Pattern& p) { p.steps[emptyLane][3].velocity = 80; });
        g.rig.processor().selectedVoice = emptyLane;
        g.rig.click (g.grid, { g.grid.geometry().valueTabX (c.tab) + 20.0f, 445.0f });
        ASSERT_EQ (g.grid.getValueTab(), c.tab);

        const float x = g.cellCentre (0, 3).x;
        g.rig.click (g.grid, { x, (float) c.y });
        EXPECT_EQ (c.field (g.step (emptyLane, 3)), c.expected);

        // Steps that are off stay untouched.
        g.rig.click (g.grid, { g.cellCentre (0, 5).x, (float) c.y });
        EXPECT_TRUE (g.step (emptyLane, 5) == Step {});
    }
}

TEST (GridMouse, AStepIsTestedAndEditedInOneHoldOfTheModelLock)
{
    // A host thread switches the step between 64 and off whenever it can take the model lock.
    // A step click that read 64 writes 127; the value editor writes only steps that are on. If
    // either read the step under one hold and wrote it under another, the host could turn the
    // step off in between, and 127 would land on a step that was off.
    for (bool valueEditor : { true, false })
    {
        SCOPED_TRACE (valueEditor ? "value editor" : "step click");
        GridRig g;
        constexpr int step = 3;
        g.setPattern ([] (Pattern& p) { p.steps[emptyLane][step].velocity = 64; });
        g.rig.processor().selectedVoice = emptyLane;

        auto& processor = g.rig.processor();
        std::atomic<bool> stop { false };
        std::atomic<int> wrongEdits { 0 }, replacements { 0 };
        std::thread host ([&] {
            bool on = true;
            while (! stop.load())
            {
                const juce::ScopedTryLock lock (processor.modelLock);
                if (! lock.isLocked())
                    continue;
                auto& cell = processor.song.patterns[(size_t) processor.editedPattern.load()].steps[emptyLane][step];
                if (! on && cell.velocity == 127)
                    ++wrongEdits;
                on = ! on;
                cell.velocity = on ? 64 : 0;
                ++replacements;
            }
        });

        for (int i = 0; i < (valueEditor ? 20000 : 3000) && wrongEdits.load() == 0; ++i)
        {
            if (valueEditor)
                g.grid.laneSet (step, 466, false); // the top of the bars: velocity 127
            else
                g.clickCell (emptyLane, step);
            // One edit per host turn: two clicks in a row would rightly cycle off, 96, 127.
            const int turn = replacements.load();
            while (replacements.load() == turn)
                std::this_thread::yield();
        }
        stop = true;
        host.join();
        EXPECT_GT (replacements.load(), 100);
        EXPECT_EQ (wrongEdits.load(), 0);
    }
}

TEST (GridMouse, AValueEditorDragCommitsOnlyWhatItChanges)
{
    GridRig g;
    g.setPattern ([] (Pattern& p) { p.steps[emptyLane][3].velocity = 80; });
    g.rig.processor().selectedVoice = emptyLane;
    const float left = (float) g.grid.cellBounds (0, 3).getX() + 4.0f;
    const float right = (float) g.grid.cellBounds (0, 3).getRight() - 4.0f;

    // "Velocity": a press and eight moves within step 4 at one height give one value.
    const auto before = g.version();
    g.rig.drag (g.grid, { left, 466.0f }, { right, 466.0f });
    EXPECT_EQ (g.step (emptyLane, 3).velocity, 127);
    EXPECT_EQ (g.version(), before + 1) << "only the press changed the step";
    EXPECT_EQ (g.rig.processor().snapshots.pending()->version, g.version());

    // Pressing where the value already is changes nothing at all.
    g.rig.drag (g.grid, { right, 466.0f }, { left, 466.0f });
    EXPECT_EQ (g.version(), before + 1);

    // "Repeats" in steps of 9.75 units: 500 to 505 all give 5 hits.
    g.rig.click (g.grid, { g.grid.geometry().valueTabX (2) + 20.0f, 445.0f });
    g.rig.drag (g.grid, { left, 500.0f }, { left, 505.0f });
    EXPECT_EQ (g.step (emptyLane, 3).repeats, 5);
    EXPECT_EQ (g.version(), before + 2);
}

TEST (GridMouse, ValueEditorTogglesOnlyThePressedStepAndRemovesMovesOnPress)
{
    GridRig g;
    g.setPattern ([] (Pattern& p) {
        for (int s = 0; s < 8; ++s)
            p.steps[emptyLane][(size_t) s].velocity = 100;
        p.moves.push_back ({ emptyLane, 6, 2, 0.3f });
        p.moves.push_back ({ emptyLane, 6, 4, 0.7f });
    });
    g.rig.processor().selectedVoice = emptyLane;

    g.rig.click (g.grid, { g.grid.geometry().valueTabX (3) + 20.0f, 445.0f }); // "Flam"
    g.rig.drag (g.grid, { g.cellCentre (0, 0).x, 500.0f }, { g.cellCentre (0, 7).x, 480.0f });
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ (g.step (emptyLane, s).flam, s == 0) << "step " << s + 1;

    g.rig.click (g.grid, { g.grid.geometry().valueTabX (7) + 20.0f, 445.0f }); // "Moves"
    g.rig.click (g.grid, { g.cellCentre (0, 6).x, 530.0f });
    EXPECT_TRUE (g.pattern().moves.empty());
}

TEST (GridMouse, TooltipsTellWhatEachRegionDoes)
{
    GridRig g;
    g.rig.mouseMove (g.grid, { 60.0f, 40.0f });
    EXPECT_EQ (EditorRig::tooltipOf (g.grid), "Click to play and select; M mutes. Right-click: row length, copy, paste, shift.");
    g.rig.mouseMove (g.grid, g.cellCentre (4, 4));
    EXPECT_TRUE (EditorRig::tooltipOf (g.grid).startsWith ("Click: on, accent, off. Drag to paint."));
    EXPECT_TRUE (g.grid.getMouseCursor() == juce::MouseCursor::NormalCursor);
    g.rig.mouseMove (g.grid, { 300.0f, 500.0f });
    EXPECT_EQ (EditorRig::tooltipOf (g.grid), "");
}

} // namespace
} // namespace tambrel::testing
