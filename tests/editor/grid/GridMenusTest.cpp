// The grid's row and step menus read as data: texts, ticks, enabled flags, and what each item
// changes in the edited pattern when it is chosen.

#include "editor/grid/GridMenus.h"
#include "editor/grid/GridTestSupport.h"

namespace tambrel::testing
{
namespace
{

constexpr int lane = 2;

void choose (const std::vector<MenuEntry>& entries, const juce::String& path)
{
    const auto* entry = findEntry (entries, path);
    ASSERT_NE (entry, nullptr) << path;
    ASSERT_TRUE (entry->enabled) << path;
    ASSERT_TRUE (entry->action) << path;
    entry->action();
}

juce::StringArray texts (const std::vector<MenuEntry>& entries, const juce::String& submenu)
{
    juce::StringArray result;
    for (const auto& e : entries)
        if (e.path.startsWith (submenu + " > ") && ! e.path.fromFirstOccurrenceOf (" > ", false, false).contains (" > "))
            result.add (e.text);
    return result;
}

juce::StringArray tickedPaths (const std::vector<MenuEntry>& entries)
{
    juce::StringArray result;
    for (const auto& e : entries)
        if (e.ticked)
            result.add (e.path);
    return result;
}

TEST (GridMenus, StepMenuListsEveryItemInOrder)
{
    GridRig g;
    const auto entries = menuEntries (g.grid.stepMenu (lane, 4));
    const auto name = g.rig.readSong ([] (const Song& s) { return s.kit.voiceNames[lane]; });

    juce::StringArray top;
    for (const auto& e : entries)
        if (! e.path.contains (" > "))
            top.add (e.separator ? "-" : e.text);
    EXPECT_EQ (top.joinIntoString ("|"), name + ", step 5|Velocity|Chance|Repeats|Flam|Dead stroke|Strike position|Nudge|-|"
                                                "Clear recorded moves|Clear step");
    EXPECT_TRUE (entries[0].header);
    EXPECT_EQ (texts (entries, "Velocity").joinIntoString ("|"), "Ghost|Soft|Normal|Accent");
    EXPECT_EQ (texts (entries, "Chance").joinIntoString ("|"), "100%|90%|75%|50%|33%|25%|10%");
    EXPECT_EQ (texts (entries, "Repeats").joinIntoString ("|"), "1 (single)|2 hits|3 hits|4 hits|5 hits|6 hits|7 hits|8 hits");
    EXPECT_EQ (texts (entries, "Strike position").joinIntoString ("|"), "The voice's own|Centre|25% out|50% out|75% out|Edge");
    EXPECT_EQ (texts (entries, "Nudge").joinIntoString ("|"), "Early 40%|Early 20%|Early 10%|On the grid|Late 10%|Late 20%|Late 40%");
}

TEST (GridMenus, StepMenuTicksAndEnablesFollowTheStep)
{
    struct Case
    {
        const char* what;
        Step step;
        bool moves;
        const char* ticked;
        bool clearMovesEnabled, clearStepEnabled;
    };
    Step accent;
    accent.velocity = 127;
    accent.chance = 33;
    accent.repeats = 3;
    accent.flam = true;
    accent.strike = 76;
    accent.nudge = -20;
    Step offButShaped;
    offButShaped.dead = true;
    offButShaped.nudge = 10;
    offButShaped.strike = 1;
    Step odd;
    odd.velocity = 80; // no item of its own
    odd.chance = 60;
    odd.strike = 30;
    odd.nudge = 5;

    const Case cases[] {
        { "a cleared step", Step {}, false, "Chance > 100%|Repeats > 1 (single)|Strike position > The voice's own|Nudge > On the grid",
          false, false },
        { "a shaped accent", accent, false, "Velocity > Accent|Chance > 33%|Repeats > 3 hits|Flam|Strike position > 75% out|Nudge > Early 20%",
          false, true },
        { "an off step with marks and moves", offButShaped, true,
          "Chance > 100%|Repeats > 1 (single)|Dead stroke|Strike position > Centre|Nudge > Late 10%", true, true },
        { "values between the items", odd, false, "Repeats > 1 (single)", false, true },
    };

    for (const auto& c : cases)
    {
        GridRig g;
        SCOPED_TRACE (c.what);
        g.setPattern ([&] (Pattern& p) {
            p.steps[lane][9] = c.step;
            if (c.moves)
                p.moves.push_back ({ lane, 9, 1, 0.2f });
            p.moves.push_back ({ lane, 10, 1, 0.2f }); // a neighbour's move counts for nothing here
        });
        const auto entries = menuEntries (g.grid.stepMenu (lane, 9));
        EXPECT_EQ (tickedPaths (entries).joinIntoString ("|"), c.ticked);
        EXPECT_EQ (findEntry (entries, "Clear recorded moves")->enabled, c.clearMovesEnabled);
        EXPECT_EQ (findEntry (entries, "Clear step")->enabled, c.clearStepEnabled);
    }
}

TEST (GridMenus, StepMenuItemsChangeExactlyWhatTheySay)
{
    struct Case
    {
        const char* path;
        bool startOn;
        std::function<void (Step&)> expect; // applied to the step as it was
    };
    const Case cases[] {
        { "Velocity > Normal", false, [] (Step& s) { s.velocity = 96; } }, // turns it on, keeps its marks
        { "Velocity > Ghost", true, [] (Step& s) { s.velocity = 36; } },
        { "Chance > 50%", false, [] (Step& s) { s.chance = 50; s.velocity = 96; } },
        { "Chance > 10%", true, [] (Step& s) { s.chance = 10; } },
        { "Repeats > 4 hits", false, [] (Step& s) { s.repeats = 4; s.velocity = 96; } },
        { "Flam", false, [] (Step& s) { s.flam = true; s.velocity = 96; } },
        { "Dead stroke", true, [] (Step& s) { s.dead = false; } },
        { "Strike position > Edge", false, [] (Step& s) { s.strike = 101; s.velocity = 96; } },
        { "Strike position > The voice's own", false, [] (Step& s) { s.strike = 0; } },
        { "Nudge > Late 20%", false, [] (Step& s) { s.nudge = 20; } }, // stored, the step stays off
        { "Nudge > Early 40%", true, [] (Step& s) { s.nudge = -40; } },
    };

    for (const auto& c : cases)
    {
        GridRig g;
        SCOPED_TRACE (c.path);
        Step start;
        start.velocity = c.startOn ? 58 : 0;
        start.chance = 75;
        start.dead = true;
        start.strike = 26;
        g.setPattern ([&] (Pattern& p) { p.steps[lane][7] = start; });
        const auto versionBefore = g.version();

        choose (menuEntries (g.grid.stepMenu (lane, 7)), c.path);

        Step expected = start;
        c.expect (expected);
        EXPECT_TRUE (g.step (lane, 7) == expected);
        EXPECT_EQ (g.version(), versionBefore + 1);
        EXPECT_TRUE (g.pattern().steps[lane][6] == Step {});
    }
}

TEST (GridMenus, ClearingAStepOrItsMovesLeavesOtherStepsMovesAlone)
{
    GridRig g;
    g.setPattern ([] (Pattern& p) {
        p.steps[lane][5] = { 100, 50, 2, 10, 30, true, true };
        p.moves = { { lane, 5, 1, 0.2f }, { lane, 5, 2, 0.4f }, { lane, 6, 1, 0.3f }, { lane + 1, 5, 1, 0.1f } };
    });

    choose (menuEntries (g.grid.stepMenu (lane, 5)), "Clear recorded moves");
    EXPECT_EQ (g.pattern().moves.size(), 2u);
    EXPECT_EQ (g.step (lane, 5).velocity, 100);

    g.setPattern ([] (Pattern& p) { p.moves.push_back ({ lane, 5, 7, 0.9f }); });
    choose (menuEntries (g.grid.stepMenu (lane, 5)), "Clear step");
    EXPECT_TRUE (g.step (lane, 5) == Step {});
    EXPECT_EQ (g.pattern().moves.size(), 2u);
}

TEST (GridMenus, RowMenuListsLengthsWithTheStoredOneTicked)
{
    GridRig g;
    g.setPattern ([] (Pattern& p) { p.laneLength[lane] = 16; }); // the pattern's length, stored as its own
    auto entries = menuEntries (g.grid.rowMenu (lane));

    juce::StringArray top;
    for (const auto& e : entries)
        if (! e.path.contains (" > "))
            top.add (e.separator ? "-" : e.text);
    const auto name = g.rig.readSong ([] (const Song& s) { return s.kit.voiceNames[lane]; });
    EXPECT_EQ (top.joinIntoString ("|"),
               name + "|Row length|Copy row|Paste row|Shift left|Shift right|-|Clear recorded moves|Clear row");

    const auto lengths = texts (entries, "Row length");
    ASSERT_EQ (lengths.size(), 36);
    EXPECT_EQ (lengths[0], "The pattern's (16)");
    EXPECT_EQ (lengths[1], "2");
    EXPECT_EQ (lengths[31], "32");
    EXPECT_EQ (lengths.joinIntoString ("|", 32), "40|48|56|64");
    EXPECT_EQ (tickedPaths (entries).joinIntoString ("|"), "Row length > 16");

    choose (entries, "Row length > 48");
    EXPECT_EQ (g.pattern().laneLength[lane], 48) << "longer than the pattern is allowed";
    choose (menuEntries (g.grid.rowMenu (lane)), "Row length > 16");
    EXPECT_EQ (g.pattern().laneLength[lane], 0) << "the pattern's length is stored as following it";
    EXPECT_EQ (tickedPaths (menuEntries (g.grid.rowMenu (lane))).joinIntoString ("|"), "Row length > The pattern's (16)");
}

TEST (GridMenus, RowClipboardCarriesStepsAndStoredLength)
{
    GridRig g;
    GridRig other; // another editor window of the process
    EXPECT_FALSE (findEntry (menuEntries (g.grid.rowMenu (lane)), "Paste row")->enabled) << "nothing copied yet";

    g.setPattern ([] (Pattern& p) {
        p.laneLength[0] = 12;
        p.steps[0][40].velocity = 77; // past the lane's length: copied too
        p.moves = { { 0, 1, 1, 0.5f } };
    });
    const auto source = g.pattern().steps[0];
    choose (menuEntries (g.grid.rowMenu (0)), "Copy row");
    EXPECT_TRUE (rowClipboard().hasRow);

    // Pasted in another editor window of the process.
    const auto versionBefore = other.version();
    choose (menuEntries (other.grid.rowMenu (lane)), "Paste row");
    EXPECT_TRUE (other.pattern().steps[lane] == source);
    EXPECT_EQ (other.pattern().laneLength[lane], 12);
    EXPECT_EQ (other.pattern().moves.size(), 0u) << "moves are neither copied nor replaced";
    EXPECT_EQ (other.version(), versionBefore + 1);

    // A lane that follows the pattern's length pastes as following it.
    choose (menuEntries (g.grid.rowMenu (5)), "Copy row");
    other.setPattern ([] (Pattern& p) { p.laneLength[lane] = 7; });
    choose (menuEntries (other.grid.rowMenu (lane)), "Paste row");
    EXPECT_EQ (other.pattern().laneLength[lane], 0);
}

TEST (GridMenus, ShiftsRotateOnlyTheLanesOwnLength)
{
    GridRig g;
    g.setPattern ([] (Pattern& p) {
        p.laneLength[lane] = 5;
        for (int s = 0; s < 8; ++s)
            p.steps[lane][(size_t) s].velocity = (uint8_t) (10 + s);
        p.moves = { { lane, 3, 1, 0.5f } };
    });

    choose (menuEntries (g.grid.rowMenu (lane)), "Shift left");
    std::vector<int> velocities;
    for (int s = 0; s < 8; ++s)
        velocities.push_back (g.step (lane, s).velocity);
    EXPECT_EQ (velocities, (std::vector<int> { 11, 12, 13, 14, 10, 15, 16, 17 }));
    ASSERT_EQ (g.pattern().moves.size(), 1u);
    EXPECT_EQ (g.pattern().moves[0].step, 3) << "recorded moves stay on their step";

    choose (menuEntries (g.grid.rowMenu (lane)), "Shift right");
    choose (menuEntries (g.grid.rowMenu (lane)), "Shift right");
    velocities.clear();
    for (int s = 0; s < 8; ++s)
        velocities.push_back (g.step (lane, s).velocity);
    EXPECT_EQ (velocities, (std::vector<int> { 14, 10, 11, 12, 13, 15, 16, 17 }));
}

TEST (GridMenus, ClearRowKeepsTheLanesLength)
{
    GridRig g;
    g.setPattern ([] (Pattern& p) {
        p.laneLength[lane] = 5;
        p.steps[lane][2].velocity = 90;
        p.steps[lane][50] = { 0, 40, 1, 0, 0, true, false };
        p.moves = { { lane, 1, 1, 0.5f }, { lane + 1, 1, 1, 0.5f } };
    });
    choose (menuEntries (g.grid.rowMenu (lane)), "Clear row");
    const auto cleared = g.pattern();
    for (const auto& step : cleared.steps[lane])
        EXPECT_TRUE (step == Step {});
    EXPECT_EQ (cleared.laneLength[lane], 5);
    EXPECT_EQ (g.pattern().moves.size(), 1u);

    g.setPattern ([] (Pattern& p) { p.moves.push_back ({ lane, 9, 0, 0.1f }); });
    choose (menuEntries (g.grid.rowMenu (lane)), "Clear recorded moves");
    EXPECT_EQ (g.pattern().moves.size(), 1u);
}

TEST (GridMenus, ItemsEditThePatternEditedWhenChosen)
{
    GridRig g;
    const auto entries = menuEntries (g.grid.stepMenu (lane, 3));
    g.rig.processor().editedPattern = 6; // follow mode moved on while the menu was open
    choose (entries, "Velocity > Accent");
    EXPECT_EQ (g.rig.readSong ([] (const Song& s) { return s.patterns[6].steps[lane][3].velocity; }), 127);
    EXPECT_EQ (g.rig.readSong ([] (const Song& s) { return s.patterns[0].steps[lane][3].velocity; }), 0);
}

TEST (GridMenus, AChoiceAfterTheEditorClosedChangesNothing)
{
    TambrelProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->addToDesktop (0);
    editor->setVisible (true);

    GridView* grid = nullptr;
    std::function<void (juce::Component&)> findGrid = [&] (juce::Component& c) {
        if (auto* g = dynamic_cast<GridView*> (&c))
            grid = g;
        for (auto* child : c.getChildren())
            findGrid (*child);
    };
    findGrid (*editor);
    ASSERT_NE (grid, nullptr);

    const auto rowEntries = menuEntries (grid->rowMenu (lane));
    const auto stepEntries = menuEntries (grid->stepMenu (lane, 3));
    auto& modal = *juce::ModalComponentManager::getInstance();
    const int modalBefore = modal.getNumModalComponents();
    grid->showMenu (grid->stepMenu (lane, 3)); // one really on screen as well
    EXPECT_EQ (modal.getNumModalComponents(), modalBefore + 1);

    const auto before = [&] {
        const juce::ScopedLock lock (processor.modelLock);
        return std::pair { processor.song.version, processor.song.patterns[0] };
    }();
    editor.reset();
    // At once: a menu left to notice its target's deletion on its own timer could still be
    // chosen from in the meantime.
    EXPECT_EQ (modal.getNumModalComponents(), modalBefore) << "the open menu closed with the editor";
    EditorRig::runMessagesFor (50);

    for (const auto* path : { "Velocity > Accent", "Flam", "Clear step", "Nudge > Late 10%" })
        findEntry (stepEntries, path)->action();
    for (const auto* path : { "Row length > 5", "Paste row", "Shift left", "Clear row", "Copy row" })
        if (const auto* e = findEntry (rowEntries, path); e != nullptr && e->action)
            e->action();

    const juce::ScopedLock lock (processor.modelLock);
    EXPECT_EQ (processor.song.version, before.first);
    EXPECT_TRUE (processor.song.patterns[0].steps == before.second.steps);
    EXPECT_TRUE (processor.song.patterns[0].laneLength == before.second.laneLength);
}

TEST (GridMenus, MenusAreDrawnByTheEditorsLook)
{
    GridRig g;
    g.grid.showMenu (g.grid.rowMenu (lane));
    auto* window = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (&window->getLookAndFeel(), &g.grid.getLookAndFeel());
    juce::PopupMenu::dismissAllActiveMenus();
    EditorRig::runMessagesFor (50);
}

} // namespace
} // namespace tambrel::testing
