/*
 * Turns mouse gestures on a step grid into edits of the song's current pattern and paints the grid
 * from a snapshot. A press picks a drag mode and its starting point, later drag events continue in
 * that mode, and the release clears it. Pattern changes from clicks and strokes meet in
 * editPattern, which edits under modelLock, commits, repaints and then notifies the owner. Several
 * callers already hold modelLock when they get there, which works because a JUCE CriticalSection
 * can be locked again by the same thread. Playhead and meter updates come in separately and
 * repaint small areas instead of the whole view.
 */
#include "editor/grid/GridView.h"

#include "editor/grid/GridMenus.h"
#include "editor/grid/GridPainter.h"
#include "engine/plugin/TambrelProcessor.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
const char* const laneNamesTip = "Click to play and select; M mutes. Right-click: row length, copy, paste, shift.";
const char* const stepCellsTip =
    "Click: on, accent, off. Drag to paint. Right-click for velocity, chance, repeats, flam, dead stroke, strike "
    "and nudge. Drag a row's last step edge to give it its own length.";

constexpr int muteBoxRight = 28; // presses up to here hit the mute box, further right the name
constexpr int pageTabsTop = 2;
constexpr int pageTabsBottom = 21;
constexpr float nameAuditionVelocity = 0.8f;

// Returns a reference into the live song, so the caller must hold modelLock for as long as it uses
// the result. The clamp keeps an out-of-range pattern number from indexing past the array.
Pattern& editedPatternOf (TambrelProcessor& p)
{
    return p.song.patterns[(size_t) std::clamp (p.editedPattern.load(), 0, numPatterns - 1)];
}

// The value editor's stroke height as 0..1: the bars' foot is 0, their top 1.
float barValueAt (int y)
{
    // Screen y grows downwards, hence the subtraction from the foot. A stroke that leaves the bars
    // stays at 0 or 1 instead of running out of range.
    return std::clamp ((float) (GridGeometry::barBottom - y) / (float) GridGeometry::barRange, 0.0f, 1.0f);
}

// Halves go away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3; the signed nudge value
// stays symmetrical that way.
int roundHalfAway (float v) { return (int) std::lround (v); }
} // namespace

GridView::GridView (TambrelProcessor& p) : processor (p) {}

GridView::~GridView()
{
    // JUCE 7 keeps a menu open after its target component is deleted; close ours with the view.
    if (menuShowing)
        juce::PopupMenu::dismissAllActiveMenus();
}

// Built afresh on each call from the current width, pattern length and page, so a resize or a
// length edit is picked up by the next mouse event.
GridGeometry GridView::geometry() const
{
    const juce::ScopedLock lock (processor.modelLock);
    return GridGeometry (getWidth(), editedPatternOf (processor).length, page);
}

bool GridView::transportPlaying() const
{
    return processor.playRequested.load() || processor.hostPlaying.load();
}

//==============================================================================
void GridView::editPattern (std::function<void (Pattern&)> fn)
{
    {
        // The edit and its version bump share one hold, so no other holder of the lock can see the
        // new content under the old number.
        const juce::ScopedLock lock (processor.modelLock);
        fn (editedPatternOf (processor));
        ++processor.song.version;
    }
    // Comes after the block above has given back its own hold. A caller such as stepClick or
    // laneSet still has an outer one, so the commit then runs with the lock held.
    processor.commitEdit();
    repaint();
    if (onEdit)
        onEdit();
}

// Neither index is checked here: callers pass a lane and step that already lie inside the
// pattern's arrays.
void GridView::paintStep (int lane, int step, int velocity)
{
    editPattern ([lane, step, velocity] (Pattern& pattern) {
        auto& cell = pattern.steps[(size_t) lane][(size_t) step];
        if (velocity > 0)
            cell.velocity = (uint8_t) velocity; // an accent keeps the step's chance, repeats and marks
        else
            cell = Step {}; // off clears the step; its recorded moves stay
    });
}

void GridView::toggleMute (int lane)
{
    {
        const juce::ScopedLock lock (processor.modelLock);
        ++processor.song.version;
        // Flips the lane's single bit and leaves the others alone: lane 3 toggles the value 8.
        // Mutes belong to the song, not to a pattern, so this does not go through editPattern.
        processor.song.mutes ^= (1u << lane);
    }
    processor.commitEdit();
    repaint();
    if (onEdit)
        onEdit();
}

void GridView::selectLane (int lane)
{
    // Selecting the lane that is already selected causes no repaint and no onSelect call.
    if (processor.selectedVoice == lane)
        return;
    processor.selectedVoice = lane;
    repaint();
    if (onSelect)
        onSelect();
}

void GridView::stepClick (int lane, int step, bool shift)
{
    // The cycle's next value is written to the step it was read from, in one hold.
    const juce::ScopedLock hold (processor.modelLock);
    // Shift gives a full accent whatever the step held. A plain click goes 0 to 96, 96 to 127 and
    // 127 to 0; a step shaped to another velocity, say 60, goes to 127 first.
    int velocity = 127;
    if (! shift)
    {
        const int current = editedPatternOf (processor).steps[(size_t) lane][(size_t) step].velocity;
        velocity = current == 0 ? 96 : (current < 127 ? 127 : 0);
    }

    // The rest of the stroke repeats this value, so a drag that starts by clearing a step goes on
    // clearing, and one that starts with an accent paints accents.
    paintValue = velocity;
    dragMode = dragPaint;
    dragLane = lane;
    lastPaintStep = step;
    paintStep (lane, step, velocity);

    // While the transport runs the lane itself plays the new hit soon enough.
    if (velocity > 0 && ! transportPlaying())
        processor.auditionVoice (lane, (float) velocity / 127.0f);
}

//==============================================================================
void GridView::mouseDown (const juce::MouseEvent& e)
{
    // Branches below that start no drag leave this as it is, so the moves that follow such a press
    // do nothing.
    dragMode = dragNone;

    const int x = e.x, y = e.y;
    const bool rightClick = e.mods.isPopupMenu();
    const auto geo = geometry();
    int patternLength = 0;
    {
        const juce::ScopedLock lock (processor.modelLock);
        patternLength = editedPatternOf (processor).length;
    }

    // Page tabs react only when the pattern is longer than one page. A press in this strip that
    // hits no tab falls through to the tests below.
    if (patternLength > GridGeometry::stepsPerPage && y >= pageTabsTop && y <= pageTabsBottom)
    {
        if (const int tab = geo.pageTabAt (x); tab >= 0)
        {
            page = tab;
            repaint();
            return;
        }
    }

    if (y >= GridGeometry::valueTabsTop && y <= GridGeometry::valueTabsTop + 21 && x >= GridGeometry::stepAreaLeft)
    {
        if (const int tab = geo.valueTabAt (x); tab >= 0)
        {
            valueTab = (uint8_t) tab;
            repaint();
        }
        // A press between the tabs ends here too, so it cannot reach the areas tested further
        // down.
        return;
    }

    if (y >= GridGeometry::valueEditorTop && x >= GridGeometry::stepAreaLeft)
    {
        const int step = geo.stepAt (x);
        if (x < getWidth() - GridGeometry::rightMargin && y <= GridGeometry::valueEditorBottom && step >= 0)
        {
            // The step and y kept here are the starting point of the line that mouseDrag draws to
            // its next position. Passing true marks a real press, which the on/off tabs and the
            // moves tab require.
            dragMode = dragValues;
            lastPaintStep = step;
            lastValueY = y;
            laneSet (step, y, true);
        }
        return;
    }

    if (! GridGeometry::inLaneRows (y))
        return;

    // The row test above has passed, so the division yields a lane that exists.
    const int lane = (y - GridGeometry::lanesTop) / GridGeometry::laneHeight;

    if (x >= GridGeometry::stepAreaLeft)
    {
        const int step = geo.stepAt (x);
        if (step < 0)
            return;

        // Runs before the button is looked at, so a right-click selects the lane as well, and so
        // does a press beyond the lane's last step.
        selectLane (lane);

        int laneLength = 0;
        {
            const juce::ScopedLock lock (processor.modelLock);
            laneLength = effectiveLaneLength (editedPatternOf (processor), lane);
        }
        const int edge = geo.cellBounds (lane, laneLength - 1).getRight();

        // The order matters. A right-click opens the menu even on the row's edge, and the edge
        // wins over the cell beneath it, so grabbing it does not also change the last step. Steps
        // past the lane's end ignore a left click.
        if (rightClick)
            showMenu (stepMenu (lane, step));
        else if (std::abs (x - edge) <= GridGeometry::rowEdgeReach)
        {
            dragMode = dragRowLength;
            dragLane = lane;
        }
        else if (step < laneLength)
            stepClick (lane, step, e.mods.isShiftDown());
        return;
    }

    if (rightClick)
        showMenu (rowMenu (lane));
    else if (x > muteBoxRight)
    {
        // Set directly, not through selectLane, which returns early for the current lane: a click
        // on a name repaints and calls onSelect even when that lane is already selected.
        processor.selectedVoice = lane;
        processor.auditionVoice (lane, nameAuditionVelocity);
        repaint();
        if (onSelect)
            onSelect();
    }
    else
        toggleMute (lane);
}

void GridView::mouseDrag (const juce::MouseEvent& e)
{
    const auto geo = geometry();

    if (dragMode == dragPaint)
    {
        // Only x counts: the stroke stays in the lane it started in.
        const int step = geo.stepAt (e.x);
        // Movement inside one cell is ignored, so the step just clicked is not painted again.
        if (step < 0 || step == lastPaintStep)
            return;
        // A fast stroke crosses several cells between two mouse events: paint every one.
        const juce::ScopedLock lock (processor.modelLock);
        // Cells past the lane's end are skipped, yet lastPaintStep still follows the mouse, so a
        // stroke that comes back continues from where it really was.
        const int laneLength = effectiveLaneLength (editedPatternOf (processor), dragLane);
        for (const int crossed : stepsCrossed (lastPaintStep, step))
            if (crossed < laneLength)
                paintStep (dragLane, crossed, paintValue);
        lastPaintStep = step;
    }
    else if (dragMode == dragRowLength)
    {
        // Holding x inside the step area lets the drag go on when the mouse leaves it: far to the
        // left on the first page still means step 0, a length of 1.
        const int x = std::clamp (e.x, GridGeometry::stepAreaLeft, getWidth() - GridGeometry::rightMargin - 1);
        const int step = geo.stepAt (x);
        // A length is one more than the index of its last step. Where x hits no cell, the length
        // runs to the end of the steps shown.
        const int length = std::clamp (step >= 0 ? step + 1 : geo.firstStep() + geo.getVisible(), 1, maxSteps);

        bool changed = false;
        {
            const juce::ScopedLock lock (processor.modelLock);
            changed = length != effectiveLaneLength (editedPatternOf (processor), dragLane);
        }
        // Mouse moves that stay within one column give the same length and commit nothing.
        if (changed)
        {
            const int lane = dragLane;
            // Back at the pattern's length the lane follows the pattern again.
            editPattern ([lane, length] (Pattern& pattern) {
                pattern.laneLength[(size_t) lane] = length == pattern.length ? 0 : length;
            });
        }
    }
    else if (dragMode == dragValues)
    {
        if (const int step = geo.stepAt (e.x); step >= 0)
        {
            // The bars between two mouse events get the values of a straight line between them.
            for (const int crossed : stepsCrossed (lastPaintStep, step))
            {
                // The divisor cannot be zero, since stepsCrossed returns nothing when both steps
                // are equal. From step 2 at y 100 to step 6 at y 60, step 3 lies 0.25 along and
                // gets y 90.
                const float along = (float) (crossed - lastPaintStep) / (float) (step - lastPaintStep);
                laneSet (crossed, juce::roundToInt (juce::jmap (along, (float) lastValueY, (float) e.y)), false);
            }
            // A purely vertical move crosses no step, so the loop above did nothing and the bar
            // under the mouse is set here.
            if (step == lastPaintStep)
                laneSet (step, e.y, false);
            lastPaintStep = step;
            lastValueY = e.y;
        }
    }
}

// Lists the steps after from, up to and including to, in the direction of travel: 3 to 6 gives 4,
// 5, 6 and 6 to 3 gives 5, 4, 3. Equal steps give an empty list.
std::vector<int> GridView::stepsCrossed (int from, int to)
{
    std::vector<int> steps;
    // Starts one step beside the target so that the loop yields just the target. For step 0 the
    // start is 1, because -1 would still count as no step.
    if (from < 0)
        from = to + (to > 0 ? -1 : 1); // no step before: only this one
    for (int s = from; s != to;)
    {
        s += to > from ? 1 : -1;
        steps.push_back (s);
    }
    return steps;
}

void GridView::mouseUp (const juce::MouseEvent&)
{
    dragMode = dragNone;
}

void GridView::mouseMove (const juce::MouseEvent& e)
{
    const int x = e.x, y = e.y;
    // Stays empty outside the lane rows, which clears the tip and, with the normal cursor, undoes
    // what an earlier position had set.
    juce::String tip;
    auto cursorType = juce::MouseCursor::NormalCursor;

    if (GridGeometry::inLaneRows (y))
    {
        const auto geo = geometry();
        if (x < GridGeometry::stepAreaLeft)
            tip = laneNamesTip;
        else if (geo.stepAt (x) >= 0)
        {
            tip = stepCellsTip;
            const int lane = (y - GridGeometry::lanesTop) / GridGeometry::laneHeight;
            int laneLength = 0;
            {
                const juce::ScopedLock lock (processor.modelLock);
                laneLength = effectiveLaneLength (editedPatternOf (processor), lane);
            }
            // Uses the same reach as mouseDown; keep the two alike, or the resize cursor would
            // show where a press does not start a length drag.
            if (std::abs (x - geo.cellBounds (lane, laneLength - 1).getRight()) <= GridGeometry::rowEdgeReach)
                cursorType = juce::MouseCursor::LeftRightResizeCursor;
        }
    }

    setTooltip (tip);
    setMouseCursor (cursorType);
}

//==============================================================================
void GridView::laneSet (int step, int y, bool press)
{
    // The value editor works on the selected voice's lane, not on one under the mouse. The clamp
    // makes the number fit the lane arrays.
    const int lane = std::clamp (processor.selectedVoice, 0, numLanes - 1);
    const float v = barValueAt (y);
    const int tab = valueTab;
    // The step is tested and edited in one hold: a document replaced in between would be
    // edited against a rule tested on the one before.
    const juce::ScopedLock hold (processor.modelLock);

    bool stepOn = false, hasMoves = false;
    Step before;
    {
        const auto& pattern = editedPatternOf (processor);
        if (step < 0 || step >= effectiveLaneLength (pattern, lane) || step >= maxSteps)
            return;
        before = pattern.steps[(size_t) lane][(size_t) step];
        stepOn = before.velocity > 0;
        hasMoves = hasMoveAt (pattern, lane, step);
    }

    // Handled before the test for a sounding step, so moves recorded on a silent step can be
    // removed too. Only a press removes them; dragging across the bars does not.
    if (tab == 7)
    {
        if (press && hasMoves)
            editPattern ([lane, step] (Pattern& pattern) { removeMoves (pattern, lane, step); });
        return;
    }

    // The value editor shapes steps that sound; it never turns one on or off.
    if (! stepOn || ((tab == 3 || tab == 4) && ! press))
        return;

    const auto write = [tab, v] (Step& cell) {
        switch (tab)
        {
            // The lower limit is 1, not 0, because a velocity of 0 would turn the step off. Half
            // height gives 63.5, rounded to 64.
            case 0: cell.velocity = (uint8_t) std::clamp (roundHalfAway (127.0f * v), 1, 127); break;
            // Moves in steps of 5: a height of 0.52 gives 10.4, rounded to 10, so 50.
            case 1: cell.chance = (uint8_t) std::clamp (5 * roundHalfAway (20.0f * v), 0, 100); break;
            // Splits the height into eight equal bands: 0.3 gives 2 + 1 = 3. The very top would
            // give 9 and is held at 8.
            case 2: cell.repeats = (uint8_t) std::clamp ((int) (8.0f * v) + 1, 1, 8); break;
            // Flips whatever the height. A drag calls laneSet again and again and would flip it
            // back and forth, which is why the check above lets these two tabs act on a press
            // only.
            case 3: cell.flam = ! cell.flam; break;
            case 4: cell.dead = ! cell.dead; break;
            // Since 0 is taken, the positions 0 to 100 are stored one higher, as 1 to 101: a
            // height of 0.525 gives 50, stored as 51.
            case 5:
                // The lowest strip of the bar hands the strike back to the voice's own position.
                cell.strike = v < 0.05f ? 0
                                        : (uint8_t) std::clamp (roundHalfAway ((v - 0.05f) / 0.95f * 100.0f) + 1, 1, 101);
                break;
            // Mid-height means no nudge, the foot -50 and the top 50; a height of 0.8 gives 30.
            case 6: cell.nudge = (int8_t) std::clamp (roundHalfAway ((v - 0.5f) * 100.0f), -50, 50); break;
            default: break;
        }
    };

    // A drag that stays on one value rewrites nothing: each commit hands the audio thread a
    // whole new document, so only a change is committed.
    Step after = before;
    // Tried on a copy first, then run again on the real cell. Both runs start from the same
    // content because the lock is held throughout, so even the flips come out alike.
    write (after);
    if (after == before)
        return;
    editPattern ([lane, step, write] (Pattern& pattern) { write (pattern.steps[(size_t) lane][(size_t) step]); });
}

//==============================================================================
juce::PopupMenu GridView::rowMenu (int lane)
{
    return buildRowMenu (*this, processor, lane);
}

juce::PopupMenu GridView::stepMenu (int lane, int step)
{
    return buildStepMenu (*this, processor, lane, step);
}

void GridView::showMenu (juce::PopupMenu menu)
{
    // Drawn by the editor's look; tied to this view, whose destructor closes it, and whose
    // items do nothing once the view is gone.
    menu.setLookAndFeel (&getLookAndFeel());
    // Set before the menu opens and cleared when it closes, so the destructor dismisses menus only
    // while this view has one up.
    menuShowing = true;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition().withDeletionCheck (*this),
                        [view = SafePointer<GridView> (this)] (int) {
                            // This can run after the view has been destroyed; the SafePointer is
                            // null by then.
                            if (view != nullptr)
                                view->menuShowing = false;
                        });
}

//==============================================================================
void GridView::setShownStep (int step)
{
    if (step == shownStep)
        return;
    // The old step is kept because its cells need repainting as well, to lose their playhead.
    const int previous = shownStep;
    shownStep = step;
    repaintPlayheadCells (previous);
    repaintPlayheadCells (step);
}

void GridView::repaintPlayheadCells (int step)
{
    // A negative step means no playhead is shown, and the remainder below would turn it into a
    // negative cell index.
    if (step < 0)
        return;

    const juce::ScopedLock lock (processor.modelLock);
    const auto& pattern = editedPatternOf (processor);
    const GridGeometry geo (getWidth(), pattern.length, page);
    // At step 18 a lane of length 12 shows its playhead on step 6 and a lane of length 16 on step
    // 2. The minimum of 1 prevents a division by zero.
    for (int lane = 0; lane < numLanes; ++lane)
    {
        // Each lane wraps at its own length, so its playing cell can sit in another column.
        const int laneStep = step % std::max (effectiveLaneLength (pattern, lane), 1);
        if (geo.isUsable (laneStep))
            repaint (GridPainter::cellPaintArea (geo.cellBounds (lane, laneStep)));
    }
}

void GridView::setLaneLevel (int lane, float level)
{
    if (lane < 0 || lane >= numLanes)
        return;
    const bool wasLit = GridPainter::meterLit (laneLevels[(size_t) lane]);
    // The new level is stored even when nothing is repainted, so the next paint for whatever
    // reason shows it. The LED itself is repainted only when it goes on or off, which keeps
    // frequent level updates cheap.
    laneLevels[(size_t) lane] = level;
    if (GridPainter::meterLit (level) != wasLit)
        repaint (GridPainter::meterLedArea (lane));
}

//==============================================================================
void GridView::paint (juce::Graphics& g)
{
    // What belongs to the processor's song is copied in one hold, so pattern, mutes and names
    // match each other. The drawing starts after the lock is released and cannot keep other
    // threads waiting.
    GridPainter::Frame frame;
    {
        const juce::ScopedLock lock (processor.modelLock);
        frame.pattern = editedPatternOf (processor);
        frame.mutes = processor.song.mutes;
        frame.voiceNames = processor.song.kit.voiceNames;
    }
    frame.width = getWidth();
    frame.page = page;
    frame.valueTab = valueTab;
    frame.selectedVoice = std::clamp (processor.selectedVoice, 0, numLanes - 1);
    frame.playingStep = shownStep;
    frame.laneLevels = laneLevels;
    frame.pictures = &pictures.get();
    frame.pixels = look::DevicePixels::of (g, *this);

    GridPainter::paint (g, frame);
}

} // namespace tambrel
