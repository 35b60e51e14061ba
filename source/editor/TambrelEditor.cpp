/*
 * Builds the plug-in's window, turns its controls' callbacks into edits of the shared song, and
 * polls the processor about 30 times a second to show what is playing. An edit goes through
 * editSong, which changes the song under the model lock, raises its version and then calls
 * commitEdit. In the other direction timerCallback watches songGeneration and reloads the controls
 * through syncFromModel, without notifications, so that showing a value does not count as editing
 * it. The play, fill and queue requests and the playhead are atomics, used without the lock. The
 * controls sit in fixed canvas units, and one transform fits them to the window.
 */
#include "editor/TambrelEditor.h"

#include "editor/EditorCanvas.h"
#include "editor/files/PresetMenu.h"
#include "editor/files/SetFileActions.h"
#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/transport/PlayingMoves.h"
#include "engine/plugin/TambrelProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tambrel
{

namespace
{
const juce::Colour ledGreen { 0xff6fe39a };
const juce::Colour ledRed { 0xffff5547 };

// The transport row's Room and Soft from the document (the effects panel has their twins).
void showRoom (juce::Slider& room, juce::Slider& soft, const Song& song)
{
    // The song keeps fractions and the knobs show percent: 0.35 becomes 35. Setting them silently
    // matters, since a notification would write the value back as a new edit. The caller holds the
    // model lock.
    room.setValue (100.0f * song.roomSize, juce::dontSendNotification);
    soft.setValue (100.0f * song.roomDamp, juce::dontSendNotification);
}
} // namespace

// The controls are set up first; syncFromModel and the timer come at the end because both reach
// into nearly all of them.
TambrelEditor::TambrelEditor (TambrelProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      patternButtons (p),
      gridView (p),
      voicePanel (p),
      songStrip (p),
      mixerView (p)
{
    setLookAndFeel (&look);
    addAndMakeVisible (content);

    presetButton.onClick = [this] { showPresetMenu(); };
    presetButton.getProperties().set (look::property::lcd, true);
    presetButton.setTooltip ("Factory sets, kits only, and your own files");
    content.addAndMakeVisible (presetButton);

    // A click does not light the button itself: showTransport sets its state from the processor,
    // so it is also right when the host starts or stops.
    playButton.setClickingTogglesState (false);
    playButton.onClick = [this] { playClicked(); };
    playButton.setColour (juce::TextButton::buttonOnColourId, ledGreen);
    content.addAndMakeVisible (playButton);

    tempoSlider.setSliderStyle (juce::Slider::LinearBar);
    tempoSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // A tempo outside 30 to 300 is shown at the nearer limit; the song keeps its own value until
    // the slider is moved.
    tempoSlider.setRange (30.0, 300.0, 0.5);
    tempoSlider.getProperties().set (look::property::seg, true);
    tempoSlider.getProperties().set (look::property::digits, 4);
    tempoSlider.setDoubleClickReturnValue (true, 120.0);
    content.addAndMakeVisible (tempoSlider);
    tempoSlider.onValueChange = [this] { tempoChanged(); };
    tempoSlider.setTooltip (processor.isStandalone()
                                ? "Tempo: drag up and down, or right-click to type an exact value"
                                : "Tempo: the DAW's when it tells us one. Otherwise drag, or right-click to type an exact value");

    setupKnob (swingKnob, "Swing", "%", 50.0, 75.0, 1.0, 50.0);
    swingKnob.onValueChange = [this] { swingChanged(); };
    swingKnob.setTooltip ("Swing for the whole song; a pattern can have its own");
    setupKnob (humanKnob, "Human", "%", 0.0, 100.0, 1.0, 0.0);
    humanKnob.onValueChange = [this] { humanChanged(); };
    humanKnob.setTooltip ("Humanize: every hit drifts a few milliseconds and a little in force, as a player's would "
                          "(up to 10 ms)");
    setupKnob (roomKnob, "Room", "%", 0.0, 100.0, 1.0, 35.0);
    roomKnob.onValueChange = [this] { roomChanged(); };
    roomKnob.setTooltip ("The room the mics are in, from a small booth to a big live room. Each voice's Room dial "
                         "sets how much of it it gets");
    setupKnob (softKnob, "Soft", "%", 0.0, 100.0, 1.0, 45.0);
    softKnob.onValueChange = [this] { softChanged(); };
    softKnob.setTooltip ("The room's surfaces: hard and bright (0) to soft and dark (100)");
    setupKnob (volumeKnob, "Volume", " dB", -60.0, 6.0, 0.1, 0.0);
    volumeKnob.setTooltip ("Volume");
    volumeKnob.setNumDecimalPlacesToDisplay (1);
    // Volume goes to the host's parameter through this attachment and not through editSong, so it
    // has no onValueChange here. The attachment also gives the knob the parameter's own range and
    // reports a drag to the host as a gesture.
    volumeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.parameterState, "volume", volumeKnob);

    for (auto* modeButton : { &patternModeButton, &songModeButton })
    {
        // Which of the two is lit comes from song.songMode in syncFromModel, so they cannot both
        // be on after a click.
        modeButton->setClickingTogglesState (false);
        modeButton->setColour (juce::TextButton::buttonOnColourId, ledGreen);
        content.addAndMakeVisible (*modeButton);
    }
    patternModeButton.setButtonText ("Ptn");
    patternModeButton.onClick = [this] { patternModeClicked(); };
    songModeButton.onClick = [this] { songModeClicked(); };
    patternModeButton.setTooltip ("Play the pattern you pick; a new pick starts when the playing one ends");
    songModeButton.setTooltip ("Play the song chain below");

    patternButtons.onChange = [this] { patternPicked(); };
    content.addAndMakeVisible (patternButtons);

    followButton.setClickingTogglesState (false);
    followButton.setTooltip ("The grid follows the pattern that's playing");
    followButton.onClick = [this] { followClicked(); };
    // The flag lives in the processor, so an editor that is closed and opened again shows the
    // choice as it was left.
    followButton.setToggleState (processor.followPlaying, juce::dontSendNotification);
    followButton.setColour (juce::TextButton::buttonOnColourId, ledGreen);
    content.addAndMakeVisible (followButton);

    fillButton.setTooltip ("Play this pattern's fill once, at the end of the pattern playing now");
    fillButton.onClick = [this] { fillClicked(); };
    recButton.setTooltip ("While this pattern plays, turning a dial records the move on the selected row's playing step");
    recButton.setColour (juce::TextButton::buttonOnColourId, ledRed);
    recButton.setButtonText ("Rec");
    recButton.onClick = [this] { recClicked(); };
    copyButton.onClick = [this] { copyClicked(); };
    pasteButton.onClick = [this] { pasteClicked(); };
    clearButton.onClick = [this] { clearClicked(); };
    for (auto* button : { &fillButton, &recButton, &copyButton, &pasteButton, &clearButton })
        content.addAndMakeVisible (*button);

    lengthSlider.setSliderStyle (juce::Slider::IncDecButtons);
    lengthSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 78, 26);
    lengthSlider.setRange (1.0, 64.0, 1.0);
    lengthSlider.setTextValueSuffix (" steps");
    lengthSlider.onValueChange = [this] { lengthChanged(); };
    lengthSlider.setTooltip ("The pattern's length in steps (up to 64)");
    content.addAndMakeVisible (lengthSlider);

    // The ids are the resolution plus 1, because a JUCE combo box keeps id 0 for "nothing
    // selected". Resolution 4 is therefore id 5, and stepLengthChosen takes the 1 off again.
    for (int resolution = 0; resolution < 5; ++resolution)
        stepLengthBox.addItem (juce::String (stepLengthNames[resolution]) + " steps", resolution + 1);
    stepLengthBox.onChange = [this] { stepLengthChosen(); };
    stepLengthBox.setTooltip ("How long a step is: eighths, sixteenths, thirty-seconds or triplets");

    // Here the id is the number of beats itself, which starts at 1 and so needs no shift.
    for (int beats = 1; beats <= 12; ++beats)
        beatsBox.addItem (juce::String (beats) + " beats a bar", beats);
    beatsBox.onChange = [this] { beatsChosen(); };
    beatsBox.setTooltip ("Where the bar lines fall (a beat is a quarter note)");

    // Id 1 stands for the song's swing, stored as -1 in the pattern. The other ids are the
    // percentages themselves, 50 to 74, so they cannot collide with it.
    swingBox.addItem ("Song's swing", 1);
    for (int swing = 50; swing <= 74; swing += 2)
        swingBox.addItem ("Swing " + juce::String (swing) + "%", swing);
    swingBox.onChange = [this] { swingChosen(); };

    // Id 1 is "no fill", stored as -1, and pattern n of the menu has id n + 1. Pattern 1 is thus
    // id 2 and is stored as index 0, which is id - 2.
    fillBox.addItem ("No fill", 1);
    for (int pattern = 1; pattern <= numPatterns; ++pattern)
        fillBox.addItem ("Fill: pattern " + juce::String (pattern), pattern + 1);
    fillBox.onChange = [this] { fillChosen(); };
    fillBox.setTooltip ("The pattern Fill plays once in place of this one");

    for (auto* box : { &stepLengthBox, &beatsBox, &swingBox, &fillBox })
        content.addAndMakeVisible (*box);

    // A click in the grid may select another voice, so the panel reloads its dials from the song.
    gridView.onSelect = [this] { voicePanel.syncFromModel(); };
    gridView.onEdit = [this] { patternButtons.repaint(); };
    content.addAndMakeVisible (gridView);

    voicePanel.onChange = [this] { gridView.repaint(); };
    content.addAndMakeVisible (voicePanel);

    songStrip.onChange = [] {};
    content.addAndMakeVisible (songStrip);

    // Added without being made visible, because the editor opens on the grid page; showPage swaps
    // the two.
    content.addChildComponent (mixerView);
    mixerView.onSelect = [this] {
        voicePanel.syncFromModel();
        gridView.repaint();
    };
    // The room's size and softness have twin controls, the transport row's Room and Soft and the
    // effects panel's Size and Soft: an edit on either side refreshes the other, so neither shows
    // a stale value nor moves from one.
    mixerView.getFxPanel().onRoomChange = [this] {
        // The callback may read the song only under the lock, and showRoom sets the knobs
        // silently, so the panel's edit does not come back as a second one.
        const juce::ScopedLock lock (processor.modelLock);
        showRoom (roomKnob, softKnob, processor.song);
    };
    // Each new handler wraps the one set earlier. The capture copies the old function before the
    // assignment replaces it; calling twin->onValueChange from inside would recurse without end.
    // This loop must therefore stay below the lines that give both knobs their handlers.
    for (auto* twin : { &roomKnob, &softKnob })
        twin->onValueChange = [this, edit = twin->onValueChange] {
            edit();
            mixerView.getFxPanel().syncFromModel();
        };

    for (auto* pageButton : { &gridButton, &mixerButton })
    {
        pageButton->setClickingTogglesState (false);
        pageButton->setColour (juce::TextButton::buttonOnColourId, ledGreen);
        content.addAndMakeVisible (*pageButton);
    }
    gridButton.setTooltip ("The pattern grid, the selected voice and the song");
    mixerButton.setTooltip ("The mixer: a strip per voice with pads, sends and EQ, and the global effects");
    gridButton.onClick = [this] { showPage (false); };
    mixerButton.onClick = [this] { showPage (true); };
    gridButton.setToggleState (true, juce::dontSendNotification);

    // The limits are 0.6 and 1.5 times the 1280 x 820 canvas, so both have its proportions and a
    // corner drag can reach either without breaking the ratio.
    canvasConstrainer.setSizeLimits (minEditorWidth, minEditorHeight, maxEditorWidth, maxEditorHeight);
    canvasConstrainer.setFixedAspectRatio ((double) canvasWidth / (double) canvasHeight);
    setConstrainer (&canvasConstrainer);
    // The second argument adds the corner component that CanvasConstrainer looks for among the
    // editor's children.
    setResizable (true, true);

    // Stays empty when no display is known, which gives the full canvas. With a user area 800
    // pixels high the scale is (800 - 80) / 820 = 0.878, and the window opens 1123 pixels wide.
    std::optional<int> userAreaHeight;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userAreaHeight = display->userArea.getHeight();
    const auto size = initialEditorSize (userAreaHeight);
    setSize (size.x, size.y);

    fileDialogs = std::make_unique<FrameworkSetFileDialogs> (*this, fileChooser);

    // Fills the controls before the first tick. 33 ms between ticks is about 30 updates a second.
    syncFromModel();
    startTimer (33);
}

TambrelEditor::~TambrelEditor()
{
    // A host writing touch automation would keep "volume" touched if the knob went while held.
    if (volumeAttachment != nullptr && volumeKnob.getThumbBeingDragged() >= 0)
        if (auto* volume = processor.parameterState.getParameter ("volume"))
            volume->endChangeGesture();
    stopTimer();
    // The look is a member and goes before the base component does. JUCE expects no component to
    // be using a LookAndFeel when it is destroyed.
    setLookAndFeel (nullptr);
}

// Gives a knob its shared style and its own range. It runs before the caller attaches
// onValueChange, so moving the initial 0 into a range such as 50 to 75 edits nothing.
void TambrelEditor::setupKnob (juce::Slider& slider, const juce::String& name, const juce::String& suffix,
                               double min, double max, double interval, double defaultValue)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setName (name);
    slider.setRange (min, max, interval);
    slider.setTextValueSuffix (suffix);
    slider.setDoubleClickReturnValue (true, defaultValue);
    slider.getProperties().set (look::property::alu, true);
    content.addAndMakeVisible (slider);
}

void TambrelEditor::resized()
{
    // The content keeps the canvas size at any window size, and only its transform changes, so the
    // numbers below are canvas units and not pixels. In a window of 1600 x 820 the scale is 1 and
    // the content starts at x = 160.
    content.setBounds (0, 0, canvasWidth, canvasHeight);
    content.setTransform (canvasPlacement (getWidth(), getHeight()).transform());

    tempoSlider.setBounds (188, 19, 134, 42);
    presetButton.setBounds (330, 19, 148, 18);
    playButton.setBounds (498, 38, 56, 30);
    patternModeButton.setBounds (560, 38, 54, 30);
    songModeButton.setBounds (620, 38, 54, 30);
    gridButton.setBounds (700, 38, 64, 30);
    mixerButton.setBounds (770, 38, 66, 30);

    // The global knobs stand 77 units apart.
    int knobX = 866;
    // The fifth knob starts at 866 + 4 * 77 = 1174 and ends at 1244, inside the canvas width of
    // 1280. A sixth at this spacing would not fit.
    for (auto* knob : { &swingKnob, &humanKnob, &roomKnob, &softKnob, &volumeKnob })
    {
        knob->setBounds (knobX, 9, 70, 76);
        knobX += 77;
    }

    patternButtons.setBounds (24, 112, 528, 28);
    fillButton.setBounds (562, 112, 50, 28);
    recButton.setBounds (616, 112, 60, 28);
    copyButton.setBounds (680, 112, 54, 28);
    pasteButton.setBounds (738, 112, 54, 28);
    clearButton.setBounds (796, 112, 54, 28);

    lengthSlider.setBounds (14, 156, 150, 26);
    lengthSlider.setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_Vertical);
    stepLengthBox.setBounds (172, 156, 130, 26);
    beatsBox.setBounds (310, 156, 134, 26);
    swingBox.setBounds (452, 156, 128, 26);
    fillBox.setBounds (588, 156, 150, 26);
    followButton.setBounds (746, 156, 80, 26);

    gridView.setBounds (14, 190, 892, 548);
    songStrip.setBounds (14, 746, 892, 60);
    voicePanel.setBounds (920, 104, 346, 702);
    // This area overlaps the grid, the song strip, the voice panel and the two pattern rows above
    // them, so those must be hidden while the mixer shows.
    mixerView.setBounds (14, 104, 1252, 702);
}

void TambrelEditor::showPage (bool mixer)
{
    const bool grid = ! mixer;

    mixerView.setVisible (mixer);
    gridView.setVisible (grid);
    songStrip.setVisible (grid);
    voicePanel.setVisible (grid);

    gridButton.setToggleState (grid, juce::dontSendNotification);
    mixerButton.setToggleState (mixer, juce::dontSendNotification);

    // The page coming into view is refreshed here, because edits made on one page do not all reach
    // the other while it is hidden.
    if (mixer)
    {
        mixerView.syncFromModel();
    }
    else
    {
        voicePanel.syncFromModel();
        gridView.repaint();
    }

    // These controls lie between y = 112 and y = 182, inside the mixer's area, which starts at y =
    // 104.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &fillButton, &recButton, &copyButton, &pasteButton, &clearButton, &followButton, &patternButtons,
             &lengthSlider, &stepLengthBox, &beatsBox, &swingBox, &fillBox })
        c->setVisible (grid);

    // The static background differs between the pages.
    repaint();
}

void TambrelEditor::syncFromModel()
{
    // Held for the whole refresh, so the controls show one state of the song. The lock is
    // re-entrant, which lets updatePatternControls take it again below.
    const juce::ScopedLock lock (processor.modelLock);
    const Song& song = processor.song;

    presetButton.setButtonText (song.kit.name + juce::String (juce::CharPointer_UTF8 (" \xe2\x96\xbe")));

    tempoSlider.setValue (song.tempo, juce::dontSendNotification);
    swingKnob.setValue (song.swing, juce::dontSendNotification);
    showRoom (roomKnob, softKnob, song);
    humanKnob.setValue (100.0f * song.humanize, juce::dontSendNotification);

    // The two states are opposites of one flag, so exactly one button is lit.
    patternModeButton.setToggleState (! song.songMode, juce::dontSendNotification);
    songModeButton.setToggleState (song.songMode, juce::dontSendNotification);

    updatePatternControls();

    gridView.repaint();
    voicePanel.syncFromModel();
    patternButtons.repaint();
    songStrip.repaint();
    mixerView.syncFromModel();
}

// Shows the edited pattern's settings in the row above the grid. Call it after a change of
// editedPattern, or after a whole pattern has been replaced, since editPattern does not refresh
// these controls.
void TambrelEditor::updatePatternControls()
{
    const juce::ScopedLock lock (processor.modelLock);
    const Pattern& pattern = processor.song.patterns[(size_t) editedPatternIndex()];

    lengthSlider.setValue (pattern.length, juce::dontSendNotification);
    stepLengthBox.setSelectedId (pattern.resolution + 1, juce::dontSendNotification);
    beatsBox.setSelectedId (pattern.beatsPerBar, juce::dontSendNotification);
    // Pattern swings are offered in steps of 2 %: an odd swing shows the step below it.
    swingBox.setSelectedId (pattern.swing < 50 ? 1 : pattern.swing - pattern.swing % 2, juce::dontSendNotification);
    // The reverse of fillChosen: -1 gives id 1, "No fill", and index 0 gives id 2, pattern 1.
    fillBox.setSelectedId (pattern.fill + 2, juce::dontSendNotification);
}

int TambrelEditor::editedPatternIndex() const noexcept
{
    // The result is used as an array index without further checks, so an edited pattern outside
    // the range is pulled to the nearest valid one.
    return juce::jlimit (0, numPatterns - 1, processor.editedPattern.load());
}

//==============================================================================
void TambrelEditor::editSong (const std::function<void (Song&)>& change)
{
    {
        // The change and the new version are made under one lock, so no other holder of the lock
        // sees one without the other.
        const juce::ScopedLock lock (processor.modelLock);
        change (processor.song);
        ++processor.song.version;
    }
    // Comes after the inner scope has closed, so editSong no longer holds the model lock when the
    // edit is committed.
    processor.commitEdit();
}

// The index is read inside the edit, under the lock, at the moment the change is made. The
// repaints follow once the lock is free.
void TambrelEditor::editPattern (std::function<void (Pattern&)> change)
{
    editSong ([&] (Song& song) { change (song.patterns[(size_t) editedPatternIndex()]); });
    gridView.repaint();
    patternButtons.repaint();
}

juce::PopupMenu TambrelEditor::presetMenu()
{
    // The menu is shown asynchronously, so an item may be picked after the editor has been closed.
    // The safe pointer is null by then and the two file callbacks do nothing.
    const juce::Component::SafePointer<TambrelEditor> self (this);
    return buildPresetMenu (
        *this, processor, [self] { if (self != nullptr) self->openSetFile(); },
        [self] { if (self != nullptr) self->saveSetFile(); });
}

void TambrelEditor::showPresetMenu()
{
    auto menu = presetMenu();
    menu.setLookAndFeel (&look);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetButton));
}

void TambrelEditor::openSetFile()
{
    // The namespace is spelled out because the member function of the same name would otherwise
    // hide the free one.
    tambrel::openSetFile (*this, processor, *fileDialogs);
}

void TambrelEditor::saveSetFile()
{
    tambrel::saveSetFile (*this, processor, *fileDialogs);
}

// Takes ownership and drops the dialogs used so far. The argument must not be null, since opening
// and saving dereference it without a check.
void TambrelEditor::useFileDialogs (std::unique_ptr<SetFileDialogs> dialogs)
{
    fileDialogs = std::move (dialogs);
}

void TambrelEditor::playClicked()
{
    // The button is disabled while the host plays, but only from the next tick, so a click can
    // still land here. It then just withdraws the editor's own request and does not send the song
    // back to the top.
    if (processor.playRequested.load() || processor.hostPlaying.load())
    {
        processor.playRequested.exchange (false);
        return;
    }
    // The position first, so the audio thread sees the top of the song once it sees the start.
    processor.transportBeats.store (0.0);
    processor.playRequested.exchange (true);
}

void TambrelEditor::patternModeClicked()
{
    editSong ([] (Song& song) { song.songMode = false; });
    // Queues the pattern on screen, so that pattern mode goes to it and not to an earlier pick.
    processor.queuedPattern.exchange (processor.editedPattern.load());
    syncFromModel();
}

void TambrelEditor::songModeClicked()
{
    editSong ([] (Song& song) { song.songMode = true; });
    // Needed to move the light from one mode button to the other, as neither toggles on a click.
    syncFromModel();
}

// Reached by the user's changes only. showHostTempo and syncFromModel set the slider silently, so
// a tempo taken from the host is not written into the song.
void TambrelEditor::tempoChanged()
{
    const double tempo = tempoSlider.getValue();
    editSong ([tempo] (Song& song) { song.tempo = tempo; });
}

void TambrelEditor::swingChanged()
{
    // The knob moves in whole percents, so the cast loses nothing.
    const auto swing = (int32_t) swingKnob.getValue();
    editSong ([swing] (Song& song) { song.swing = swing; });
}

void TambrelEditor::humanChanged()
{
    // Percent back to a fraction, the reverse of syncFromModel: 25 is stored as 0.25.
    const float humanize = (float) humanKnob.getValue() / 100.0f;
    editSong ([humanize] (Song& song) { song.humanize = humanize; });
}

void TambrelEditor::roomChanged()
{
    // Runs inside the wrapper made in the constructor, which refreshes the effects panel after
    // this edit.
    const float size = (float) roomKnob.getValue() / 100.0f;
    editSong ([size] (Song& song) { song.roomSize = size; });
}

void TambrelEditor::softChanged()
{
    const float damping = (float) softKnob.getValue() / 100.0f;
    editSong ([damping] (Song& song) { song.roomDamp = damping; });
}

void TambrelEditor::patternPicked()
{
    updatePatternControls();
    // A newly picked pattern opens at its first 32 steps; the page left from the previous one may
    // not exist in it.
    gridView.page = 0;
    gridView.repaint();
}

void TambrelEditor::followClicked()
{
    // Only the flag changes here. The jump to the playing pattern is made by followPlayingPattern
    // on the next tick.
    processor.followPlaying = ! processor.followPlaying;
    followButton.setToggleState (processor.followPlaying, juce::dontSendNotification);
}

void TambrelEditor::fillClicked()
{
    // Only leaves a request for the audio side. The button's light comes from showTransport, which
    // keeps it on while a fill is either requested or playing.
    processor.fillRequested.exchange (true);
}

void TambrelEditor::recClicked()
{
    // The recording flag belongs to the voice panel, so unlike the follow flag it ends with the
    // editor.
    voicePanel.recordMoves = ! voicePanel.recordMoves;
    recButton.setToggleState (voicePanel.recordMoves, juce::dontSendNotification);
}

void TambrelEditor::copyClicked()
{
    const juce::ScopedLock lock (processor.modelLock);
    // A copy by value, so later edits of the source pattern do not reach the clipboard.
    patternClipboard = processor.song.patterns[(size_t) editedPatternIndex()];
    clipboardFull = true;
}

void TambrelEditor::pasteClicked()
{
    // With nothing copied yet the song is left alone and its version does not rise. Otherwise the
    // whole pattern is replaced, length, resolution, swing and fill included, which is why the
    // controls are refreshed afterwards.
    if (clipboardFull)
        editPattern ([this] (Pattern& pattern) { pattern = patternClipboard; });
    updatePatternControls();
}

void TambrelEditor::clearClicked()
{
    editPattern (clearPattern);
    // Clearing works on the pattern and not through the controls, so they have to be read again.
    updatePatternControls();
}

void TambrelEditor::lengthChanged()
{
    // Keeps the length within the steps a pattern can hold, even if the slider's own range is
    // changed one day.
    const int length = juce::jlimit (1, maxSteps, (int) lengthSlider.getValue());
    editPattern ([length] (Pattern& pattern) { pattern.length = length; });
}

void TambrelEditor::stepLengthChosen()
{
    // Id 0 means that nothing is selected; stored as it is, it would become resolution -1.
    if (const int id = stepLengthBox.getSelectedId(); id >= 1)
        editPattern ([id] (Pattern& pattern) { pattern.resolution = id - 1; });
}

void TambrelEditor::beatsChosen()
{
    if (const int id = beatsBox.getSelectedId(); id >= 1)
        editPattern ([id] (Pattern& pattern) { pattern.beatsPerBar = id; });
}

void TambrelEditor::swingChosen()
{
    // Choosing "Song's swing" stores -1, and updatePatternControls shows anything under 50 as that
    // item again.
    if (const int id = swingBox.getSelectedId(); id >= 1)
        editPattern ([id] (Pattern& pattern) { pattern.swing = id == 1 ? -1 : id; });
}

void TambrelEditor::fillChosen()
{
    if (const int id = fillBox.getSelectedId(); id >= 1)
        editPattern ([id] (Pattern& pattern) { pattern.fill = id - 2; });
}

//==============================================================================
void TambrelEditor::timerCallback()
{
    if (const int generation = processor.songGeneration.load(); generation != shownSongGeneration)
    {
        // Keeps the number read before the refresh, so if the song is replaced while the controls
        // are being filled, the next tick sees a difference and refreshes once more.
        shownSongGeneration = generation;
        syncFromModel();
    }

    const bool playing = processor.playRequested.load() || processor.hostPlaying.load();

    // The order matters: showHostTempo sets the flag that showLcd reads, and followPlayingPattern
    // may change the edited pattern that the display and the grid page show in this same tick.
    showTransport (playing);
    showHostTempo();
    followPlayingPattern (playing);
    showLcd (playing);

    if (mixerView.isVisible())
        showMixerPage();
    else
        showGridPage (playing);

    patternButtons.advanceBlink();

    // When playback stops the position becomes -1, which differs from the last one shown and so
    // triggers one last repaint.
    if (const int position = playing ? processor.songPosition.load() : -1; position != songStrip.shownPosition)
    {
        songStrip.shownPosition = position;
        songStrip.repaint();
    }
}

void TambrelEditor::showTransport (bool playing)
{
    playButton.setToggleState (playing, juce::dontSendNotification);
    playButton.setButtonText (playing ? "Stop" : "Play");
    // While the host plays, the button cannot stop it.
    playButton.setEnabled (! processor.hostPlaying.load());

    fillButton.setToggleState (processor.fillRequested.load() || processor.fillPlaying.load(),
                               juce::dontSendNotification);
}

void TambrelEditor::showHostTempo()
{
    // The standalone app has no host tempo to show, so its slider stays usable whatever the flag
    // says.
    const bool hostTempo = processor.hostTempoActive.load() && ! processor.isStandalone();
    // The host has taken over the tempo: a number half typed is no longer the user's to apply
    // (disabling the control takes its focus, which would commit it).
    if (hostTempo)
        tempoSlider.closeEntry (false);
    tempoSlider.setEnabled (! hostTempo);

    if (hostTempo)
    {
        // Only the display follows the host; the song keeps its own tempo for the moment the host
        // stops giving one.
        tempoSlider.setValue (processor.currentBpm.load(), juce::dontSendNotification);
    }
    else if (hostTempoShown)
    {
        // The host stopped telling its tempo: the document's takes over again.
        const juce::ScopedLock lock (processor.modelLock);
        tempoSlider.setValue (processor.song.tempo, juce::dontSendNotification);
    }
    // Remembered so that the branch above runs once, on the first tick without a host tempo, and
    // does not take the lock on each tick.
    hostTempoShown = hostTempo;
}

void TambrelEditor::followPlayingPattern (bool playing)
{
    const int playingPattern = processor.playingPattern.load();
    if (! processor.followPlaying || ! playing || playingPattern < 0)
        return;

    // Negative values have already returned, so only the upper end needs a limit.
    const int followed = juce::jmin (playingPattern, numPatterns - 1);
    if (followed == processor.editedPattern.load())
        return;

    // Stored before the refresh, because updatePatternControls looks up the pattern through this
    // index.
    processor.editedPattern.store (followed);
    updatePatternControls();
    gridView.repaint();
}

void TambrelEditor::showLcd (bool playing)
{
    static const juce::String separator = juce::String::fromUTF8 (" \xc2\xb7 ");

    // Until the audio side publishes a playhead (and for good without audio) nothing plays.
    const int playingPattern = processor.playingPattern.load();
    const bool playheadKnown = playing && playingPattern >= 0;
    // With no playhead known, the display describes the edited pattern instead.
    const int shown = juce::jlimit (0, numPatterns - 1, playheadKnown ? playingPattern : processor.editedPattern.load());

    juce::String modeText;
    {
        const juce::ScopedLock lock (processor.modelLock);
        const Pattern& pattern = processor.song.patterns[(size_t) shown];
        modeText << (processor.song.songMode ? "SONG" : "PATTERN") << separator << pattern.beatsPerBar << " BEATS"
                 << separator << stepLengthNames[juce::jlimit (0, 4, pattern.resolution)];
    }

    // Patterns and steps count from 0 inside and from 1 on the display: pattern 0 at step 4 reads
    // "PLAYING P1" and "STEP 05".
    const juce::String playText = playheadKnown
                                      ? "PLAYING P" + juce::String (playingPattern + 1) + separator + "STEP "
                                            + juce::String (processor.playingStep.load() + 1).paddedLeft ('0', 2)
                                      : juce::String ("STOPPED");
    const juce::String tempoText = hostTempoShown ? juce::String ("HOST TEMPO") : "TEMPO" + separator + "BPM";

    // Ticks that change no text end here, so the display is repainted only when it has something
    // new.
    if (modeText == lcdModeText && playText == lcdPlayText && tempoText == lcdTempoText)
        return;

    lcdModeText = modeText;
    lcdPlayText = playText;
    lcdTempoText = tempoText;

    const auto placement = canvasPlacement (getWidth(), getHeight());
    // The rectangle is in canvas units and is rounded outwards to whole window units. It must
    // enclose the three text areas in paint, or old text would stay on screen.
    repaint (juce::Rectangle<float> (182.0f, 15.0f, 300.0f, 62.0f).transformedBy (placement.transform()).getSmallestIntegerContainer());
}

std::array<float, numVoices> TambrelEditor::readVoiceMeters() const
{
    // Left uninitialised, as the loop fills each entry. Each meter is loaded by itself, so the
    // array is not a snapshot of a single moment.
    std::array<float, numVoices> meters;
    for (size_t i = 0; i < meters.size(); ++i)
        meters[i] = processor.voiceMeters[i].load();
    return meters;
}

void TambrelEditor::showGridPage (bool playing)
{
    const auto meters = readVoiceMeters();

    // The grid repaints only the meter LEDs and playhead cells that change.
    bool gridChanged = false;
    // The comparison is with the level the grid holds, not with the previous tick. A drift of
    // 0.001 per tick is skipped at first and shown once it has added up to more than 0.002.
    for (size_t lane = 0; lane < meters.size(); ++lane)
        if (std::abs (meters[lane] - gridView.getLaneLevel ((int) lane)) > 0.002f)
            gridView.setLaneLevel ((int) lane, meters[lane]);

    const int edited = editedPatternIndex();
    const bool editedPlays = playing && processor.playingPattern.load() == edited;
    const int absoluteStep = processor.playingAbsoluteStep.load();
    // -1 takes the playhead off the grid when nothing plays or another pattern does.
    const int shownStep = editedPlays ? absoluteStep : -1;
    gridView.setShownStep (shownStep);

    const int voice = juce::jlimit (0, numVoices - 1, processor.selectedVoice);
    KnobValues knobs;
    int length = 0;
    {
        // Copies out what the page needs and lets the lock go before any component is touched, so
        // the lock is held only briefly.
        const juce::ScopedLock lock (processor.modelLock);
        const Pattern& pattern = processor.song.patterns[(size_t) edited];
        const VoiceSettings& settings = processor.song.kit.voices[(size_t) voice];
        length = pattern.length;
        // The dials follow the recorded moves only while this pattern plays. Otherwise they show
        // the voice's own settings.
        if (editedPlays)
            knobs = knobValuesAtStep (settings, pattern, voice, absoluteStep);
        else
            knobs.values = settings.params;
    }

    if (length <= 32)
    {
        // Also covers a pattern shortened while its second page was on view, say from 64 steps to
        // 16.
        if (gridView.page != 0)
        {
            gridView.page = 0;
            gridChanged = true;
        }
    }
    else if (processor.followPlaying && shownStep >= 0)
    {
        // Step 31 is the last on page 0 and step 32 the first on page 1. Without follow, or when
        // another pattern plays, the page stays where the user put it.
        const int wantedPage = processor.playingStep.load() > 31 ? 1 : 0;
        if (wantedPage != gridView.page)
        {
            gridView.page = wantedPage;
            gridChanged = true;
        }
    }
    if (gridChanged)
        gridView.repaint();

    // Done before the next two calls, so that the level and the dial values go to a panel already
    // showing the selected voice.
    if (processor.selectedVoice != voicePanel.shownVoice)
        voicePanel.syncFromModel();
    voicePanel.setBodyLevel (meters[(size_t) voice]);
    voicePanel.showKnobValues (knobs.values, knobs.recorded);
}

void TambrelEditor::showMixerPage()
{
    std::array<bool, numVoices> eqOn;
    {
        const juce::ScopedLock lock (processor.modelLock);
        // The switch is stored as a float like the other voice parameters, and 0.5 or more counts
        // as on.
        for (size_t i = 0; i < eqOn.size(); ++i)
            eqOn[i] = processor.song.kit.voices[i].params[param::eqOn] >= 0.5f;
    }
    mixerView.showLevels (readVoiceMeters(), processor.masterMeter.load(), eqOn);
}

void TambrelEditor::paint (juce::Graphics& g)
{
    // Physical pixels per window unit. On a 2x display a window of 1280 x 820 gives a background
    // of 2560 x 1640 pixels; the lower limits of 1 keep its size from becoming zero.
    const float pixelScale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const juce::Point<int> pixels { std::max (1, juce::roundToInt ((float) getWidth() * pixelScale)),
                                    std::max (1, juce::roundToInt ((float) getHeight() * pixelScale)) };
    const auto placement = canvasPlacement (getWidth(), getHeight());
    // The background gets its transform in physical pixels. The factors are taken from the rounded
    // pixel size, so they match it exactly even when the scale is fractional.
    background.draw (g, getLocalBounds().toFloat(), pixels,
                     placement.transform().scaled ((float) pixels.x / (float) std::max (1, getWidth()),
                                                   (float) pixels.y / (float) std::max (1, getHeight())),
                     mixerView.isVisible());

    // Added after the background, which is placed in window units; from here on the coordinates
    // are canvas units, as in resized.
    g.addTransform (placement.transform());
    g.setColour (look::Palette::lcdDim);
    // The texts are the strings showLcd prepared, so painting reads no song data and needs no
    // model lock.
    const struct
    {
        const juce::String& text;
        float height;
        juce::Rectangle<float> area;
    } lcdLines[] {
        { lcdTempoText, 9.5f, { 190.0f, 61.0f, 130.0f, 12.0f } },
        { lcdModeText, 11.0f, { 332.0f, 41.0f, 146.0f, 14.0f } },
        { lcdPlayText, 11.0f, { 332.0f, 57.0f, 146.0f, 14.0f } },
    };
    for (const auto& line : lcdLines)
    {
        // Smaller rather than cut: "PATTERN · 12 BEATS · 1/16 T" is wider than its box.
        g.setFont (look::shrunkToFit (look::monoFont (line.height), line.text, line.area.getWidth()));
        g.drawText (line.text, line.area, juce::Justification::centredLeft, true);
    }
}

// The processor's window is made here, where the editor is known, so that the engine never
// includes the editor: the includes point from the editor down to the processor only.
juce::AudioProcessorEditor* TambrelProcessor::createEditor()
{
    // The caller owns the new editor, which keeps a reference to this processor and so must be
    // deleted before it.
    return new TambrelEditor (*this);
}

} // namespace tambrel
