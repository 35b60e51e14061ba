#include "editor/TambrelEditor.h"

#include "editor/EditorCanvas.h"
#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "engine/plugin/TambrelProcessor.h"

#include <algorithm>

namespace tambrel
{

namespace
{
const juce::Colour ledGreen { 0xff6fe39a };
const juce::Colour ledRed { 0xffff5547 };
} // namespace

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

    playButton.setClickingTogglesState (false);
    playButton.onClick = [this] { playClicked(); };
    playButton.setColour (juce::TextButton::buttonOnColourId, ledGreen);
    content.addAndMakeVisible (playButton);

    tempoSlider.setSliderStyle (juce::Slider::LinearBar);
    tempoSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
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
    volumeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.parameterState, "volume", volumeKnob);

    for (auto* modeButton : { &patternModeButton, &songModeButton })
    {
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

    for (int resolution = 0; resolution < 5; ++resolution)
        stepLengthBox.addItem (juce::String (stepLengthNames[resolution]) + " steps", resolution + 1);
    stepLengthBox.onChange = [this] { stepLengthChosen(); };
    stepLengthBox.setTooltip ("How long a step is: eighths, sixteenths, thirty-seconds or triplets");

    for (int beats = 1; beats <= 12; ++beats)
        beatsBox.addItem (juce::String (beats) + " beats a bar", beats);
    beatsBox.onChange = [this] { beatsChosen(); };
    beatsBox.setTooltip ("Where the bar lines fall (a beat is a quarter note)");

    swingBox.addItem ("Song's swing", 1);
    for (int swing = 50; swing <= 74; swing += 2)
        swingBox.addItem ("Swing " + juce::String (swing) + "%", swing);
    swingBox.onChange = [this] { swingChosen(); };

    fillBox.addItem ("No fill", 1);
    for (int pattern = 1; pattern <= numPatterns; ++pattern)
        fillBox.addItem ("Fill: pattern " + juce::String (pattern), pattern + 1);
    fillBox.onChange = [this] { fillChosen(); };
    fillBox.setTooltip ("The pattern Fill plays once in place of this one");

    for (auto* box : { &stepLengthBox, &beatsBox, &swingBox, &fillBox })
        content.addAndMakeVisible (*box);

    gridView.onSelect = [this] { voicePanel.syncFromModel(); };
    gridView.onEdit = [this] { patternButtons.repaint(); };
    content.addAndMakeVisible (gridView);

    voicePanel.onChange = [this] { gridView.repaint(); };
    content.addAndMakeVisible (voicePanel);

    songStrip.onChange = [] {};
    content.addAndMakeVisible (songStrip);

    content.addChildComponent (mixerView);
    mixerView.onSelect = [this] {
        voicePanel.syncFromModel();
        gridView.repaint();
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

    setResizable (true, true);
    setResizeLimits (minEditorWidth, minEditorHeight, maxEditorWidth, maxEditorHeight);
    getConstrainer()->setFixedAspectRatio ((double) canvasWidth / (double) canvasHeight);

    std::optional<int> userAreaHeight;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userAreaHeight = display->userArea.getHeight();
    const auto size = initialEditorSize (userAreaHeight);
    setSize (size.x, size.y);

    syncFromModel();
    startTimer (33);
}

TambrelEditor::~TambrelEditor()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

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
    content.setBounds (0, 0, canvasWidth, canvasHeight);
    content.setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) canvasWidth));

    tempoSlider.setBounds (188, 19, 134, 42);
    presetButton.setBounds (330, 19, 148, 18);
    playButton.setBounds (498, 38, 56, 30);
    patternModeButton.setBounds (560, 38, 54, 30);
    songModeButton.setBounds (620, 38, 54, 30);
    gridButton.setBounds (700, 38, 64, 30);
    mixerButton.setBounds (770, 38, 66, 30);

    // The global knobs stand 77 units apart.
    int knobX = 866;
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

    if (mixer)
    {
        mixerView.syncFromModel();
    }
    else
    {
        voicePanel.syncFromModel();
        gridView.repaint();
    }

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &fillButton, &recButton, &copyButton, &pasteButton, &clearButton, &followButton, &patternButtons,
             &lengthSlider, &stepLengthBox, &beatsBox, &swingBox, &fillBox })
        c->setVisible (grid);

    // The static background differs between the pages.
    repaint();
}

void TambrelEditor::syncFromModel()
{
    const juce::ScopedLock lock (processor.modelLock);
    const Song& song = processor.song;

    presetButton.setButtonText (song.kit.name + juce::String (juce::CharPointer_UTF8 (" \xe2\x96\xbe")));

    tempoSlider.setValue (song.tempo, juce::dontSendNotification);
    swingKnob.setValue (song.swing, juce::dontSendNotification);
    roomKnob.setValue (100.0f * song.roomSize, juce::dontSendNotification);
    softKnob.setValue (100.0f * song.roomDamp, juce::dontSendNotification);
    humanKnob.setValue (100.0f * song.humanize, juce::dontSendNotification);

    patternModeButton.setToggleState (! song.songMode, juce::dontSendNotification);
    songModeButton.setToggleState (song.songMode, juce::dontSendNotification);

    updatePatternControls();

    gridView.repaint();
    voicePanel.syncFromModel();
    patternButtons.repaint();
    songStrip.repaint();
    mixerView.syncFromModel();
}

void TambrelEditor::updatePatternControls()
{
    const juce::ScopedLock lock (processor.modelLock);
    const Pattern& pattern = processor.song.patterns[(size_t) juce::jlimit (0, numPatterns - 1,
                                                                            processor.editedPattern.load())];

    lengthSlider.setValue (pattern.length, juce::dontSendNotification);
    stepLengthBox.setSelectedId (pattern.resolution + 1, juce::dontSendNotification);
    beatsBox.setSelectedId (pattern.beatsPerBar, juce::dontSendNotification);
    // Pattern swings are offered in steps of 2 %: an odd swing shows the step below it.
    swingBox.setSelectedId (pattern.swing < 50 ? 1 : pattern.swing - pattern.swing % 2, juce::dontSendNotification);
    fillBox.setSelectedId (pattern.fill + 2, juce::dontSendNotification);
}

void TambrelEditor::timerCallback()
{
}

void TambrelEditor::paint (juce::Graphics& g)
{
    const float pixelScale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int pixelWidth = std::max (1, juce::roundToInt ((float) getWidth() * pixelScale));
    const int pixelHeight = std::max (1, juce::roundToInt ((float) getHeight() * pixelScale));
    const bool forMixer = mixerView.isVisible();

    if (background.isNull() || background.getWidth() != pixelWidth || background.getHeight() != pixelHeight
        || backgroundForMixer != forMixer)
    {
        backgroundForMixer = forMixer;
        background = juce::Image (juce::Image::RGB, pixelWidth, pixelHeight, false);
        juce::Graphics backgroundGraphics (background);
        // The same uniform scale as the controls, so the wells, plate and screws stay under them
        // even when a host sizes the window off the canvas's proportions.
        backgroundGraphics.fillAll (look::Palette::windowBackground);
        backgroundGraphics.addTransform (juce::AffineTransform::scale ((float) pixelWidth / (float) canvasWidth));
        look::paintEditorBackground (backgroundGraphics, forMixer);
        ++backgroundBuilds;
    }

    g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    g.addTransform (juce::AffineTransform::scale ((float) getWidth() / (float) canvasWidth));
    g.setColour (look::Palette::lcdDim);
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
        g.setFont (look::monoFont (line.height));
        g.drawText (line.text, line.area, juce::Justification::centredLeft, true);
    }
}

} // namespace tambrel
