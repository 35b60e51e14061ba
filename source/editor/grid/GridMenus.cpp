/*
 * Builds the right-click menus for a whole row and for one step of the grid. readShown takes a
 * copy of the edited pattern, which decides the labels and ticks as the menu opens; the actions
 * ignore that copy and work on the live pattern when an item is chosen. Most actions are small
 * edits wrapped by editAction, with onStep narrowing them to one cell, and the row clipboard
 * carries a copied row from one menu to the next.
 */
#include "editor/grid/GridMenus.h"

#include "editor/grid/GridView.h"
#include "engine/plugin/TambrelProcessor.h"

#include <algorithm>

namespace tambrel
{

namespace
{
using Edit = std::function<void (Pattern&)>;
using SafeGrid = juce::Component::SafePointer<GridView>;

// What the menus show of the edited pattern when they open.
struct Shown
{
    juce::String voiceName;
    Pattern pattern;
};

Shown readShown (TambrelProcessor& processor, int lane)
{
    // The lock is held just for the copy, so building the menu afterwards does not hold up other
    // users of the model. The pattern number is clamped here, but lane is not: it must already be
    // a valid index.
    const juce::ScopedLock lock (processor.modelLock);
    const auto& song = processor.song;
    return { song.kit.voiceNames[(size_t) lane],
             song.patterns[(size_t) std::clamp (processor.editedPattern.load(), 0, numPatterns - 1)] };
}

// An item's action: the edit runs on the pattern edited when the item is chosen, if the grid still exists.
std::function<void()> editAction (SafeGrid grid, Edit edit)
{
    return [grid, edit = std::move (edit)] {
        if (auto* view = grid.getComponent())
            view->editPattern (edit);
    };
}

// Items that shape a step also turn it on when it was off, at the plain velocity.
constexpr uint8_t plainVelocity = 96;

Edit onStep (int lane, int step, std::function<void (Step&)> change, bool turnsOn)
{
    return [lane, step, change = std::move (change), turnsOn] (Pattern& pattern) {
        auto& cell = pattern.steps[(size_t) lane][(size_t) step];
        // Read before the change, which may set the velocity itself. That is also why the velocity
        // items pass turnsOn as false: with true, "Ghost" on a silent step would store 36 and then
        // be overwritten with 96.
        const bool wasOff = cell.velocity == 0;
        change (cell);
        if (turnsOn && wasOff)
            cell.velocity = plainVelocity;
    };
}

void rotateLane (Pattern& pattern, int lane, bool left)
{
    auto& steps = pattern.steps[(size_t) lane];
    // Only the steps the lane plays are turned; those past its length stay put. With length 4, A B
    // C D becomes B C D A to the left and D A B C to the right. The lower bound of 1 keeps both
    // rotations inside the array.
    const int length = std::clamp (effectiveLaneLength (pattern, lane), 1, maxSteps);
    if (left)
        std::rotate (steps.begin(), steps.begin() + 1, steps.begin() + length);
    else
        std::rotate (steps.begin(), steps.begin() + length - 1, steps.begin() + length);
}
} // namespace

RowClipboard& rowClipboard()
{
    static RowClipboard clipboard;
    return clipboard;
}

juce::PopupMenu buildRowMenu (GridView& gridView, TambrelProcessor& processor, int lane)
{
    const SafeGrid grid (&gridView);
    const auto shown = readShown (processor, lane);
    const int stored = shown.pattern.laneLength[(size_t) lane];

    juce::PopupMenu menu;
    menu.addSectionHeader (shown.voiceName);

    juce::PopupMenu lengths;
    // A stored 0 ticks this item alone: a lane that follows a 16-step pattern does not tick "16"
    // below, because the ticks compare the stored value and not the length that results.
    lengths.addItem ("The pattern's (" + juce::String (shown.pattern.length) + ")", true, stored == 0,
                     editAction (grid, [lane] (Pattern& p) { p.laneLength[(size_t) lane] = 0; }));
    std::vector<int> choices;
    for (int n = 2; n <= 32; ++n)
        choices.push_back (n);
    for (int n : { 40, 48, 56, 64 })
        choices.push_back (n);
    // The comparison uses the pattern's length at the moment of choosing. Picking 16 in a 16-step
    // pattern stores 0, so the lane grows along if the pattern is later set to 32.
    for (int n : choices)
        lengths.addItem (juce::String (n), true, stored == n, editAction (grid, [lane, n] (Pattern& p) {
                             // The pattern's own length is stored as "follow the pattern".
                             p.laneLength[(size_t) lane] = n == p.length ? 0 : n;
                         }));
    menu.addSubMenu ("Row length", lengths);

    menu.addItem ("Copy row", [grid, &processor, lane] {
        // The grid is checked before the processor is touched. Copying changes nothing in the
        // pattern, so this action takes the model lock itself instead of going through
        // editPattern.
        if (grid.getComponent() == nullptr)
            return;
        const juce::ScopedLock lock (processor.modelLock);
        const auto& pattern = processor.song.patterns[(size_t) std::clamp (processor.editedPattern.load(), 0, numPatterns - 1)];
        auto& clipboard = rowClipboard();
        clipboard.steps = pattern.steps[(size_t) lane];
        clipboard.laneLength = pattern.laneLength[(size_t) lane];
        clipboard.hasRow = true;
    });

    // Whether the item is enabled is settled when the menu is built, so a row copied while it is
    // open does not enable it.
    menu.addItem ("Paste row", rowClipboard().hasRow, false, [grid, lane] {
        if (auto* view = grid.getComponent())
        {
            // The edit captures its own copy of the row and does not refer to the shared
            // clipboard. A pasted length of 0 makes the lane follow the pattern it lands in.
            const auto clipboard = rowClipboard();
            view->editPattern ([lane, clipboard] (Pattern& p) {
                p.steps[(size_t) lane] = clipboard.steps;
                p.laneLength[(size_t) lane] = clipboard.laneLength;
            });
        }
    });

    menu.addItem ("Shift left", editAction (grid, [lane] (Pattern& p) { rotateLane (p, lane, true); }));
    menu.addItem ("Shift right", editAction (grid, [lane] (Pattern& p) { rotateLane (p, lane, false); }));
    menu.addSeparator();
    menu.addItem ("Clear recorded moves", editAction (grid, [lane] (Pattern& p) { removeMoves (p, lane, -1); }));
    menu.addItem ("Clear row", editAction (grid, [lane] (Pattern& p) {
                      // Resets every stored step, including those past the lane's length, so
                      // lengthening the row later brings nothing back. The row length itself is
                      // kept.
                      p.steps[(size_t) lane].fill (Step {});
                      removeMoves (p, lane, -1);
                  }));
    return menu;
}

juce::PopupMenu buildStepMenu (GridView& gridView, TambrelProcessor& processor, int lane, int step)
{
    const SafeGrid grid (&gridView);
    const auto shown = readShown (processor, lane);
    const auto& cell = shown.pattern.steps[(size_t) lane][(size_t) step];
    const bool hasMoves = hasMoveAt (shown.pattern, lane, step);

    juce::PopupMenu menu;
    menu.addSectionHeader (shown.voiceName + ", step " + juce::String (step + 1));

    auto stepItem = [&] (juce::PopupMenu& into, const juce::String& text, bool ticked, std::function<void (Step&)> change,
                         bool turnsOn) {
        into.addItem (text, true, ticked, editAction (grid, onStep (lane, step, std::move (change), turnsOn)));
    };

    juce::PopupMenu velocity;
    // A tick needs an exact match: a velocity of 100 ticks none of the four.
    for (auto [text, value] : { std::pair { "Ghost", 36 }, { "Soft", 58 }, { "Normal", 96 }, { "Accent", 127 } })
        stepItem (velocity, text, cell.velocity == value, [value = value] (Step& s) { s.velocity = (uint8_t) value; }, false);
    menu.addSubMenu ("Velocity", velocity);

    juce::PopupMenu chance;
    for (int value : { 100, 90, 75, 50, 33, 25, 10 })
        stepItem (chance, juce::String (value) + "%", cell.chance == value, [value] (Step& s) { s.chance = (uint8_t) value; },
                  true);
    menu.addSubMenu ("Chance", chance);

    juce::PopupMenu repeats;
    for (int n = 1; n <= 8; ++n)
        stepItem (repeats, n == 1 ? juce::String ("1 (single)") : juce::String (n) + " hits", cell.repeats == n,
                  [n] (Step& s) { s.repeats = (uint8_t) n; }, true);
    menu.addSubMenu ("Repeats", repeats);

    // The flag is flipped from its value when the item is chosen, not from the one the tick shows.
    stepItem (menu, "Flam", cell.flam, [] (Step& s) { s.flam = ! s.flam; }, true);
    stepItem (menu, "Dead stroke", cell.dead, [] (Step& s) { s.dead = ! s.dead; }, true);

    // A stored strike v sits (v - 1) / 100 of the way from the centre to the edge; 0 is the voice's own.
    juce::PopupMenu strike;
    stepItem (strike, "The voice's own", cell.strike == 0, [] (Step& s) { s.strike = 0; }, false);
    // "25% out" stores 26, since (26 - 1) / 100 is 0.25, and the edge stores 101. These items turn
    // a silent step on; going back to the voice's own strike does not.
    for (auto [text, value] : { std::pair { "Centre", 1 }, { "25% out", 26 }, { "50% out", 51 }, { "75% out", 76 }, { "Edge", 101 } })
        stepItem (strike, text, cell.strike == value, [value = value] (Step& s) { s.strike = (uint8_t) value; }, true);
    menu.addSubMenu ("Strike position", strike);

    juce::PopupMenu nudge;
    for (int value : { -40, -20, -10, 0, 10, 20, 40 })
    {
        const juce::String text = value == 0 ? juce::String ("On the grid")
                                             : (value < 0 ? "Early " : "Late ") + juce::String (std::abs (value)) + "%";
        // A nudge on a silent step is stored but leaves the step off.
        stepItem (nudge, text, cell.nudge == value, [value] (Step& s) { s.nudge = (int8_t) value; }, false);
    }
    menu.addSubMenu ("Nudge", nudge);

    menu.addSeparator();
    menu.addItem ("Clear recorded moves", hasMoves, false,
                  editAction (grid, [lane, step] (Pattern& p) { removeMoves (p, lane, step); }));
    // Recorded moves can sit on a step whose velocity is 0, so either one is enough to enable the
    // item, and the edit clears both.
    menu.addItem ("Clear step", cell.velocity > 0 || hasMoves, false, editAction (grid, [lane, step] (Pattern& p) {
                      p.steps[(size_t) lane][(size_t) step] = Step {};
                      removeMoves (p, lane, step);
                  }));
    return menu;
}

} // namespace tambrel
