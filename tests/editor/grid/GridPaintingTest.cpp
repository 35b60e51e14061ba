// What the step grid draws, sampled with a tolerance from pictures of the whole editor, the
// playhead driven by the processor's own blocks, and how little a playhead move repaints.

#include "editor/grid/GridPainter.h"
#include "editor/grid/GridTestSupport.h"

namespace tambrel::testing
{
namespace
{

// Sets up patterns through a GridRig, renders the whole editor into an image and compares sampled
// pixels with expected colours. Picture takes that image once, when built, so the state under test
// has to be in place before it. Playhead tests either set the shown step directly or run audio
// blocks through playUntilStep and then tick the editor, which carries the processor's step to the
// grid. Repaint tests read the areas gathered by a RepaintLog instead of pixels. The last test
// also saves its images to be looked at.
constexpr int lane = 2;
// Off cells alternate by beats of four steps: (step / 4) % 2 picks offOdd for steps 4 to 7 and 12
// to 15, offEven for the others of a 16-step bar.
const juce::Colour offEven { 0xff1b1d20 }, offOdd { 0xff16181a }, playingOff { 0xff2b2f33 }, pastEnd { 0xff0e0f10 };

// The centre of a lit cell: base, two glows, the body and the shine's hot centre, one over another.
juce::Colour litCentre (juce::Colour base, juce::Colour c, float t)
{
    // At t = 1 this colour is laid on with alpha 1, so an accent's centre is c taken 70% towards
    // white and the base no longer matters. At lower t the base and the layers beneath still show
    // through, which makes their order count.
    const auto hot = c.interpolatedWith (juce::Colours::white, 0.7f * t);
    return base.overlaidWith (c.withAlpha (0.08f * t))
        .overlaidWith (c.withAlpha (0.14f * t))
        .overlaidWith (c.withAlpha (0.12f + 0.68f * t))
        .overlaidWith (hot.withAlpha (0.3f + 0.7f * t));
}

// The image stays as it was at construction, but cell positions are asked of the live grid at each
// call. Sample a page's cells before the grid turns to another page, or the points no longer match
// the image.
struct Picture
{
    explicit Picture (GridRig& rig) : g (rig), image (rig.rig.snapshot()) {}

    juce::Colour at (juce::Point<float> gridPoint) { return g.rig.pixelAt (image, g.onCanvas (gridPoint)); }
    juce::Colour cell (int l, int s) { return at (g.cellCentre (l, s)); }

    // The brightest pixel of a grid area, as the eye finds a text's colour.
    float brightest (juce::Rectangle<int> area)
    {
        // Brightness here is the largest of red, green and blue over 255, so coloured text counts
        // as much as white text of the same strength.
        float best = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = std::max (best, at ({ (float) x, (float) y }).getBrightness());
        return best;
    }

    // How far red stands out over green anywhere in a grid area.
    int reddest (juce::Rectangle<int> area)
    {
        // Starting at 0 makes an area with no reddish pixel give 0, never a negative number.
        int best = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto colour = at ({ (float) x, (float) y });
                best = std::max (best, (int) colour.getRed() - (int) colour.getGreen());
            }
        return best;
    }

    GridRig& g;
    juce::Image image;
};

// Runs the processor in blocks of 512 samples until it reports the wanted step or a later one. The
// cap of 4000 blocks, about 43 seconds at 48 kHz, ends the loop if playback never gets there.
// Reaching the cap raises no failure here, so a caller that depends on the step has to check it.
void playUntilStep (TambrelProcessor& p, int absoluteStep)
{
    p.prepareToPlay (48000.0, 512);
    p.playRequested = true;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4000 && p.playingAbsoluteStep.load() < absoluteStep; ++block)
        p.processBlock (buffer, midi);
}

TEST (GridPainting, CellsShowVelocityLengthAndMoves)
{
    GridRig g;
    const auto c = designedAccent (lane);
    g.setPattern ([] (Pattern& p) {
        p.steps[lane] = {};
        p.steps[lane][8].velocity = 96;
        p.steps[lane][12].velocity = 127;
        p.moves.push_back ({ lane, 2, 1, 0.5f }); // on an off step: only the red marker
        p.laneLength[lane + 1] = 5;
        p.steps[lane + 1] = {};
        p.steps[lane + 1][9].velocity = 127; // past the lane's length: drawn flat
    });
    g.rig.processor().selectedVoice = lane;
    Picture pic (g);

    EXPECT_TRUE (colourNear (pic.cell (lane, 0), offEven)) << "an off step on an even beat";
    EXPECT_TRUE (colourNear (pic.cell (lane, 4), offOdd)) << "an off step on an odd beat";
    // Velocity 96 gives t = 0.18 + 0.55 * (96 / 127)^2, about 0.49. The accent below is expected
    // at t = 1, not at the 0.73 this formula would give for 127.
    EXPECT_TRUE (colourNear (pic.cell (lane, 8), litCentre (offEven, c, 0.18f + 0.55f * std::pow (96.0f / 127.0f, 2.0f))))
        << "velocity 96";
    EXPECT_TRUE (colourNear (pic.cell (lane, 12), litCentre (offEven, c, 1.0f))) << "an accent";
    EXPECT_TRUE (colourNear (pic.cell (lane, 2), offEven)) << "moves leave the cell dark";

    // The marker is sampled 4 pixels in from the top right corner of the cell's body, with a wider
    // tolerance of 40.
    const auto inner2 = g.grid.cellBounds (lane, 2).toFloat().reduced (2.0f, 3.0f);
    EXPECT_TRUE (colourNear (pic.at ({ inner2.getRight() - 4.0f, inner2.getY() + 4.0f }), juce::Colour (0xffff5547), 40))
        << "the move marker";

    EXPECT_TRUE (colourNear (pic.cell (lane + 1, 9), pastEnd));
    // A length of 5 ends with step index 4, so the mark is looked for one pixel inside that cell's
    // right edge.
    const float edge = (float) g.grid.cellBounds (lane + 1, 4).getRight();
    EXPECT_TRUE (colourNear (pic.at ({ edge - 1.0f, (float) GridGeometry::rowTop (lane + 1) + 12.0f }), designedAccent (lane + 1)))
        << "the lane's own length is marked at its last step";

    // The selected lane's value bars: full for the accent, a base line for an off step.
    EXPECT_TRUE (colourNear (pic.at ({ g.cellCentre (0, 12).x, 470.0f }), c.interpolatedWith (juce::Colours::white, 0.35f), 30));
    EXPECT_TRUE (colourNear (pic.at ({ g.cellCentre (0, 0).x, 542.5f }), juce::Colour (0xff23262a)));
}

TEST (GridPainting, PlayheadFollowsEachLanesOwnLength)
{
    GridRig g;
    g.setPattern ([] (Pattern& p) {
        p.steps[lane] = {};
        p.steps[lane + 1] = {};
        p.laneLength[lane + 1] = 5;
    });
    auto& processor = g.rig.processor();
    playUntilStep (processor, 13);
    const int step = processor.playingAbsoluteStep.load();
    // The step must lie in the pattern's first pass of 16, because it is used below as a cell
    // index without wrapping.
    ASSERT_GE (step, 13);
    ASSERT_LT (step, 16);
    ASSERT_EQ (processor.playingPattern.load(), 0);

    g.rig.tick(); // the editor's timer hands the playhead to the grid
    ASSERT_EQ (g.grid.getShownStep(), step);
    {
        Picture pic (g);
        EXPECT_TRUE (colourNear (pic.cell (lane, step), playingOff));
        // For step 13 the five-step lane lights cell 13 % 5 = 3, while its cell 13 stays flat
        // because it is past the lane's end.
        EXPECT_TRUE (colourNear (pic.cell (lane + 1, step % 5), playingOff)) << "a lane of its own length 5";
        EXPECT_TRUE (colourNear (pic.cell (lane + 1, step), pastEnd));
        EXPECT_TRUE (colourNear (pic.cell (lane, step - 1), ((step - 1) / 4) % 2 == 1 ? offOdd : offEven));
        EXPECT_TRUE (colourNear (pic.cell (lane + 1, step), pastEnd));
    }

    // No further block is processed here: the tick alone has to take the playhead away once play
    // is no longer requested.
    processor.playRequested = false;
    g.rig.tick();
    Picture stopped (g);
    EXPECT_TRUE (colourNear (stopped.cell (lane, step), (step / 4) % 2 == 1 ? offOdd : offEven)) << "no playhead while stopped";
}

TEST (GridPainting, PlayheadMoveRepaintsOnlyTheCellsItLeavesAndEnters)
{
    GridRig g;
    g.setPattern ([] (Pattern& p) { p.laneLength[5] = 5; });
    g.grid.setShownStep (12);

    // Attached after the playhead is put on step 12, so the log holds just the move from 12 to 13.
    RepaintLog log (g.grid);
    g.grid.setShownStep (13);

    EXPECT_EQ (log.wholeRepaints, 0);
    // Two areas per lane, the cell left and the cell entered. Lane 5 has five steps, so its pair
    // is 12 % 5 = 2 and 13 % 5 = 3. Count and membership are compared, which leaves the order of
    // the repaints open.
    std::vector<juce::Rectangle<int>> expected;
    for (int l = 0; l < numLanes; ++l)
        for (int s : { 12, 13 })
            expected.push_back (GridPainter::cellPaintArea (g.grid.cellBounds (l, l == 5 ? s % 5 : s)));
    EXPECT_EQ (log.areas.size(), expected.size());
    for (const auto& area : log.areas)
        EXPECT_NE (std::find (expected.begin(), expected.end(), area), expected.end()) << area.toString();

    const int gridPixels = g.grid.getWidth() * g.grid.getHeight();
    EXPECT_LT (log.pixelCount(), gridPixels / 10) << "repainted " << log.pixelCount() << " of " << gridPixels << " pixels";

    log.clear();
    g.grid.setShownStep (13);
    EXPECT_TRUE (log.areas.empty()) << "an unchanged playhead repaints nothing";

    // Driven by the editor's timer while the processor plays: a tick that moves the playhead
    // repaints cells, never the whole grid.
    auto& processor = g.rig.processor();
    // This first tick takes the grid from the hand-set step 13 to the processor's own step.
    // Clearing the log afterwards keeps that jump out of the measurement.
    playUntilStep (processor, 2);
    g.rig.tick();
    log.clear();
    // The target is one past the step playing now, so the next tick has a move to show and the log
    // cannot stay empty.
    playUntilStep (processor, processor.playingAbsoluteStep.load() + 1);
    g.rig.tick();
    EXPECT_EQ (log.wholeRepaints, 0);
    EXPECT_FALSE (log.areas.empty());
    EXPECT_LT (log.pixelCount(), gridPixels / 10);
    log.clear();

    // A lane meter repaints its LED only when the LED turns on or off.
    g.grid.setLaneLevel (4, 0.5f);
    // 0.5 lights the LED and 0.6 leaves it lit, so the two calls together must log a single area.
    g.grid.setLaneLevel (4, 0.6f);
    ASSERT_EQ (log.areas.size(), 1u);
    EXPECT_EQ (log.areas[0], GridPainter::meterLedArea (4));
}

TEST (GridPainting, MutedLaneNameIsDimmed)
{
    GridRig g;
    const auto nameArea = [] (int l) { return juce::Rectangle<int> (40, GridGeometry::rowTop (l) + 1, 98, 23); };
    const auto muteBox = [] (int l) { return juce::Rectangle<int> (4, GridGeometry::rowTop (l) + 4, 18, 15); };
    // Kept for the comparisons after the click: its image still shows lane 7 unmuted.
    Picture before (g);
    const float unmuted = before.brightest (nameArea (7));

    // The point lies inside lane 7's mute box, which spans x 4 to 22 and 4 to 19 pixels below the
    // row's top.
    g.rig.click (g.grid, { 12.0f, (float) GridGeometry::rowTop (7) + 12.0f });
    Picture after (g);
    EXPECT_LT (after.brightest (nameArea (7)), unmuted * 0.75f);
    // The neighbouring lane is the control: muting lane 7 must not change how lane 8's name is
    // drawn.
    EXPECT_NEAR (after.brightest (nameArea (8)), before.brightest (nameArea (8)), 0.02f);
    EXPECT_GT (after.reddest (muteBox (7)), 100) << "the M turns red";
    EXPECT_LT (before.reddest (muteBox (7)), 20);
}

// Fills the pattern by arithmetic on lane and step, so each run draws the same picture with many
// step features combined.
void fillBusyPattern (Pattern& p, int length)
{
    p.length = length;
    for (int l = 0; l < numLanes; ++l)
        for (int s = 0; s < length; ++s)
        {
            // Remainders 0 and 1 pass, two steps in every five: lane 0 sets steps 0, 3, 5, 8 and
            // so on. Skipped steps keep what the pattern already held.
            if ((s * 7 + l * 3) % 5 > 1)
                continue;
            auto& step = p.steps[(size_t) l][(size_t) s];
            // The remainder is 0 to 91, so velocities run from 36 to 127: a step set here is
            // always on.
            step.velocity = (uint8_t) (36 + ((s * 13 + l * 29) % 92));
            step.repeats = (uint8_t) ((s + l) % 6 == 0 ? 3 : 1);
            step.flam = (s + 2 * l) % 7 == 0;
            step.dead = (s + l) % 9 == 0;
            step.chance = (uint8_t) ((s + l) % 4 == 0 ? 50 : 100);
            step.nudge = (int8_t) ((s + l) % 5 == 0 ? 20 : 0);
            step.strike = (uint8_t) (s % 3 == 0 ? 51 : 0);
        }
    p.laneLength[6] = 12;
    p.laneLength[11] = 7;
    // Lane 0's step 3 is on and carries two moves. Lane 4's step 10 is skipped above, since (70 +
    // 12) % 5 is 2, so its move falls on a step this function does not turn on.
    p.moves = { { 0, 3, 1, 0.5f }, { 0, 3, 2, 0.5f }, { 4, 10, 1, 0.2f } };
}

TEST (GridPainting, BusyPatternPictures)
{
    for (int length : { 16, 64 })
    {
        GridRig g;
        g.setPattern ([&] (Pattern& p) { fillBusyPattern (p, length); });
        {
            const juce::ScopedLock lock (g.rig.processor().modelLock);
            g.rig.processor().song.mutes = 1u << 9;
        }
        g.rig.processor().selectedVoice = 0;
        g.grid.setShownStep (5);
        g.grid.setLaneLevel (0, 0.5f);

        // 16 steps make one page of 32, 64 steps make two.
        for (int page = 0; page * 32 < length; ++page)
        {
            g.grid.page = page;
            const auto image = g.rig.snapshot();
            EditorRig::savePicture ("grid-busy-" + juce::String (length) + "-page" + juce::String (page + 1),
                                    image.getClippedImage (g.grid.getBoundsInParent()));

            // Every cell of the page shows its step: lit when on, dark when off, flat past its lane's length.
            Picture pic (g);
            const auto pattern = g.pattern();
            for (int l = 0; l < numLanes; ++l)
                for (int s = 32 * page; s < std::min (length, 32 * page + 32); ++s)
                {
                    // Averaging the cell's interior, 4 pixels in from each side, keeps a small
                    // mark from deciding whether the cell counts as lit.
                    const auto cell = g.grid.cellBounds (l, s).reduced (4);
                    float sum = 0.0f;
                    for (int y = cell.getY(); y < cell.getBottom(); ++y)
                        for (int x = cell.getX(); x < cell.getRight(); ++x)
                            sum += pic.at ({ (float) x, (float) y }).getBrightness();
                    const float brightness = sum / (float) (cell.getWidth() * cell.getHeight());
                    // A lane length below 1 means the lane has none of its own and runs for the
                    // pattern's length.
                    const int laneLength = pattern.laneLength[(size_t) l] >= 1 ? pattern.laneLength[(size_t) l] : length;
                    SCOPED_TRACE ("lane " + std::to_string (l + 1) + " step " + std::to_string (s + 1));
                    // The end of the lane is tested before the velocity, because a step beyond it
                    // may be on: lane 11 has 7 steps, yet its step 9 gets velocity 104 and must
                    // still be drawn flat.
                    if (s >= laneLength)
                        EXPECT_TRUE (colourNear (pic.cell (l, s), pastEnd));
                    else if (pattern.steps[(size_t) l][(size_t) s].velocity > 0)
                        EXPECT_GT (brightness, 0.3f) << "a step that is on is lit";
                    else
                        EXPECT_LT (brightness, 0.25f) << "a step that is off is dark (the playhead's a little lighter)";
                }
            // The muted lane's name is dimmed.
            const auto nameArea = [] (int l) { return juce::Rectangle<int> (40, GridGeometry::rowTop (l) + 1, 98, 23); };
            EXPECT_LT (pic.brightest (nameArea (9)), pic.brightest (nameArea (8)) * 0.75f);

            // The value bars of the selected lane with each tab, for the eye.
            g.rig.click (g.grid, { g.grid.geometry().valueTabX (length == 16 ? 6 : 7) + 20.0f, 445.0f });
        }
        // Taken after the last page's tab click, so it shows that tab's value bars; for 64 steps
        // the grid is on its second page.
        const auto nudgeOrMoves = g.rig.snapshot();
        EditorRig::savePicture ("grid-busy-" + juce::String (length) + (length == 16 ? "-nudge" : "-moves"),
                                nudgeOrMoves.getClippedImage (g.grid.getBoundsInParent()));
    }
}

} // namespace
} // namespace tambrel::testing
