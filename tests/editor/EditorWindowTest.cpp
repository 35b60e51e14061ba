// The editor's window: its start-up size, the controls and their texts, the scaled canvas,
// the two pages and the size limits, driven through the editor rig.

#include "editor/EditorRig.h"

#include "editor/EditorCanvas.h"
#include "editor/look/Palette.h"

namespace tambrel::testing
{
namespace
{

// Checks the size calculation on its own, without a rig. The rows fit a height of the user area
// less 80, held between 492 and 820, with the width following at the canvas's ratio: 899 gives
// 819, and 1280 x 819 / 820 = 1278.4 is cut to 1278. At 572 the height is exactly the lower limit,
// so 500 gives the same size. No value stands for an unknown user area and gives the full canvas.
TEST (EditorWindow, StartSizeFollowsTheDisplaysUserArea)
{
    const struct { std::optional<int> userAreaHeight; int width, height; } rows[] {
        // 880: 1280 x 0.97561 = 1248.8 and 700: 1280 x 0.7561 = 967.8 are cut, not rounded.
        { 880, 1248, 800 }, { 899, 1278, 819 }, { 900, 1280, 820 }, { 1400, 1280, 820 },
        { 700, 967, 620 },  { 500, 768, 492 },  { 572, 768, 492 },  { std::nullopt, 1280, 820 },
    };
    for (const auto& row : rows)
    {
        const auto size = initialEditorSize (row.userAreaHeight);
        // A row without a user area is reported as -1.
        EXPECT_EQ (size.x, row.width) << "user area " << row.userAreaHeight.value_or (-1);
        EXPECT_EQ (size.y, row.height) << "user area " << row.userAreaHeight.value_or (-1);
    }
}

// Fixed texts are checked for the set's own values, while the pattern controls are compared with
// what the song holds, so those checks hold whatever the first pattern contains.
TEST (EditorWindow, StartsOnTheGridPageShowingTheStudioSet)
{
    EditorRig rig;
    auto& editor = rig.editor();
    EXPECT_EQ (editor.getWidth(), 1280) << "Xvfb's display is tall enough for the whole canvas";
    EXPECT_EQ (editor.getHeight(), 820);

    const auto kitName = rig.readSong ([] (const Song& s) { return s.kit.name; });
    EXPECT_EQ (kitName, "Studio");
    // The button shows the kit's name followed by a space and one symbol. The symbol's three bytes
    // need CharPointer_UTF8, because a juce::String made from a plain char pointer expects ASCII.
    ASSERT_NE (rig.button (kitName + juce::String (juce::CharPointer_UTF8 (" \xe2\x96\xbe"))), nullptr);

    // The toggle state is what lights a button, so these two loops read the lamps.
    for (auto lit : { "Ptn", "Grid", "Follow" })
        EXPECT_TRUE (rig.button (lit)->getToggleState()) << lit;
    for (auto unlit : { "Song", "Mixer", "Play", "Fill", "Rec", "Copy", "Paste", "Clear" })
        EXPECT_FALSE (rig.button (unlit)->getToggleState()) << unlit;

    const std::pair<const char*, const char*> knobs[] {
        { "Swing", "54%" }, { "Human", "20%" }, { "Room", "35%" }, { "Soft", "45%" }, { "Volume", "0.0 dB" },
    };
    for (auto [name, text] : knobs)
    {
        auto* knob = rig.slider (name);
        ASSERT_NE (knob, nullptr) << name;
        // Compares the text the knob makes from its value, which covers the unit and the rounding
        // as well as the value.
        EXPECT_EQ (knob->getTextFromValue (knob->getValue()), text) << name;
    }

    auto* tempo = rig.find<TypeInSlider>();
    ASSERT_NE (tempo, nullptr);
    EXPECT_EQ (juce::String (tempo->getValue(), 1), "96.0");

    // The pattern is copied out under the model lock, so it can be read freely afterwards.
    const auto pattern = rig.readSong ([] (const Song& s) { return s.patterns[0]; });
    auto* length = rig.find<juce::Slider> ([] (juce::Slider& s) { return s.getTextValueSuffix() == " steps"; });
    ASSERT_NE (length, nullptr);
    EXPECT_EQ ((int) length->getValue(), pattern.length);
    // The item named here only finds the box; getText() then gives the choice it shows. The
    // pattern's resolution is an index into the table of step names.
    EXPECT_EQ (rig.comboWithItem ("1/16 T steps")->getText(),
               juce::String (stepLengthNames[pattern.resolution]) + " steps");
    EXPECT_EQ (rig.comboWithItem ("12 beats a bar")->getText(), juce::String (pattern.beatsPerBar) + " beats a bar");
    // A swing below 50 means the pattern has none of its own and uses the song's.
    EXPECT_EQ (rig.comboWithItem ("Song's swing")->getText(),
               pattern.swing < 50 ? juce::String ("Song's swing") : "Swing " + juce::String (pattern.swing) + "%");
    // A negative fill means none. Otherwise it is an index from 0 that is shown from 1, so fill 3
    // reads "Fill: pattern 4".
    EXPECT_EQ (rig.comboWithItem ("No fill")->getText(),
               pattern.fill < 0 ? juce::String ("No fill") : "Fill: pattern " + juce::String (pattern.fill + 1));

    EXPECT_TRUE (rig.find<GridView>()->isVisible());
    EXPECT_FALSE (rig.find<MixerView>()->isVisible());
}

// The ids follow a different rule in each box. A number of beats is its own id, and so is a swing
// percentage, with 1 left for "Song's swing". In the fill box "No fill" takes 1 and pattern n
// takes n + 1, which gives 17 items for 16 patterns.
TEST (EditorWindow, BoxesOfferTheirItemsWithTheirIds)
{
    EditorRig rig;
    const struct { const char* item; int id; int count; } rows[] {
        { "1/8 steps", 1, 5 },      { "1/32 steps", 5, 5 },        { "1 beats a bar", 1, 12 },
        { "12 beats a bar", 12, 12 }, { "Song's swing", 1, 14 },   { "Swing 74%", 74, 14 },
        { "No fill", 1, 17 },       { "Fill: pattern 16", 17, 17 },
    };
    for (const auto& row : rows)
    {
        auto* box = rig.comboWithItem (row.item);
        ASSERT_NE (box, nullptr) << row.item;
        EXPECT_EQ (box->getNumItems(), row.count) << row.item;
        for (int i = 0; i < box->getNumItems(); ++i)
        {
            // The box was found through this very text, so at least one item matches and the id
            // check does run.
            if (box->getItemText (i) == row.item)
            {
                EXPECT_EQ (box->getItemId (i), row.id) << row.item;
            }
        }
    }
}

TEST (EditorWindow, TooltipsDependOnTheWrapperWhereTheyShould)
{
    // The wrapper type has to be known when the processor is made, so each call builds a rig of
    // its own. The tooltip is returned by value and outlives that rig. No mouse is used, so the
    // editor stays off the desktop.
    const auto tempoTip = [] (juce::AudioProcessor::WrapperType wrapper) {
        EditorRig rig { wrapper, false };
        return EditorRig::tooltipOf (*rig.find<TypeInSlider>());
    };
    EXPECT_EQ (tempoTip (juce::AudioProcessor::wrapperType_Standalone),
               "Tempo: drag up and down, or right-click to type an exact value");
    EXPECT_EQ (tempoTip (juce::AudioProcessor::wrapperType_VST3),
               "Tempo: the DAW's when it tells us one. Otherwise drag, or right-click to type an exact value");

    EditorRig rig { juce::AudioProcessor::wrapperType_Standalone, false };
    // The controls are looked up while the table is built; one that is not found is a null
    // pointer, which the loop reports with its expected tip. An empty text means the control must
    // have no tooltip.
    const std::pair<juce::Component*, const char*> tips[] {
        { rig.button ("Ptn"), "Play the pattern you pick; a new pick starts when the playing one ends" },
        { rig.button ("Song"), "Play the song chain below" },
        { rig.button ("Follow"), "The grid follows the pattern that's playing" },
        { rig.button ("Fill"), "Play this pattern's fill once, at the end of the pattern playing now" },
        { rig.button ("Rec"), "While this pattern plays, turning a dial records the move on the selected row's playing step" },
        { rig.button ("Grid"), "The pattern grid, the selected voice and the song" },
        { rig.button ("Mixer"), "The mixer: a strip per voice with pads, sends and EQ, and the global effects" },
        { rig.button ("Play"), "" },
        { rig.button ("Copy"), "" },
        { rig.slider ("Swing"), "Swing for the whole song; a pattern can have its own" },
        { rig.slider ("Human"), "Humanize: every hit drifts a few milliseconds and a little in force, as a player's "
                                "would (up to 10 ms)" },
        { rig.slider ("Room"), "The room the mics are in, from a small booth to a big live room. Each voice's Room "
                               "dial sets how much of it it gets" },
        { rig.slider ("Soft"), "The room's surfaces: hard and bright (0) to soft and dark (100)" },
        { rig.find<juce::Slider> ([] (juce::Slider& s) { return s.getTextValueSuffix() == " steps"; }),
          "The pattern's length in steps (up to 64)" },
        { rig.comboWithItem ("1 beats a bar"), "Where the bar lines fall (a beat is a quarter note)" },
        { rig.find<juce::TextButton> ([] (juce::TextButton& b) { return b.getButtonText().startsWith ("Studio"); }),
          "Factory sets, kits only, and your own files" },
        { rig.slider ("Volume"), "Volume" },
        { rig.comboWithItem ("No fill"), "The pattern Fill plays once in place of this one" },
        { rig.comboWithItem ("Song's swing"), "" },
        { rig.comboWithItem ("1/8 steps"), "How long a step is: eighths, sixteenths, thirty-seconds or triplets" },
    };
    for (auto [component, tip] : tips)
    {
        ASSERT_NE (component, nullptr) << tip;
        EXPECT_EQ (EditorRig::tooltipOf (*component), tip);
    }
}

// The window is 1.5 times the canvas, so a button at canvas position (498, 38) has its corner at
// (747, 57). One click lands two pixels inside that corner, the other two pixels left of the edge.
TEST (EditorWindow, ClickAtTheScaledPositionReachesTheControl)
{
    EditorRig rig;
    rig.setSize (1920, 1230);
    auto* play = rig.button ("Play");
    EXPECT_EQ (rig.editor().getLocalPoint (play, juce::Point<int> (0, 0)), juce::Point<int> (747, 57));

    int clicks = 0;
    // Replaces the button's action, so the clicks are counted and playback does not start.
    play->onClick = [&] { ++clicks; };
    rig.clickWindow ({ 749.0f, 59.0f });
    EXPECT_EQ (clicks, 1);
    rig.clickWindow ({ 745.0f, 59.0f }); // left of the button at this scale
    EXPECT_EQ (clicks, 1);
}

// The editor sets these lamps to show its state. With the action taken away, a lamp that changed
// would mean the button toggles itself when clicked.
TEST (EditorWindow, ClickingNeverFlipsALitState)
{
    EditorRig rig;
    for (auto text : { "Play", "Ptn", "Song", "Follow", "Fill", "Rec", "Grid" })
    {
        auto* button = rig.button (text);
        const bool before = button->getToggleState();
        button->onClick = nullptr; // Follow's and Rec's actions light them on purpose
        rig.click (*button, { 10.0f, 10.0f });
        EXPECT_EQ (button->getToggleState(), before) << text;
    }
}

TEST (EditorWindow, PageButtonsSwitchBetweenGridAndMixer)
{
    EditorRig rig;
    auto& grid = *rig.find<GridView>();
    auto& mixer = *rig.find<MixerView>();
    // The pointers are looked up once and used after every switch, so the test also relies on the
    // pages hiding their controls rather than deleting them.
    const std::vector<juce::Component*> gridOnly {
        &grid, rig.find<SongStrip>(), rig.find<VoicePanel>(), rig.find<PatternButtons>(),
        rig.button ("Fill"), rig.button ("Rec"), rig.button ("Copy"), rig.button ("Paste"), rig.button ("Clear"),
        rig.button ("Follow"), rig.comboWithItem ("No fill"), rig.comboWithItem ("1/8 steps"),
        rig.comboWithItem ("1 beats a bar"), rig.comboWithItem ("Song's swing"),
        rig.find<juce::Slider> ([] (juce::Slider& s) { return s.getTextValueSuffix() == " steps"; }),
    };
    const std::vector<juce::Component*> bothPages {
        rig.button ("Play"), rig.button ("Ptn"), rig.button ("Song"), rig.find<TypeInSlider>(), rig.slider ("Volume"),
    };

    // isVisible() reads a component's own flag, not its parents', so each control has to be hidden
    // itself. The type's name is added to the message because a component's name may be empty.
    const auto expectPage = [&] (bool mixerShown) {
        EXPECT_EQ (mixer.isVisible(), mixerShown);
        for (auto* c : gridOnly)
            EXPECT_EQ (c->isVisible(), ! mixerShown) << c->getName() << " " << typeid (*c).name();
        for (auto* c : bothPages)
            EXPECT_TRUE (c->isVisible());
        EXPECT_EQ (rig.button ("Grid")->getToggleState(), ! mixerShown);
        EXPECT_EQ (rig.button ("Mixer")->getToggleState(), mixerShown);
    };

    rig.click (*rig.button ("Mixer"), { 20.0f, 15.0f });
    expectPage (true);
    // A second click on the page already shown must leave it there, so the button picks a page
    // rather than toggling between two.
    rig.click (*rig.button ("Mixer"), { 20.0f, 15.0f });
    expectPage (true);
    rig.click (*rig.button ("Grid"), { 20.0f, 15.0f });
    expectPage (false);
}

// The rows share one rig, so each drag starts from the size the last one left: about 768 x 492,
// then 1920 x 1230. The first request is below the lower limit, the second above the upper one,
// and the third already has the canvas's ratio and passes unchanged. One pixel of rounding is
// allowed.
TEST (EditorWindow, ResizingKeepsTheRatioWithinTheLimits)
{
    EditorRig rig;
    const struct { int askedWidth, askedHeight, width, height; } rows[] {
        { 400, 300, 768, 492 }, { 3000, 2000, 1920, 1230 }, { 1600, 1025, 1600, 1025 },
    };
    for (const auto& row : rows)
    {
        rig.resizeConstrained (row.askedWidth, row.askedHeight);
        EXPECT_NEAR (rig.editor().getWidth(), row.width, 1) << row.askedWidth;
        EXPECT_NEAR (rig.editor().getHeight(), row.height, 1) << row.askedWidth;
    }
    EXPECT_NE (rig.find<juce::ResizableCornerComponent>(), nullptr);
    // The corner is not scaled with the canvas, so it keeps its size in window pixels.
    EXPECT_TRUE (rig.find<juce::ResizableCornerComponent>()->getTransform().isIdentity());
}

// A host's window that sizes the editor itself, as the LV2 wrapper inside jalv or Ardour does:
// the editor is its only child and gets the window's whole area through setBoundsConstrained.
struct HostWindow : juce::Component
{
    // The editor is only borrowed: addAndMakeVisible() does not take ownership, so the editor has
    // to outlive this window.
    explicit HostWindow (juce::Component& e) : editor (e)
    {
        addAndMakeVisible (editor);
        addToDesktop (0);
        setVisible (true);
    }
    ~HostWindow() override
    {
        // Lets go of the editor, which its rig deletes later.
        removeChildComponent (&editor);
        removeFromDesktop();
    }
    // JUCE calls this when the window's size changes, so setSize() on the host is enough to size
    // the editor. Nothing works the other way: an editor that resizes itself leaves the host as it
    // is.
    void resized() override
    {
        if (auto* processorEditor = dynamic_cast<juce::AudioProcessorEditor*> (&editor))
            processorEditor->setBoundsConstrained (getLocalBounds());
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    juce::Component& editor;
};

TEST (EditorWindow, AHostSizedWindowShowsTheWholeCanvasWhereClicksLand)
{
    // The editor must not be a window of its own here. As the host's child it uses the host's
    // peer, and because it sits at (0, 0) its positions are also the window's, so the rig's mouse
    // calls still work. The host is declared after the rig and so is destroyed before it.
    EditorRig rig { juce::AudioProcessor::wrapperType_Undefined, false };
    auto& editor = rig.editor();
    HostWindow host (editor);
    int plays = 0;
    rig.button ("Play")->onClick = [&] { ++plays; };
    auto* add = rig.button ("+ Add");
    ASSERT_NE (add, nullptr);
    const auto chainLength = [&] { return rig.readSong ([] (const Song& s) { return (int) s.chain.size(); }); };

    // The sizes are both wider and taller in shape than the canvas, so the spare room falls
    // sometimes beside it and sometimes above and below it.
    const juce::Point<int> sizes[] { { 1000, 700 }, { 1800, 1050 }, { 1280, 1000 }, { 1700, 820 }, { 600, 300 } };
    for (const auto size : sizes)
    {
        host.setSize (size.x, size.y);
        const auto label = juce::String (size.x) + " x " + juce::String (size.y);
        ASSERT_EQ (editor.getBounds(), host.getLocalBounds()) << label << ": the editor takes the host's whole window";

        // Where the canvas must be drawn: whole, at one scale, centred.
        const float k = std::min ((float) size.x / 1280.0f, (float) size.y / 820.0f);
        // At 1000 x 700 the width decides: k = 0.78125, the canvas is 1000 x 640.6 and starts
        // about 29.7 down. At 1700 x 820 the height decides: k = 1 and the canvas starts 210
        // across.
        const juce::Point<float> origin { ((float) size.x - 1280.0f * k) / 2.0f, ((float) size.y - 820.0f * k) / 2.0f };
        const auto drawnAt = [&] (juce::Point<float> canvas) { return origin + canvas * k; };

        const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
        const auto pixel = [&] (juce::Point<float> canvas) {
            const auto p = drawnAt (canvas).roundToInt();
            return image.getPixelAt (p.x, p.y);
        };
        rig.savePicture ("host-window-" + juce::String (size.x) + "x" + juce::String (size.y), image);
        // The plate's lower screw and the pattern row's well are drawn where the canvas puts
        // them (the bottom is not cut off); the bands beside the canvas show the window's
        // background.
        EXPECT_GT (pixel ({ 929.0f, 797.0f }).getBrightness(), 0.3f) << label << ": the plate's lower screw";
        EXPECT_TRUE (colourNear (pixel ({ 880.0f, 140.0f }), juce::Colour (0xff1a1c1e), 8)) << label << ": the well";
        // A band thinner than two pixels is skipped, since its edge pixel could already be blended
        // with the canvas.
        if (origin.y >= 2.0f)
        {
            EXPECT_TRUE (colourNear (image.getPixelAt (size.x / 2, 0), look::Palette::windowBackground, 2)) << label;
        }
        if (origin.x >= 2.0f)
        {
            EXPECT_TRUE (colourNear (image.getPixelAt (0, size.y / 2), look::Palette::windowBackground, 2)) << label;
        }

        // Clicks at the drawn positions of a control at the top and one at the bottom.
        const int playsBefore = plays, chainBefore = chainLength();
        // Both clicks use positions worked out from the drawing, not from the components, so they
        // fail if hit-testing and painting disagree. Play only counts, but "+ Add" keeps its real
        // action, so the chain grows by one for each size. Comparing with the counts before the
        // clicks keeps a failure at one size from spreading to the next.
        rig.clickWindow (drawnAt ({ 526.0f, 53.0f }));
        EXPECT_EQ (plays, playsBefore + 1) << label << ": Play";
        rig.clickWindow (drawnAt ({ 869.0f, 777.0f }));
        EXPECT_EQ (chainLength(), chainBefore + 1) << label << ": the song strip's + Add";

        // The resize corner sits in the window's corner.
        auto* corner = rig.find<juce::ResizableCornerComponent>();
        ASSERT_NE (corner, nullptr);
        // The corner's bounds are in its parent's units, and they match the host's here because
        // the editor fills the host from (0, 0).
        EXPECT_EQ (corner->getBounds().getBottomRight(), host.getLocalBounds().getBottomRight()) << label;
    }

    // The corner makes a large host-sized editor smaller again, keeping the canvas's ratio.
    host.setSize (1800, 1050);
    // Starts from a ratio of about 1.71 and asks for about 1.86, neither of which is the canvas's
    // 1.56. The result is therefore checked for being smaller and for its ratio, not for the exact
    // size asked.
    rig.resizeConstrained (1300, 700);
    EXPECT_LT (editor.getWidth(), 1800);
    EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 1280.0 / 820.0, 0.01);
}

TEST (EditorWindow, StartUpPicturesShowTheMachinesFace)
{
    EditorRig rig;
    // Both sizes have the canvas's ratio, so it fills the picture without bands, as pixelAt()
    // needs. The same canvas points then serve for both.
    for (const auto& size : { juce::Point<int> (1280, 820), juce::Point<int> (1920, 1230) })
    {
        rig.setSize (size.x, size.y);
        for (bool mixer : { false, true })
        {
            // Switches the page directly, without a click on its button.
            rig.editor().showPage (mixer);
            const auto image = rig.snapshot();
            ASSERT_EQ (image.getWidth(), size.x);
            EditorRig::savePicture (juce::String (mixer ? "mixer-" : "grid-") + juce::String (size.x) + "x"
                                        + juce::String (size.y),
                                    image);

            const auto sample = [&] (float x, float y) { return rig.pixelAt (image, { x, y }); };
            EXPECT_GT (sample (600.0f, 8.0f).getBrightness(), 0.65f) << "brushed metal header";
            EXPECT_TRUE (colourNear (sample (300.0f, 75.0f), look::Palette::lcdBackground, 10)) << "LCD well";
            EXPECT_LT (sample (526.0f, 60.0f).getBrightness(), 0.35f) << "Play's dark face";

            // "96.0": the 6 of the tempo digits lights its lower left segment.
            int segmentPixels = 0;
            // Steps of half a canvas unit give 268 x 68 samples at either size, so one threshold
            // serves both. At 1280 x 820 every pixel is sampled four times, which makes 400
            // samples 100 pixels.
            for (float x = 188.0f; x < 322.0f; x += 0.5f)
                for (float y = 23.0f; y < 57.0f; y += 0.5f)
                    segmentPixels += colourNear (sample (x, y), look::Palette::segment, 40) ? 1 : 0;
            EXPECT_GT (segmentPixels, 400) << "seven-segment tempo digits";

            // The "Ptn" and "Grid" LEDs are lit, Song's is not.
            const auto ledGreen = look::Palette::accent;
            // Each point is written as the button's left edge plus 10, and the top of the row, 38,
            // plus an offset down to the LED.
            EXPECT_TRUE (colourNear (sample (560.0f + 10.0f, 38.0f + 0.5f + 15.0f), ledGreen, 50)) << "Ptn LED";
            EXPECT_FALSE (colourNear (sample (620.0f + 10.0f, 38.0f + 15.0f), ledGreen, 50)) << "Song LED";
            // Compared with the page rather than just expected to be lit: on the mixer page the
            // Grid LED has to be off.
            EXPECT_EQ (colourNear (sample (700.0f + 10.0f, 38.0f + 0.5f + 15.0f), ledGreen, 50), ! mixer) << "Grid LED";
        }
    }
}

} // namespace
} // namespace tambrel::testing
