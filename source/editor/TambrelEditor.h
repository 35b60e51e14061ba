#pragma once

#include "editor/CanvasConstrainer.h"
#include "editor/files/SetFileDialogs.h"
#include "editor/grid/GridView.h"
#include "editor/look/EditorBackground.h"
#include "editor/look/LookAndFeel.h"
#include "editor/mixer/MixerView.h"
#include "editor/song/PatternButtons.h"
#include "editor/song/SongStrip.h"
#include "editor/transport/TypeInSlider.h"
#include "editor/voice/VoicePanel.h"
#include "model/Song.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

namespace tambrel
{

class TambrelProcessor;

// The names of the pattern resolutions 0..4 (2, 3, 4, 6 or 8 steps a beat).
inline const char* const stepLengthNames[] { "1/8", "1/8 T", "1/16", "1/16 T", "1/32" };

// The plug-in's window: every control laid out on the 1280 by 820 design canvas, which is
// scaled uniformly to fit the window whole and centred in it. It shows the Grid page (grid, song strip, voice
// panel and the pattern rows) or the Mixer page; the transport row is on both.
class TambrelEditor : public juce::AudioProcessorEditor,
                      public juce::Timer
{
public:
    explicit TambrelEditor (TambrelProcessor&);
    ~TambrelEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Polls the processor every 33 ms.
    void timerCallback() override;

    // Shows the Mixer page when mixer is true, else the Grid page.
    void showPage (bool mixer);

    // Every control from the document, and the pattern row from the edited pattern.
    void syncFromModel();
    void updatePatternControls();

    // Applies a change to the edited pattern as one document edit.
    void editPattern (std::function<void (Pattern&)> change);

    // The three LCD lines last drawn: play mode, playhead, tempo caption.
    juce::StringArray getLcdLines() const { return { lcdModeText, lcdPlayText, lcdTempoText }; }

    // How often the static background was drawn: once per size or display scale.
    int getBackgroundBuildCount() const noexcept { return background.builds(); }

    // The preset button's menu as data, and the set-file actions of its last two items. The
    // actions ask through the file dialogs: the framework's, unless something (a test) put
    // other ones in their place.
    juce::PopupMenu presetMenu();
    void openSetFile();
    void saveSetFile();
    void useFileDialogs (std::unique_ptr<SetFileDialogs>);

private:
    void setupKnob (juce::Slider&, const juce::String& name, const juce::String& suffix, double min, double max,
                    double interval, double defaultValue);

    // The controls' actions.
    void showPresetMenu();
    void playClicked();
    void patternModeClicked();
    void songModeClicked();
    void tempoChanged();
    void swingChanged();
    void humanChanged();
    void roomChanged();
    void softChanged();
    void patternPicked();
    void followClicked();
    void fillClicked();
    void recClicked();
    void copyClicked();
    void pasteClicked();
    void clearClicked();
    void lengthChanged();
    void stepLengthChosen();
    void beatsChosen();
    void swingChosen();
    void fillChosen();

    // Every document change outside editPattern: lock, change, bump the version, unlock, commit.
    void editSong (const std::function<void (Song&)>& change);
    int editedPatternIndex() const noexcept;

    // What one timer tick shows: the transport buttons, the tempo, follow mode, the LCD lines,
    // and the meters, playhead and recorded moves of the page on show.
    void showTransport (bool playing);
    void showHostTempo();
    void followPlayingPattern (bool playing);
    void showLcd (bool playing);
    void showGridPage (bool playing);
    void showMixerPage();
    std::array<float, numVoices> readVoiceMeters() const;

    // The base class's processor, seen as the program's own type.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field")
    TambrelProcessor& processor;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    look::LookAndFeel look;
    juce::TooltipWindow tooltipWindow { this, 600 };
    juce::Component content;

    juce::TextButton presetButton;
    juce::TextButton playButton { "Play" };
    juce::TextButton patternModeButton { "Pattern" };
    juce::TextButton songModeButton { "Song" };
    TypeInSlider tempoSlider;
    juce::Slider swingKnob, humanKnob, roomKnob, softKnob, volumeKnob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> volumeAttachment;

    PatternButtons patternButtons;
    juce::TextButton followButton { "Follow" };
    juce::TextButton gridButton { "Grid" };
    juce::TextButton mixerButton { "Mixer" };
    juce::TextButton fillButton { "Fill" };
    juce::TextButton recButton { "Rec moves" };
    juce::TextButton copyButton { "Copy" };
    juce::TextButton pasteButton { "Paste" };
    juce::TextButton clearButton { "Clear" };
    juce::Slider lengthSlider;
    juce::ComboBox stepLengthBox, beatsBox, swingBox, fillBox;

    GridView gridView;
    VoicePanel voicePanel;
    SongStrip songStrip;
    MixerView mixerView;

    juce::SharedResourcePointer<look::PitTexture> pitTexture; // shared by all open editors
    look::EditorBackdrop background;
    CanvasConstrainer canvasConstrainer { *this };
    juce::String lcdModeText, lcdPlayText, lcdTempoText;

    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<SetFileDialogs> fileDialogs; // before the chooser it fills goes away
    int shownSongGeneration = -1;
    bool hostTempoShown = false; // the tempo control showed the host's tempo at the last tick
    Pattern patternClipboard;
    bool clipboardFull = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TambrelEditor)
};

} // namespace tambrel
