// The sixteen pattern buttons: what a click picks and queues in each mode, and how the edited,
// playing and queued patterns and the patterns with hits look.

#include "editor/EditorRig.h"
#include "editor/song/PatternButtons.h"

namespace tambrel::testing
{
namespace
{

// Renders audio blocks so the sequencer takes what was queued; returns the playing pattern.
int playBlocks (TambrelProcessor& processor, int blocks)
{
    // Blocks are two channels of 512 samples, the size the click test passes to prepareToPlay,
    // which has to run before this helper is used.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
        processor.processBlock (buffer, midi);
    // Read after the last block, because a queued pattern becomes the playing one inside
    // processBlock.
    return processor.playingPattern.load();
}

// The point is relative to the buttons component, as rig.click expects. For pattern 0, whose
// bounds are (2, 0, 29, 28), integer halving gives (16, 14).
juce::Point<float> centreOf (PatternButtons& buttons, int pattern)
{
    return buttons.buttonBounds (pattern).getCentre().toFloat();
}

// Buttons repeat every 33 pixels: 29 of button and 4 of gap. Button i starts at 2 + 33 * i, so
// button 15 starts at 497 and ends at 526, two pixels short of the 528 pixel width asserted first.
TEST (PatternButtons, GeometryLeavesFourPixelGapsThatPickNothing)
{
    EditorRig rig;
    auto& buttons = *rig.find<PatternButtons>();
    ASSERT_EQ (buttons.getWidth(), 528);

    EXPECT_EQ (buttons.buttonBounds (0), juce::Rectangle<int> (2, 0, 29, 28));
    EXPECT_EQ (buttons.buttonBounds (15), juce::Rectangle<int> (497, 0, 29, 28));

    int picks = 0;
    buttons.onChange = [&] { ++picks; };
    // Pattern 4 is far from every click below, so a click wrongly given to button 0, 1 or 15 would
    // change this value.
    rig.processor().editedPattern = 4;
    // 1 lies in the left margin, 32 and 34 in the gap between button 0 (which ends at 31) and
    // button 1 (which starts at 35), and 527 past the end of button 15.
    for (const float x : { 1.0f, 32.0f, 34.0f, 527.0f })
        rig.click (buttons, { x, 14.0f });
    EXPECT_EQ (picks, 0) << "a click in a gap picks nothing";
    EXPECT_EQ (rig.processor().editedPattern.load(), 4);
}

// Each case starts a fresh rig, clicks one button and checks three things in turn: the callback
// and edited pattern, the queue, and what the sequencer plays once blocks are rendered.
TEST (PatternButtons, AClickEditsAndQueuesInPatternModeAndOnlyEditsInSongMode)
{
    struct Case
    {
        const char* what;
        bool songMode, playing;
        // The song mode case holds -1 for the playing pattern because that value isn't compared:
        // the last step of the loop is skipped in song mode.
        int click, expectedQueued, expectedPlayingAfter;
    };
    // Before each click pattern 1 (index 0) is edited, queued and, when playing, plays.
    const Case cases[] {
        { "pattern mode, stopped: the pick plays once Play starts", false, false, 5, 5, 5 },
        { "pattern mode, playing: the pick waits for the playing pattern to end", false, true, 7, 7, 0 },
        { "song mode: only the edited pattern changes", true, false, 3, 0, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorRig rig;
        auto& processor = rig.processor();
        processor.prepareToPlay (48000.0, 512);
        {
            // Fields of the song are written under the model lock. Atomics of the processor, such
            // as playRequested and editedPattern, are set without it.
            const juce::ScopedLock lock (processor.modelLock);
            processor.song.songMode = c.songMode;
            processor.song.tempo = 60.0; // a bar lasts four seconds: no pattern ends during the test
        }
        // Called after the scope above has released the lock, the same order the other edits in
        // these tests follow.
        processor.commitEdit();
        if (c.playing)
        {
            processor.playRequested = true;
            // Confirms that pattern 0 really plays before the click. Otherwise the 0 expected
            // afterwards in the playing case would not show that the pick is waiting.
            ASSERT_EQ (playBlocks (processor, 2), 0);
        }

        auto& buttons = *rig.find<PatternButtons>();
        int picks = 0;
        buttons.onChange = [&] { ++picks; };
        rig.click (buttons, centreOf (buttons, c.click));

        EXPECT_EQ (picks, 1);
        EXPECT_EQ (processor.editedPattern.load(), c.click);
        // In song mode the queue has to stay at 0, its value before the click, although the edited
        // pattern moves to 3.
        EXPECT_EQ (processor.queuedPattern.load(), c.expectedQueued);

        if (! c.songMode)
        {
            // Starts the stopped case and changes nothing in the playing one. With the two blocks
            // before the click, at most 6 * 512 = 3072 samples run, 64 ms at 48 kHz, far less than
            // the four second bar, so pick 7 is still waiting while 0 plays.
            processor.playRequested = true;
            EXPECT_EQ (playBlocks (processor, 4), c.expectedPlayingAfter);
        }
    }
}

// The inner light of a button, left of its number: green in proportion to the glow.
int glowAt (const juce::Image& image, PatternButtons& buttons, int pattern)
{
    const auto b = buttons.buttonBounds (pattern);
    // Five pixels in from the left edge at half height, which keeps the sample clear of the number
    // in the middle.
    const auto pixel = image.getPixelAt (b.getX() + 5, b.getCentreY());
    // Subtracting red cancels grey: a pixel with equal channels gives 0 however bright it is. The
    // channels are widened to int first, so a reddish pixel gives a negative result and does not
    // wrap.
    return pixel.getGreen() - pixel.getRed();
}

// Patterns 0, 2 and 5 each get one role and 9 gets none, so the four can be compared within one
// picture. The state is set directly and no audio is rendered, so the sequencer can't move it on.
TEST (PatternButtons, EditedGlowsMostThenPlayingThenTheBlinkingQueuedOne)
{
    EditorRig rig;
    auto& processor = rig.processor();
    auto& buttons = *rig.find<PatternButtons>();
    processor.editedPattern = 0;
    processor.playingPattern = 2;
    processor.queuedPattern = 5;
    processor.playRequested = true;

    const auto render = [&] (int blinkCounter) {
        // The blink phase is set by hand just before painting, so the picture depends on this
        // counter and not on how many timer ticks have passed.
        buttons.blinkCounter = blinkCounter;
        return buttons.createComponentSnapshot (buttons.getLocalBounds(), true, 1.0f);
    };

    const auto blinkOn = render (3);
    EditorRig::savePicture ("pattern-buttons-edited-playing-queued", blinkOn);
    // Pattern 9 is neither edited, playing nor queued. Its glow is the baseline for the rest of
    // the test, which expects a dark queued button to equal it exactly.
    const int unlit = glowAt (blinkOn, buttons, 9);
    EXPECT_GT (glowAt (blinkOn, buttons, 0), glowAt (blinkOn, buttons, 2));
    EXPECT_GT (glowAt (blinkOn, buttons, 2), glowAt (blinkOn, buttons, 5));
    EXPECT_GT (glowAt (blinkOn, buttons, 5), unlit + 4);

    struct Case
    {
        const char* what;
        bool songMode, playing;
        int blinkCounter;
        bool queuedLit;
    };
    // A blink lasts 16 counts, lit for 0 to 7 and dark for 8 to 15, so 16 is lit again. The last
    // two cases use count 0, which falls in the lit half, so their darkness must come from the
    // stopped transport or from song mode.
    const Case cases[] {
        { "first half of the blink", false, true, 7, true },
        { "second half of the blink", false, true, 8, false },
        { "next blink", false, true, 16, true },
        { "nothing plays", false, false, 0, false },
        { "song mode", true, true, 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        {
            const juce::ScopedLock lock (processor.modelLock);
            processor.song.songMode = c.songMode;
        }
        processor.playRequested = c.playing;
        const auto image = render (c.blinkCounter);
        if (c.queuedLit)
            EXPECT_GT (glowAt (image, buttons, 5), unlit + 4);
        else
            EXPECT_EQ (glowAt (image, buttons, 5), unlit);
    }
}

TEST (PatternButtons, OnlyPatternsWithHitsShowTheContentDot)
{
    EditorRig rig;
    auto& processor = rig.processor();
    {
        const juce::ScopedLock lock (processor.modelLock);
        // Every pattern is emptied first, so that the hits and settings written below are the sole
        // content.
        for (auto& pattern : processor.song.patterns)
            resetPattern (pattern);
        processor.song.patterns[3].steps[7][40].velocity = 1;        // one quiet hit past the length
        processor.song.patterns[4].moves.push_back ({ 2, 3, 5, 0.7f }); // a move but no hit
        processor.song.patterns[4].laneLength[2] = 12;
        processor.song.patterns[5].steps[0][0].chance = 40;          // a step set up but off
    }
    // Moves the edited look to button 8, away from 0, 3, 4 and 5. Those four are compared with
    // each other and should differ in nothing but the dot.
    processor.editedPattern = 8;

    auto& buttons = *rig.find<PatternButtons>();
    const auto image = buttons.createComponentSnapshot (buttons.getLocalBounds(), true, 1.0f);
    EditorRig::savePicture ("pattern-buttons-content-dots", image);

    const auto dotBrightness = [&] (int pattern) {
        const auto b = buttons.buttonBounds (pattern);
        const float yo = pattern == 8 ? 0.5f : 0.0f;
        // For an unedited button this is 0 + 28 - 1.5 - 4.5 = 22, so the dot is sampled in pixel
        // row 22 of the button's centre column.
        return image.getPixelAt (b.getCentreX(), (int) (yo + 28.0f - 1.5f - 4.5f)).getBrightness();
    };

    // Button 0 was emptied and is the reference without a dot. Brightness runs from 0 to 1, so 0.3
    // is a clear step, while the 0.02 allowed below leaves room for rounding alone.
    EXPECT_GT (dotBrightness (3), dotBrightness (0) + 0.3f) << "a pattern with a hit shows its dot";
    EXPECT_NEAR (dotBrightness (4), dotBrightness (0), 0.02f) << "moves and lane lengths are no hits";
    EXPECT_NEAR (dotBrightness (5), dotBrightness (0), 0.02f) << "a step that is off is no hit";
}

TEST (PatternButtons, TheTimerRepaintsOnlyTheButtonsWhoseLookChanged)
{
    EditorRig rig;
    auto& processor = rig.processor();
    auto& buttons = *rig.find<PatternButtons>();
    processor.editedPattern = 0;
    processor.followPlaying = false; // the edited pattern stays while another plays
    // One tick takes in the state set above before the log is attached. Without it the first
    // logged tick could report those changes.
    rig.tick();
    RepaintLog log (buttons);

    // The buttons asked to be drawn again in one tick, by pattern.
    const auto repaintedAfterTick = [&] {
        // Cleared before the tick, so the result holds the requests of that tick alone. Each call
        // of this lambda advances the timer by one.
        log.clear();
        rig.tick();
        EXPECT_EQ (log.wholeRepaints, 0);
        std::vector<int> repainted;
        // Patterns are the outer loop, so the result is in ascending order whatever the order of
        // the requests. The break lists a button once even if several areas cover it.
        for (int i = 0; i < numPatterns; ++i)
            for (const auto& area : log.areas)
                if (area.contains (buttons.buttonBounds (i).getCentre()))
                {
                    // The whole picture, glow included (as far as the component reaches).
                    EXPECT_TRUE (area.contains (buttons.buttonBounds (i).expanded (3).getIntersection (buttons.getLocalBounds())))
                        << area.toString();
                    repainted.push_back (i);
                    break;
                }
        return repainted;
    };

    // Twenty ticks are more than a full blink of 16, so a blink that ran on while stopped would
    // show up here.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (repaintedAfterTick(), std::vector<int> {}) << "nothing changes while stopped";

    processor.editedPattern = 3;
    // Both ends of the change are needed: 0 loses the edited look and 3 gains it.
    EXPECT_EQ (repaintedAfterTick(), (std::vector<int> { 0, 3 }));

    // Pattern 2 plays, 5 is queued: 5 blinks on and off every eight ticks, nothing else moves.
    processor.playingPattern = 2;
    processor.queuedPattern = 5;
    processor.playRequested = true;
    // Starting the blink at 0 makes the tick numbers below equal to the counter. The first tick
    // then draws 2 and 5 in their new looks.
    buttons.blinkCounter = 0;
    EXPECT_EQ (repaintedAfterTick(), (std::vector<int> { 2, 5 }));
    std::vector<int> blinks;
    // Starts at 2 because the check above used up tick 1. The count passes 8 (dark), 16 (lit) and
    // 24 (dark), and each pass repaints button 5. If another button were repainted along with it,
    // that tick would not match and would be missing from the list.
    for (int tick = 2; tick <= 24; ++tick)
        if (repaintedAfterTick() == std::vector<int> { 5 })
            blinks.push_back (tick);
    EXPECT_EQ (blinks, (std::vector<int> { 8, 16, 24 }));

    // A hit written into pattern 9 shows its dot at the next tick.
    {
        const juce::ScopedLock lock (processor.modelLock);
        // Neither the version is raised nor commitEdit called, so the timer has to notice the hit
        // from the pattern's content.
        processor.song.patterns[9].steps[0][0].velocity = 100;
    }
    const auto dotted = repaintedAfterTick();
    EXPECT_NE (std::find (dotted.begin(), dotted.end(), 9), dotted.end());
}

} // namespace
} // namespace tambrel::testing
