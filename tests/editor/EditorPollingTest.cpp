// The editor's 33 ms poll: the transport buttons, the host tempo, follow mode, the three LCD
// lines and the grid's playhead, meters and page, with the processor played block by block
// the way an audio device would (no device is needed).

#include "editor/EditorRig.h"

namespace tambrel::testing
{
namespace
{

// The two UTF-8 bytes of a middle dot. They go through `fromUTF8` because a plain `const char*`
// given to `juce::String` is expected to be ASCII.
const juce::String dot = juce::String::fromUTF8 ("\xc2\xb7");

// Lets the expected lines be typed in ASCII, with `|` where the LCD shows the dot: "TEMPO | BPM"
// becomes "TEMPO · BPM".
juce::String lcd (const char* text)
{
    return juce::String (text).replace ("|", dot);
}

// Applies `change` and the version increment under one hold of `modelLock`, so no other holder of
// the lock can see the new content with the old version number. `change` therefore runs with the
// lock held.
void editDocument (TambrelProcessor& p, const std::function<void (Song&)>& change)
{
    {
        // The inner block ends the lock's scope, so `commitEdit` is called after this hold has
        // been released.
        const juce::ScopedLock lock (p.modelLock);
        change (p.song);
        ++p.song.version;
    }
    p.commitEdit();
}

// Plays the processor as an audio device would, in blocks of 512 samples at 48 kHz.
class AudioLoop
{
public:
    // Preparing here guarantees that it happens before the first block. The loop keeps a
    // reference, so the processor must outlive it.
    explicit AudioLoop (TambrelProcessor& p) : processor (p) { processor.prepareToPlay (48000.0, 512); }

    // One block is 512 / 48000 s, about 10.7 ms of audio. Nothing waits for real time, so seconds
    // of playing pass as fast as the processor can render them.
    void run (int blocks = 1)
    {
        for (int i = 0; i < blocks; ++i)
        {
            // The same MIDI buffer serves every block; events left in it from one block would be
            // fed in as input to the next.
            midi.clear();
            processor.processBlock (buffer, midi);
        }
    }

private:
    TambrelProcessor& processor;
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;
};

TEST (EditorPolling, PlayWithoutAnAudioDeviceFollowsThePlayheadAndFlipsGridPages)
{
    EditorRig rig { juce::AudioProcessor::wrapperType_Standalone };
    auto& p = rig.processor();
    auto& grid = *rig.find<GridView>();
    auto& play = *rig.button ("Play");
    AudioLoop audio (p);

    // Pattern 0 gets 48 steps so that it needs two grid pages. Patterns 0 and 2 differ in beats
    // and resolution, so the LCD's first line tells which of them is shown.
    editDocument (p, [] (Song& s) {
        s.patterns[0].length = 48;
        s.patterns[0].beatsPerBar = 4;
        s.patterns[0].resolution = 2;
        s.patterns[2].beatsPerBar = 3;
        s.patterns[2].resolution = 0;
    });
    p.editedPattern = 2; // the sequencer plays pattern 1 (index 0) first; follow mode brings the grid there
    rig.tick();
    // Read after the setup edit, as the baseline for the check at the end that ticks and playing
    // leave the document's version alone.
    const auto version = rig.readSong ([] (const Song& s) { return s.version; });
    EXPECT_EQ (rig.editor().getLcdLines(), juce::StringArray (lcd ("PATTERN | 3 BEATS | 1/8"), "STOPPED", lcd ("TEMPO | BPM")));
    EXPECT_EQ (play.getButtonText(), "Play");
    EXPECT_FALSE (play.getToggleState());

    // The click alone is followed by a tick but no audio block. That separates what the request
    // changes, the button, from what needs a published playhead: the LCD's second line and follow
    // mode.
    rig.click (play, { 8, 8 });
    rig.tick();
    EXPECT_EQ (play.getButtonText(), "Stop");
    EXPECT_TRUE (play.getToggleState());
    EXPECT_EQ (rig.editor().getLcdLines()[1], "STOPPED") << "no playhead has been published yet";
    EXPECT_EQ (p.editedPattern.load(), 2);

    audio.run();
    rig.tick();
    EXPECT_EQ (p.editedPattern.load(), 0) << "follow mode";
    // Patterns and steps are counted from 0 inside and from 1 on the LCD, so pattern 0 at step 0
    // reads P1 and STEP 01.
    EXPECT_EQ (rig.editor().getLcdLines(), juce::StringArray (lcd ("PATTERN | 4 BEATS | 1/16"), lcd ("PLAYING P1 | STEP 01"),
                                                              lcd ("TEMPO | BPM")));
    EXPECT_EQ (grid.getShownStep(), p.playingAbsoluteStep.load());
    // The length slider is found by its suffix. Showing 48 proves that it moved to pattern 0
    // together with the grid.
    EXPECT_EQ ((int) rig.find<juce::Slider> ([] (juce::Slider& s) { return s.getTextValueSuffix() == " steps"; })->getValue(), 48);

    // Through the second half of the 48 steps and round to the first again.
    bool sawSecondPage = false, cameBack = false;
    // The limit of 2000 blocks, some 21 s of audio, keeps the test from running for ever if the
    // page does not come back.
    for (int block = 0; block < 2000 && ! cameBack; ++block)
    {
        audio.run();
        rig.tick();
        const int step = p.playingStep.load();
        // A page holds 32 steps: 0 to 31 are on page 0, 32 to 47 on page 1. This is an ASSERT so
        // that one wrong page ends the test instead of failing again for each remaining block.
        ASSERT_EQ (grid.page, step > 31 ? 1 : 0) << "step " << step;
        EXPECT_EQ (rig.editor().getLcdLines()[1],
                   lcd ("PLAYING P1 | STEP ") + juce::String (step + 1).paddedLeft ('0', 2));
        // Page 0 counts as a return only after page 1 has been seen; the loop begins on page 0 and
        // would otherwise end at its first block.
        sawSecondPage = sawSecondPage || grid.page == 1;
        cameBack = sawSecondPage && grid.page == 0;
    }
    EXPECT_TRUE (cameBack);
    EditorRig::savePicture ("grid-playing", rig.snapshot());

    // Stopping takes the click, then a block in which the processor can act on it, then a tick
    // that shows the result.
    rig.click (play, { 8, 8 });
    audio.run();
    rig.tick();
    EXPECT_EQ (play.getButtonText(), "Play");
    EXPECT_FALSE (play.getToggleState());
    EXPECT_EQ (rig.editor().getLcdLines()[1], "STOPPED");
    EXPECT_EQ (grid.getShownStep(), -1);
    EXPECT_EQ (rig.readSong ([] (const Song& s) { return s.version; }), version) << "polling never edits";
}

// The playhead is written by hand instead of being played, so each row fixes exactly what the poll
// reads. A fresh editor per row keeps one row's state out of the next.
TEST (EditorPolling, LcdLinesReadAsTheMachineSaysThem)
{
    const auto vst3 = juce::AudioProcessor::wrapperType_VST3;
    const auto standalone = juce::AudioProcessor::wrapperType_Standalone;
    const struct
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool songMode, playing;
        // Patterns and steps count from 0, with -1 for no playhead. The rows cover the five
        // resolutions: 0 is 1/8, 1 is 1/8 T, 2 is 1/16, 3 is 1/16 T and 4 is 1/32.
        int edited, playingPattern, playingStep, beats, resolution;
        bool hostTempo;
        const char *mode, *play, *tempo;
    } rows[] {
        { standalone, false, false, 0, -1, -1, 4, 2, false, "PATTERN | 4 BEATS | 1/16", "STOPPED", "TEMPO | BPM" },
        { standalone, false, true, 0, 11, 4, 7, 1, false, "PATTERN | 7 BEATS | 1/8 T", "PLAYING P12 | STEP 05", "TEMPO | BPM" },
        { standalone, true, true, 3, 15, 63, 12, 4, false, "SONG | 12 BEATS | 1/32", "PLAYING P16 | STEP 64", "TEMPO | BPM" },
        { standalone, false, false, 5, 2, 9, 4, 3, true, "PATTERN | 4 BEATS | 1/16 T", "STOPPED", "TEMPO | BPM" },
        { vst3, false, false, 0, -1, -1, 3, 0, true, "PATTERN | 3 BEATS | 1/8", "STOPPED", "HOST TEMPO" },
        { vst3, true, true, 9, 9, 0, 4, 2, true, "SONG | 4 BEATS | 1/16", "PLAYING P10 | STEP 01", "HOST TEMPO" },
        // Playing, but the audio side has not published a playhead: the edited pattern is shown.
        { standalone, false, true, 6, -1, -1, 5, 1, false, "PATTERN | 5 BEATS | 1/8 T", "STOPPED", "TEMPO | BPM" },
    };
    for (const auto& row : rows)
    {
        EditorRig rig { row.wrapper, false };
        auto& p = rig.processor();
        // With follow mode on, the tick could change `editedPattern` and blur the difference
        // between the edited and the playing pattern.
        p.followPlaying = false;
        p.editedPattern = row.edited;
        // The pattern whose beats and resolution the LCD has to show. In the second row pattern 11
        // plays while 0 is edited, so the values go into 11; in the fourth a leftover playing
        // pattern 2 is ignored because nothing plays, and they go into 5.
        const int shown = row.playing && row.playingPattern >= 0 ? row.playingPattern : row.edited;
        editDocument (p, [&] (Song& s) {
            s.songMode = row.songMode;
            s.patterns[(size_t) shown].beatsPerBar = row.beats;
            s.patterns[(size_t) shown].resolution = row.resolution;
        });
        p.playRequested = row.playing;
        p.playingPattern = row.playingPattern;
        p.playingStep = row.playingStep;
        p.hostTempoActive = row.hostTempo;
        rig.tick();
        EXPECT_EQ (rig.editor().getLcdLines(), juce::StringArray (lcd (row.mode), lcd (row.play), lcd (row.tempo)))
            << row.mode << " / " << row.play;
    }
}

TEST (EditorPolling, EveryLcdLineShowsWholeInItsBox)
{
    EditorRig rig { juce::AudioProcessor::wrapperType_Standalone, false };
    auto& p = rig.processor();
    p.followPlaying = false;
    // Pattern index 15 at step 63 reads "PLAYING P16 | STEP 64", with two digits in both numbers.
    p.playRequested = true;
    p.playingPattern = 15;
    p.playingStep = 63;

    constexpr float scale = 2.0f;
    // The boxes of the first two LCD lines in the editor's unscaled coordinates; they are
    // multiplied by `scale` before being looked up in the snapshot.
    const juce::Rectangle<float> modeLine { 332.0f, 41.0f, 146.0f, 14.0f }, playLine { 332.0f, 57.0f, 146.0f, 14.0f };
    for (bool songMode : { false, true })
        for (int resolution = 0; resolution < 5; ++resolution)
            for (int beats : { 1, 4, 10, 11, 12 })
            {
                // Pattern 15 is edited because it is the one set as playing, and so the one the
                // mode line describes.
                editDocument (p, [&] (Song& s) {
                    s.songMode = songMode;
                    s.patterns[15].beatsPerBar = beats;
                    s.patterns[15].resolution = resolution;
                });
                rig.tick();
                const auto lines = rig.editor().getLcdLines();
                // The LCD well: nothing of a line may reach into the well beyond its box.
                const auto image = rig.editor().createComponentSnapshot ({ 0, 0, 520, 80 }, true, scale);
                if (songMode == false && resolution == 3 && beats == 12)
                    EditorRig::savePicture ("lcd-12-beats-sixteenth-triplets", image);

                for (const auto& [text, box] : { std::pair { lines[0], modeLine }, std::pair { lines[1], playLine } })
                {
                    const auto band = (box * scale).toNearestInt();
                    // The words found in the picture must be as many as the text has between
                    // spaces, the dots included: "PATTERN · 12 BEATS · 1/16 T" makes seven. A line
                    // that lost its end would come out short.
                    EXPECT_EQ (wordsDrawn (image, band, (int) (2.5f * scale)),
                               juce::StringArray::fromTokens (text, " ", "").size())
                        << text;
                    // A strip 4 pixels wide directly to the right of the box has to be empty,
                    // which catches a line that runs over its end.
                    EXPECT_EQ (wordsDrawn (image, band.withX (band.getRight()).withWidth ((int) (2.0f * scale)), 1), 0) << text;
                }
            }
}

TEST (EditorPolling, HostTempoIsShownWhileTheHostGivesOneAndTheDocumentsAfterwards)
{
    EditorRig rig { juce::AudioProcessor::wrapperType_VST3, false };
    auto& p = rig.processor();
    auto& tempo = *rig.find<TypeInSlider>();
    rig.tick();
    // Tempo and version together, so the comparison further down notices a host tempo written into
    // the document as well as a mere version change.
    const auto song = rig.readSong ([] (const Song& s) { return std::pair (s.tempo, s.version); });

    // The slider shows the host's tempo within its own steps and limits: 123.4 goes to the nearest
    // half, 123.5, while 310 and 20 stop at 300 and 30.
    const struct { double hostBpm, shown; } rows[] { { 123.4, 123.5 }, { 310.0, 300.0 }, { 20.0, 30.0 }, { 140.0, 140.0 } };
    for (const auto& row : rows)
    {
        p.hostTempoActive = true;
        p.currentBpm = row.hostBpm;
        rig.tick();
        EXPECT_FALSE (tempo.isEnabled());
        EXPECT_EQ (tempo.getValue(), row.shown) << row.hostBpm;
    }

    p.hostTempoActive = false;
    rig.tick();
    EXPECT_TRUE (tempo.isEnabled());
    EXPECT_EQ (tempo.getValue(), song.first) << "the document's tempo again once the host stops telling one";
    EXPECT_EQ (rig.editor().getLcdLines()[2], lcd ("TEMPO | BPM"));
    EXPECT_EQ (rig.readSong ([] (const Song& s) { return std::pair (s.tempo, s.version); }), song);

    // In the standalone program the same flag must have no effect: the slider stays usable and
    // does not take the 150.
    EditorRig standalone { juce::AudioProcessor::wrapperType_Standalone, false };
    standalone.processor().hostTempoActive = true;
    standalone.processor().currentBpm = 150.0;
    standalone.tick();
    EXPECT_TRUE (standalone.find<TypeInSlider>()->isEnabled());
    EXPECT_NE (standalone.find<TypeInSlider>()->getValue(), 150.0);
}

TEST (EditorPolling, WhileTheHostPlaysPlayShowsStopAndCannotBePressed)
{
    EditorRig rig { juce::AudioProcessor::wrapperType_VST3, false };
    rig.processor().hostPlaying = true;
    rig.tick();
    // Looked up after the tick, because the button is found by its text and that has just become
    // "Stop". The reference stays good when the text changes back below.
    auto& play = *rig.button ("Stop");
    EXPECT_TRUE (play.getToggleState());
    EXPECT_FALSE (play.isEnabled());

    rig.processor().hostPlaying = false;
    rig.tick();
    EXPECT_EQ (play.getButtonText(), "Play");
    EXPECT_TRUE (play.isEnabled());
}

TEST (EditorPolling, FollowModeTakesThePlayingPatternWithinOneTickAndOnlyWhenOn)
{
    const struct { bool follow; int playing, edited; } rows[] {
        { true, 6, 6 }, { false, 6, 1 }, { true, 20, 15 }, // a pattern number out of range is clamped
    };
    for (const auto& row : rows)
    {
        EditorRig rig { juce::AudioProcessor::wrapperType_Undefined, false };
        auto& p = rig.processor();
        // The length slider is checked against the length of the pattern expected to be edited, so
        // it has to follow the grid to pattern 6 in the first row.
        editDocument (p, [] (Song& s) { s.patterns[6].length = 40; });
        // Starting from pattern 1 makes both outcomes visible: with Follow the tick must leave it,
        // without Follow it must stay. Index 20 has to end at 15, the last pattern.
        p.editedPattern = 1;
        p.followPlaying = row.follow;
        p.playRequested = true;
        p.playingPattern = row.playing;
        p.playingStep = 3;
        rig.tick();
        EXPECT_EQ (p.editedPattern.load(), row.edited) << row.playing;
        const auto length = rig.readSong ([&] (const Song& s) { return s.patterns[(size_t) row.edited].length; });
        EXPECT_EQ ((int) rig.find<juce::Slider> ([] (juce::Slider& s) { return s.getTextValueSuffix() == " steps"; })
                       ->getValue(),
                   length);
    }
}

TEST (EditorPolling, GridPageFollowsOnlyLongPatternsAndOnlyInFollowMode)
{
    EditorRig rig { juce::AudioProcessor::wrapperType_Undefined, false };
    auto& p = rig.processor();
    auto& grid = *rig.find<GridView>();
    editDocument (p, [] (Song& s) { s.patterns[0].length = 48; });
    p.playRequested = true;
    p.playingPattern = 0;

    // Step 40 is past the first 32, so the grid has to turn to page 1 by itself.
    p.playingStep = 40;
    rig.tick();
    EXPECT_EQ (grid.page, 1);

    p.followPlaying = false;
    // Step 5 belongs to page 0, so a grid that still followed would turn back here.
    p.playingStep = 5;
    rig.tick();
    EXPECT_EQ (grid.page, 1) << "without Follow the page stays where the user put it";

    // Follow is still off, yet the page must change: with 32 steps page 1 no longer exists.
    editDocument (p, [] (Song& s) { s.patterns[0].length = 32; });
    rig.tick();
    EXPECT_EQ (grid.page, 0) << "a pattern of 32 steps or fewer has one page";
}

TEST (EditorPolling, LaneMetersMoveOnlyBeyondTheirThreshold)
{
    EditorRig rig { juce::AudioProcessor::wrapperType_Undefined, false };
    auto& p = rig.processor();
    auto& grid = *rig.find<GridView>();
    rig.tick();

    // The shown level is still 0 here, and stays 0 because the change is too small. The climb
    // below therefore starts from 0 as well.
    p.voiceMeters[3] = 0.002f;
    rig.tick();
    EXPECT_EQ (grid.getLaneLevel (3), 0.0f) << "a difference of 0.002 is not shown";

    // Rising by 0.0015 a tick, the shown level follows every second tick.
    std::vector<bool> followed;
    // The difference is taken from the level last shown, not from the last meter value. 0.0015 is
    // too little, 0.003 is shown, 0.0045 is again only 0.0015 away, and 0.006 is shown. Comparing
    // with the previous tick instead would leave a slow rise unseen.
    float meter = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        meter += 0.0015f;
        p.voiceMeters[3] = meter;
        rig.tick();
        // Exact equality is intended: once a change is shown, the lane takes the meter's value
        // itself, without smoothing.
        followed.push_back (grid.getLaneLevel (3) == meter);
    }
    EXPECT_EQ (followed, (std::vector<bool> { false, true, false, true }));
}

TEST (EditorPolling, WhatTheTicksRepaintAddsUpToTheWholePictureWhilePlaying)
{
    // The editor is painted once whole, then, as a window's peer would, only where each tick
    // asks; after three seconds of playing the picture must be the one a whole repaint gives.
    for (bool mixer : { false, true })
    {
        SCOPED_TRACE (mixer ? "Mixer page" : "Grid page");
        EditorRig rig { juce::AudioProcessor::wrapperType_Undefined, false };
        auto& editor = rig.editor();
        editor.setVisible (true); // repaints reach it as they would a window
        editor.showPage (mixer);
        AudioLoop audio (rig.processor());
        rig.processor().playRequested = true;
        rig.tick();

        // Without areas the whole editor is painted. With them the clip region keeps every other
        // pixel as earlier ticks left it, so anything a tick changed without asking for a repaint
        // stays out of date in `screen`.
        const auto paintInto = [&] (juce::Image& image, const juce::RectangleList<int>* areas) {
            juce::Graphics g (image);
            if (areas != nullptr)
                g.reduceClipRegion (*areas);
            editor.paintEntireComponent (g, true);
        };
        juce::Image screen (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
        paintInto (screen, nullptr);

        // Logging starts after the first full painting, so the repaints asked for during setup are
        // not counted.
        RepaintLog log (editor);
        int repaintedTicks = 0;
        for (int tick = 0; tick < 90; ++tick)
        {
            // Three blocks are 32 ms of audio, close to one poll interval; 90 ticks make about 2.9
            // s.
            audio.run (3);
            // Cleared right before the tick, so that the areas painted below are the ones this
            // tick asked for.
            log.clear();
            rig.tick();
            juce::RectangleList<int> areas;
            for (const auto& area : log.areas)
                areas.add (area);
            // Whole repaints are counted apart from the list of areas, so they have to be added as
            // the editor's full bounds.
            if (log.wholeRepaints > 0)
                areas.add (editor.getLocalBounds());
            if (! areas.isEmpty())
            {
                ++repaintedTicks;
                paintInto (screen, &areas);
            }
        }
        EXPECT_GT (repaintedTicks, 30) << "the meters and the playhead move while it plays";

        // Painted after the last tick with no state changed in between, so a difference of more
        // than the small tolerance means that some tick left part of the picture out.
        juce::Image whole (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
        paintInto (whole, nullptr);
        int differing = 0;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                if (! colourNear (screen.getPixelAt (x, y), whole.getPixelAt (x, y), 2))
                    ++differing;
        EXPECT_EQ (differing, 0);
        if (differing > 0)
        {
            EditorRig::savePicture (mixer ? "ticks-mixer-repainted" : "ticks-grid-repainted", screen);
            EditorRig::savePicture (mixer ? "ticks-mixer-whole" : "ticks-grid-whole", whole);
        }
    }
}

} // namespace
} // namespace tambrel::testing
