// The voice panel through the editor: its layout, the knobs' edits and auditions, the body,
// exciter and choke boxes, renaming, and recording knob moves into the playing step.

#include "editor/EditorRig.h"
#include "editor/voice/VoiceColour.h"
#include "editor/voice/VoicePanel.h"
#include "engine/calibration/LoudnessCalibration.h"

#include <cmath>

namespace tambrel::testing
{
namespace
{

// An editor whose processor renders blocks, with the voice panel's controls at hand.
struct PanelBench
{
    PanelBench()
    {
        rig.processor().prepareToPlay (sampleRate, blockSize);
        rig.tick();
    }

    VoicePanel& panel() { return *rig.find<VoicePanel>(); }

    ParamKnob& knob (int index)
    {
        auto* found = rig.find<ParamKnob> ([&] (ParamKnob& k) { return k.param == index && panel().isParentOf (&k); });
        EXPECT_NE (found, nullptr) << "knob " << index;
        return *found;
    }

    template <typename Type>
    Type& inPanel (std::function<bool (Type&)> matches)
    {
        auto* found = rig.find<Type> ([&] (Type& c) { return panel().isParentOf (&c) && matches (c); });
        EXPECT_NE (found, nullptr);
        return *found;
    }

    juce::ComboBox& boxWith (const juce::String& item)
    {
        return inPanel<juce::ComboBox> ([&] (juce::ComboBox& box) { return box.indexOfItemId (1) >= 0 && box.getItemText (0) == item; });
    }

    juce::Label& nameLabel()
    {
        return inPanel<juce::Label> ([] (juce::Label& l) { return l.isEditableOnDoubleClick(); });
    }

    VoiceSettings voice (int v)
    {
        return rig.readSong ([v] (const Song& s) { return s.kit.voices[(size_t) v]; });
    }

    uint64_t version() { return rig.readSong ([] (const Song& s) { return s.version; }); }

    // The edit was published: the audio side's pending copy is the document as it is now.
    bool published()
    {
        const juce::ScopedLock lock (rig.processor().modelLock);
        const auto* pending = rig.processor().snapshots.pending();
        return pending != nullptr && pending->version == rig.processor().song.version;
    }

    // Renders blocks and returns the left channel.
    std::vector<float> render (int samples)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        while ((int) out.size() < samples)
        {
            buffer.clear();
            rig.processor().processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return out;
    }

    // Whether a voice was heard in the next blocks: auditions sound at the first block's first
    // sample, though a slow exciter (a scrape) takes a few milliseconds to be heard.
    bool heardSomething()
    {
        const auto block = render (4 * blockSize);
        return std::any_of (block.begin(), block.end(), [] (float x) { return std::abs (x) > 1.0e-6f; });
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    EditorRig rig;
};

TEST (VoiceColour, EachVoiceHasItsDesignedAccent)
{
    for (int voice = 0; voice < numVoices; ++voice)
        EXPECT_EQ (voiceColour (voice), designedAccent (voice)) << "voice " << voice + 1;
    EXPECT_EQ (voiceColour (16), juce::Colour (0xff9be07a)) << "any voice from 12 on";
    EXPECT_EQ (voiceColour (-1), juce::Colour (0xff9be07a));
}

TEST (VoicePanel, LaysOutItsControlsOnTheCanvas)
{
    PanelBench bench;
    auto& panel = bench.panel();
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (920, 104, 346, 702));

    auto& play = bench.inPanel<juce::TextButton> ([] (juce::TextButton& b) { return b.getButtonText() == "Play"; });
    EXPECT_EQ (play.getBounds(), juce::Rectangle<int> (274, 16, 54, 28));
    EXPECT_EQ (bench.nameLabel().getBounds(), juce::Rectangle<int> (98, 18, 166, 24));
    EXPECT_EQ (bench.boxWith ("Membrane").getBounds(), juce::Rectangle<int> (18, 50, 152, 26));
    EXPECT_EQ (bench.boxWith ("Stick").getBounds(), juce::Rectangle<int> (176, 50, 152, 26));
    EXPECT_EQ (bench.boxWith ("No choke").getBounds(), juce::Rectangle<int> (18, 82, 310, 24));
    EXPECT_EQ (bench.rig.find<BodyView>()->getBounds(), juce::Rectangle<int> (18, 112, 310, 118));

    const struct
    {
        int index, x, y;
    } knobs[] {
        { param::pitch, 21, 299 },  { param::clamp, 276, 299 },   { param::position, 21, 401 },
        { param::vary, 276, 401 },  { param::wires, 21, 503 },    { param::rivets, 123, 503 },
        { param::feedback, 225, 503 }, { param::drive, 21, 605 }, { param::pan, 174, 605 },
    };
    for (const auto& k : knobs)
        EXPECT_EQ (bench.knob (k.index).getBounds(), juce::Rectangle<int> (k.x, k.y, 45, 80)) << k.index;

    for (int i = param::delaySend; i < param::count; ++i)
    {
        EXPECT_TRUE (bench.knob (i).getBounds().isEmpty()) << "the mixer page edits parameter " << i;
        EXPECT_TRUE (EditorRig::tooltipOf (bench.knob (i)).isEmpty());
    }
    EXPECT_EQ (EditorRig::tooltipOf (bench.knob (param::position)), "Where it's struck: centre to edge. Drag the picture too");
    EXPECT_EQ (bench.boxWith ("No choke").getItemText (4), "Choke group 4");
    EXPECT_EQ (EditorRig::tooltipOf (bench.nameLabel()), "Double-click to rename");

    EditorRig::savePicture ("voice-panel", bench.rig.snapshot().getClippedImage ({ 920, 104, 346, 702 }));
}

// The words of a knob's value text as the picture shows them, separated by at least a narrow
// space. A text too long for its knob loses its last words (for the pitch, the note name).
int wordsShown (const juce::Image& panel, juce::Rectangle<int> knob, float scale)
{
    const auto row = knob.withTop (knob.getBottom() - 13).toFloat() * scale;
    return wordsDrawn (panel, row.toNearestInt(), (int) (2.5f * scale));
}

TEST (VoicePanel, LongPitchAndTensionTextsShowWhole)
{
    PanelBench bench;
    {
        const juce::ScopedLock lock (bench.rig.processor().modelLock);
        auto& params = bench.rig.processor().song.kit.voices[0].params;
        params[param::pitch] = 1.0f;   // "10.00 kHz  D#8", the longest pitch text
        params[param::tension] = 0.0f; // "rises 12.0 st"
        params[param::decay] = 1.0f;   // "12.00 s"
    }
    bench.rig.tick();
    ASSERT_EQ (bench.knob (param::pitch).formatValue (bench.knob (param::pitch).value), "10.00 kHz  D#8");

    constexpr float scale = 2.0f;
    const auto image = bench.rig.snapshot (scale).getClippedImage (
        juce::Rectangle<int> (920, 104, 346, 702) * (int) scale);
    EditorRig::savePicture ("voice-panel-long-texts", image);

    const struct
    {
        int index, words;
    } rows[] { { param::pitch, 3 }, { param::tension, 3 }, { param::tone, 1 } };
    for (const auto& row : rows)
        EXPECT_EQ (wordsShown (image, bench.knob (row.index).getBounds(), scale), row.words)
            << bench.knob (row.index).formatValue (bench.knob (row.index).value);
}

// The lines of text in a band of a picture: runs of rows with ink, apart by at least the
// given number of empty rows (less than the gap between two lines, more than the one over an i).
int linesDrawn (const juce::Image& image, juce::Rectangle<int> band, int minimumGap)
{
    int lines = 0, gap = minimumGap;
    for (int y = band.getY(); y < band.getBottom(); ++y)
    {
        bool ink = false;
        for (int x = band.getX(); x < band.getRight() && ! ink; ++x)
            ink = image.getPixelAt (x, y).getPerceivedBrightness() > 0.45f;
        if (ink && gap >= minimumGap)
            ++lines;
        gap = ink ? 0 : gap + 1;
    }
    return lines;
}

TEST (VoicePanel, TheDescriptionKeepsToThreeLinesForEveryBodyAndExciter)
{
    PanelBench bench;
    constexpr float scale = 4.0f;
    // From under the body picture to just above the first section title.
    const auto band = juce::Rectangle<int> (920 + 18, 104 + 232, 310, 48) * (int) scale;
    int mostLines = 0;
    for (int body = 0; body < bodyCount; ++body)
        for (int exciter = 0; exciter < exciterCount; ++exciter)
        {
            {
                const juce::ScopedLock lock (bench.rig.processor().modelLock);
                bench.rig.processor().song.kit.voices[0].body = body;
                bench.rig.processor().song.kit.voices[0].exciter = exciter;
            }
            bench.panel().syncFromModel();
            const auto image = bench.rig.editor().createComponentSnapshot (band / (int) scale, true, scale);
            const int lines = linesDrawn (image, image.getBounds(), 5);
            EXPECT_LE (lines, 3) << bodyNames[body] << " struck by " << exciterNames[exciter];
            EXPECT_GE (lines, 2) << bodyNames[body] << " struck by " << exciterNames[exciter];
            mostLines = std::max (mostLines, lines);
            if (body == bodyCymbal && exciter == exciterClap)
                EditorRig::savePicture ("voice-description-cymbal-clap",
                                        bench.rig.snapshot (scale).getClippedImage (
                                            juce::Rectangle<int> (920, 104, 346, 300) * (int) scale));
        }
    EXPECT_EQ (mostLines, 3) << "the longest pairs take all three lines";
}

TEST (VoicePanel, EveryKnobGestureIsOneEditPerChange)
{
    PanelBench bench;
    auto& tone = bench.knob (param::tone);
    const float start = bench.voice (0).params[param::tone];

    auto before = bench.version();
    bench.rig.wheel (tone, { 22, 40 }, 1.0f);
    EXPECT_NEAR (bench.voice (0).params[param::tone], start + 0.05f, 1e-6f);
    EXPECT_EQ (bench.version(), before + 1);
    EXPECT_TRUE (bench.published());

    // Eight mouse moves of 5 pixels each: eight edits; the release then publishes the voice's
    // new loudness, measured before it is heard.
    before = bench.version();
    bench.rig.drag (tone, { 22, 40 }, { 22, 0 });
    EXPECT_NEAR (bench.voice (0).params[param::tone], start + 0.25f, 1e-6f);
    EXPECT_EQ (bench.version(), before + 8 + 1);
    EXPECT_TRUE (bench.published());

    before = bench.version();
    bench.rig.doubleClick (tone, { 22, 40 });
    EXPECT_EQ (bench.voice (0).params[param::tone], voiceParamTable[param::tone].defaultValue);
    EXPECT_EQ (bench.version(), before + 1 + 1);
    EXPECT_TRUE (bench.published());
}

TEST (VoicePanel, ReleasingAKnobAuditionsExceptTheMixSettingsAndWhileRecording)
{
    const struct
    {
        int index;
        bool recordMoves;
        bool heard;
    } rows[] {
        { param::pitch, false, true },  { param::hardness, false, true }, { param::rivets, false, true },
        { param::room, false, false },  { param::level, false, false },   { param::pan, false, false },
        { param::pitch, true, false },
    };

    for (const auto& row : rows)
    {
        PanelBench bench;
        ASSERT_FALSE (bench.heardSomething());
        bench.panel().recordMoves = row.recordMoves;
        bench.rig.drag (bench.knob (row.index), { 22, 40 }, { 22, 30 });
        EXPECT_EQ (bench.heardSomething(), row.heard) << "knob " << row.index << (row.recordMoves ? " recording" : "");
    }

    PanelBench bench;
    bench.rig.click (bench.inPanel<juce::TextButton> ([] (juce::TextButton& b) { return b.getButtonText() == "Play"; }),
                     { 10, 10 });
    EXPECT_TRUE (bench.heardSomething()) << "the Play button";
}

TEST (VoicePanel, EveryBodyAndExciterCanBeChosenAndIsHeardAtOnce)
{
    for (int choice = 0; choice < bodyCount + exciterCount; ++choice)
    {
        const bool isBody = choice < bodyCount;
        const int index = isBody ? choice : choice - bodyCount;
        // Voice 1 is a snare: a membrane hit with a stick, so every other choice is a change.
        PanelBench bench;
        bench.rig.processor().selectedVoice = 1;
        bench.rig.tick();
        ASSERT_EQ (bench.panel().shownVoice, 1);

        auto& box = bench.boxWith (isBody ? "Membrane" : "Stick");
        const auto before = bench.version();
        box.setSelectedId (index + 1, juce::sendNotificationSync);

        const auto voice = bench.voice (1);
        EXPECT_EQ (isBody ? voice.body : voice.exciter, index) << box.getItemText (index);
        const bool changed = index != 0;
        EXPECT_EQ (bench.version(), before + (changed ? 1u : 0u)) << box.getItemText (index);
        EXPECT_TRUE (bench.published());
        if (changed)
        {
            EXPECT_TRUE (bench.heardSomething()) << box.getItemText (index);
        }
        EXPECT_EQ (box.getSelectedId(), index + 1);
    }
}

TEST (VoicePanel, AChokeGroupChangeIsNeitherHeardNorReloaded)
{
    PanelBench bench;
    bench.rig.processor().selectedVoice = 4;
    bench.rig.tick();
    bench.knob (param::tone).value = 0.123f; // a reload would put the document's value back

    bench.boxWith ("No choke").setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (bench.voice (4).choke, 3);
    EXPECT_FALSE (bench.heardSomething());
    EXPECT_EQ (bench.knob (param::tone).value, 0.123f);
}

// The loudest 50 ms of a render, in dB.
float loudnessDb (const std::vector<float>& samples)
{
    float peak = 0.0f;
    return 20.0f * std::log10 (measureLoudness (samples.data(), (int) samples.size(), PanelBench::sampleRate, peak));
}

TEST (VoicePanel, ANewBodyIsHeardAtItsOwnCalibratedLoudnessRightAway)
{
    PanelBench bench;
    bench.boxWith ("Membrane").setSelectedId (bodyBell + 1, juce::sendNotificationSync);
    const float first = loudnessDb (bench.render (72000));

    // The processor's timer measures changed voices once edits have paused for 120 ms.
    juce::Thread::sleep (150);
    bench.rig.processor().timerCallback();
    bench.rig.processor().auditionVoice (0, 0.8f);
    const float settled = loudnessDb (bench.render (72000));

    EXPECT_NEAR (first, settled, 1.0f) << "the first hit must not wait for the timer's measurement of the bell";
}

TEST (VoicePanel, AKnobReleaseIsHeardAtTheLoudnessTheSequencerWillPlay)
{
    const struct
    {
        int index;
        float pixelsUp; // 200 pixels span the whole range
    } rows[] { { param::pitch, 100.0f }, { param::decay, 200.0f }, { param::feedback, 200.0f }, { param::hardness, -200.0f },
               { param::tone, 100.0f } };

    // Every hit the same, so that two hits differ only by their calibration; the voice's
    // parameter, when given, set as the processor's timer would leave it: measured.
    const auto prepare = [] (PanelBench& bench, int index = -1, float value = 0.0f) {
        {
            const juce::ScopedLock lock (bench.rig.processor().modelLock);
            auto& voice = bench.rig.processor().song.kit.voices[0];
            voice.params[param::vary] = 0.0f;
            if (index >= 0)
                voice.params[(size_t) index] = value;
            bench.rig.processor().song.humanize = 0.0f;
            bench.rig.processor().calibrateAllVoices();
            ++bench.rig.processor().song.version;
        }
        bench.rig.processor().commitEdit();
    };

    for (const auto& row : rows)
    {
        PanelBench turned;
        prepare (turned);
        const auto before = turned.version();
        turned.rig.drag (turned.knob (row.index), { 22, 40 }, { 22, 40 - row.pixelsUp });
        EXPECT_GT (turned.version(), before);
        const float released = loudnessDb (turned.render (72000));

        // The same voice as the sequencer plays it once the processor has measured it.
        PanelBench settled;
        prepare (settled, row.index, turned.voice (0).params[(size_t) row.index]);
        settled.rig.processor().auditionVoice (0, 0.8f);
        const float measured = loudnessDb (settled.render (72000));

        EXPECT_NEAR (released, measured, 0.5f) << voiceParamTable[row.index].key;
    }
}

TEST (VoicePanel, NamesCommitOnReturnAndFocusLossCutTo24Characters)
{
    PanelBench bench;
    auto& label = bench.nameLabel();
    const auto type = [&] (const juce::String& text) {
        bench.rig.doubleClick (label, { 20, 10 });
        auto* editor = label.getCurrentTextEditor();
        EXPECT_NE (editor, nullptr) << "a double-click opens the name for editing";
        if (editor != nullptr)
            editor->setText (text, false);
        return editor;
    };
    const auto pump = [] { EditorRig::runMessages(); };
    const auto name = [&] (int v) { return bench.rig.readSong ([v] (const Song& s) { return s.kit.voiceNames[(size_t) v]; }); };

    bench.rig.click (label, { 20, 10 });
    EXPECT_FALSE (label.isBeingEdited()) << "a single click does not edit";

    if (auto* editor = type ("Deep kick"))
    {
        const auto before = bench.version();
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pump();
        EXPECT_EQ (name (0), "Deep kick");
        EXPECT_EQ (bench.version(), before + 1);
        EXPECT_TRUE (bench.published());
    }

    if (auto* editor = type ("Kick drum with a very long name"))
    {
        EXPECT_TRUE (editor->hasKeyboardFocus (false));
        editor->giveAwayKeyboardFocus();
        pump();
        EXPECT_EQ (name (0), "Kick drum with a very lo");
        EXPECT_EQ (label.getText(), "Kick drum with a very lo") << "the label shows what was stored";
    }
}

TEST (VoicePanel, AHalfTypedNameBelongsToTheVoiceItWasTypedFor)
{
    const auto name = [] (PanelBench& bench, int v) {
        return bench.rig.readSong ([v] (const Song& s) { return s.kit.voiceNames[(size_t) v]; });
    };

    {
        // Another voice is selected while the name is open: the typed name is kept for voice 1.
        PanelBench bench;
        const auto other = name (bench, 3);
        bench.rig.doubleClick (bench.nameLabel(), { 20, 10 });
        ASSERT_NE (bench.nameLabel().getCurrentTextEditor(), nullptr);
        bench.nameLabel().getCurrentTextEditor()->setText ("Boom", false);

        bench.rig.processor().selectedVoice = 3;
        bench.panel().syncFromModel();
        EXPECT_EQ (name (bench, 0), "Boom");
        EXPECT_EQ (name (bench, 3), other);
        EXPECT_EQ (bench.nameLabel().getText(), other);
    }
    {
        // The selection moves on before the panel reloads; Return still renames the first voice.
        PanelBench bench;
        const auto other = name (bench, 3);
        bench.rig.doubleClick (bench.nameLabel(), { 20, 10 });
        auto* editor = bench.nameLabel().getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText ("Thud", false);
        bench.rig.processor().selectedVoice = 3;
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        EditorRig::runMessages();
        EXPECT_EQ (name (bench, 0), "Thud");
        EXPECT_EQ (name (bench, 3), other);
    }
    {
        // A set loaded while the name is open: the voice it was typed for is gone.
        PanelBench bench;
        bench.rig.doubleClick (bench.nameLabel(), { 20, 10 });
        ASSERT_NE (bench.nameLabel().getCurrentTextEditor(), nullptr);
        bench.nameLabel().getCurrentTextEditor()->setText ("Thud", false);
        bench.rig.processor().loadFactorySet (1);
        const auto loaded = name (bench, 0);
        bench.panel().syncFromModel();
        EXPECT_EQ (name (bench, 0), loaded);
        EXPECT_EQ (bench.nameLabel().getText(), loaded);
    }
}

TEST (VoicePanel, AHalfTypedNameIsKeptWhenTheWindowCloses)
{
    for (bool loadedSince : { false, true })
    {
        PanelBench bench;
        bench.rig.doubleClick (bench.nameLabel(), { 20, 10 });
        ASSERT_NE (bench.nameLabel().getCurrentTextEditor(), nullptr);
        bench.nameLabel().getCurrentTextEditor()->setText ("Boom", false);
        if (loadedSince)
            bench.rig.processor().loadFactorySet (1);
        const auto loaded = bench.rig.readSong ([] (const Song& s) { return s.kit.voiceNames[0]; });

        bench.rig.closeEditor();
        const auto name = bench.rig.readSong ([] (const Song& s) { return s.kit.voiceNames[0]; });
        EXPECT_EQ (name, loadedSince ? loaded : "Boom") << (loadedSince ? "a set loaded since" : "closed while typing");
    }
}

// Plays pattern 0 with only the kick: a hit on the first step of a lane three steps long.
struct MoveBench : PanelBench
{
    MoveBench()
    {
        {
            const juce::ScopedLock lock (rig.processor().modelLock);
            auto& song = rig.processor().song;
            auto& pattern = song.patterns[0];
            for (auto& lane : pattern.steps)
                for (auto& step : lane)
                    step.velocity = 0;
            pattern.moves.clear();
            pattern.laneLength[0] = 3;
            pattern.steps[0][0].velocity = 127;
            pattern.steps[0][0].chance = 100;
            song.humanize = 0.0f;
            song.kit.voices[0].params[param::vary] = 0.0f;
            song.kit.voices[0].params[param::room] = 0.0f;
            ++song.version;
        }
        rig.processor().commitEdit();
        rig.processor().editedPattern = 0;
        panel().recordMoves = true;
    }

    int step() { return rig.processor().playingAbsoluteStep.load(); }

    // Plays until the playhead stands on an absolute step that is the lane's given step.
    void playUntilLaneStep (int laneStepWanted, int after)
    {
        rig.processor().playRequested = true;
        for (int i = 0; i < 2000; ++i)
        {
            render (blockSize);
            if (rig.processor().playingPattern.load() == 0 && step() > after && step() % 3 == laneStepWanted)
                return;
        }
        ADD_FAILURE() << "the playhead never reached lane step " << laneStepWanted;
    }

    std::vector<Move> moves() { return rig.readSong ([] (const Song& s) { return s.patterns[0].moves; }); }

    static float peak (const std::vector<float>& samples)
    {
        float p = 0.0f;
        for (float x : samples)
            p = std::max (p, std::abs (x));
        return p;
    }
};

TEST (VoicePanel, KnobTurnsWhilePlayingRecordMovesOnTheLanesPlayingStep)
{
    MoveBench bench;
    const float ownLevel = bench.voice (0).params[param::level];
    const float ownPitch = bench.voice (0).params[param::pitch];

    // One lane cycle of three sixteenths at 96 BPM, before any move: the kick at its level.
    const int cycle = 3 * 7500;
    bench.playUntilLaneStep (2, 3);
    const float plain = MoveBench::peak (bench.render (cycle));

    // Pattern steps 3, 6, 9 ... are the kick lane's step 0.
    bench.playUntilLaneStep (0, 3);
    const int absolute = bench.step();
    bench.rig.wheel (bench.knob (param::level), { 22, 40 }, -40.0f);
    bench.rig.wheel (bench.knob (param::pitch), { 22, 40 }, 1.0f);
    bench.rig.wheel (bench.knob (param::pitch), { 22, 40 }, 1.0f);

    auto moves = bench.moves();
    ASSERT_EQ (moves.size(), 2u) << "two turns of one knob on one step update one move";
    EXPECT_EQ (moves[0], (Move { 0, 0, param::level, 0.0f })) << "absolute step " << absolute;
    EXPECT_EQ (moves[1].step, 0);
    EXPECT_EQ (moves[1].param, param::pitch);
    EXPECT_NEAR (moves[1].value, ownPitch + 0.1f, 1e-6f);
    EXPECT_EQ (bench.voice (0).params[param::level], ownLevel) << "the voice itself keeps its level";
    EXPECT_EQ (bench.voice (0).params[param::pitch], ownPitch);

    // The knobs show the step's moves in red while it plays.
    bench.rig.tick();
    EXPECT_TRUE (bench.knob (param::level).showsMove);
    EXPECT_EQ (bench.knob (param::level).value, 0.0f);

    // The same knob on the next step adds a second move.
    bench.playUntilLaneStep (1, bench.step());
    bench.rig.wheel (bench.knob (param::pitch), { 22, 40 }, -1.0f);
    moves = bench.moves();
    ASSERT_EQ (moves.size(), 3u);
    EXPECT_EQ (moves[2].step, 1);
    bench.rig.tick();
    EXPECT_FALSE (bench.knob (param::level).showsMove);
    EXPECT_EQ (bench.knob (param::level).value, ownLevel);

    // The recorded level plays back: the next cycles' hits are 30 dB down.
    bench.playUntilLaneStep (2, bench.step());
    const float moved = MoveBench::peak (bench.render (cycle));
    EXPECT_LT (moved, plain * 0.1f) << "plain " << plain << ", with the move " << moved;
}

TEST (VoicePanel, KnobTurnsChangeTheVoiceWhenTheEditedPatternIsNotPlaying)
{
    const struct
    {
        bool playing;
        int edited;
        const char* why;
    } rows[] { { false, 0, "stopped" }, { true, 5, "another pattern plays" } };

    for (const auto& row : rows)
    {
        MoveBench bench;
        if (row.playing)
            bench.playUntilLaneStep (0, 3);
        bench.rig.processor().editedPattern = row.edited;
        const float level = bench.voice (0).params[param::level];
        bench.rig.wheel (bench.knob (param::level), { 22, 40 }, -1.0f);
        EXPECT_NEAR (bench.voice (0).params[param::level], level - 0.05f, 1e-6f) << row.why;
        EXPECT_TRUE (bench.moves().empty()) << row.why;
    }
}

} // namespace
} // namespace tambrel::testing
