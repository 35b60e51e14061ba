#pragma once

// EditorRig: a processor and its editor on a (virtual) desktop, for headless editor tests.
//
//   EditorRig rig;                                  // new processor ("Studio"), its editor at its start size
//   EditorRig standalone { juce::AudioProcessor::wrapperType_Standalone };
//   rig.setSize (1920, 1230);                       // as a host would; resizeConstrained() as a user would,
//                                                   // dragging the resize corner
//   rig.tick (3);                                   // runs the editor's 33 ms timer by hand
//   rig.runMessages();                              // delivers pending async messages (callAsync,
//                                                   // text-field Return/Escape/focus callbacks)
//
//   Finding controls (depth-first through the whole editor):
//   rig.button ("Play"), rig.slider ("Swing"), rig.comboWithItem ("No fill"), rig.find<GridView>(),
//   rig.find<juce::Slider> ([] (juce::Slider& s) { return s.isVisible(); })
//
//   Mouse, through the window's peer so hit-testing, transforms and buttons behave as for a user.
//   Positions are in the target component's own units (canvas units for everything in the editor):
//   rig.click (*rig.button ("Play"), { 5, 5 });
//   rig.click (grid, { 200, 40 }, juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier);
//   rig.drag (grid, { 200, 40 }, { 300, 40 });     // down, moves in 8 steps, up
//   rig.doubleClick (knob, { 10, 10 });
//   rig.wheel (strip, { 30, 30 }, 0.25f);
//   rig.clickWindow ({ 748, 58 });                  // at a window (editor) position
//
//   Menus as data: menuEntries (menu) flattens a juce::PopupMenu, submenus included ("Sub > Item" paths):
//   auto entries = menuEntries (grid.rowMenu (3));
//   findEntry (entries, "Velocity > 64")->action();
//
//   The document, read under the model lock:
//   const double tempo = rig.readSong ([] (const Song& s) { return s.tempo; });
//   EXPECT_TRUE (sameDocument (rig.readSong ([] (const Song& s) { return s; }), expected));
//
//   Pictures: rig.snapshot() renders the editor (rig.snapshot (2.0f) as on a 2x display);
//   rig.savePicture ("grid-1280", image) writes <build>/tests/editor-pictures/grid-1280.png;
//   rig.pixelAt (image, { 520, 50 }) samples at a canvas point; colourNear (a, b, tolerance) compares.
//
// Mouse events need a display: run the tests under `xvfb-run -a` where there is none (scripts/test.sh
// does). EditorRig { wrapper, false } keeps the window off the desktop for tests without mouse events.

#include "editor/TambrelEditor.h"
#include "engine/plugin/TambrelProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tambrel::testing
{

class EditorRig
{
public:
    explicit EditorRig (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined,
                        bool onDesktop = true);
    ~EditorRig();

    TambrelProcessor& processor() { return *processorInstance; }
    TambrelEditor& editor() { return *editorInstance; }

    void setSize (int width, int height);
    void resizeConstrained (int width, int height);
    void tick (int times = 1);
    static void runMessages();
    // Runs the message loop for about the given time, so timers fire as well.
    static void runMessagesFor (int milliseconds);

    template <typename Reader>
    auto readSong (Reader&& reader)
    {
        const juce::ScopedLock lock (processorInstance->modelLock);
        return reader (std::as_const (processorInstance->song));
    }

    // --- finding components ---------------------------------------------------------------
    template <typename Type>
    Type* find (std::function<bool (Type&)> matches = {})
    {
        Type* found = nullptr;
        visit (*editorInstance, [&] (juce::Component& c) {
            if (auto* typed = dynamic_cast<Type*> (&c); typed != nullptr && found == nullptr)
                if (! matches || matches (*typed))
                    found = typed;
        });
        return found;
    }
    juce::TextButton* button (const juce::String& text);
    juce::Slider* slider (const juce::String& name);
    juce::ComboBox* comboWithItem (const juce::String& itemText);
    static juce::String tooltipOf (juce::Component&);

    // --- mouse ----------------------------------------------------------------------------
    void click (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods = {});
    void doubleClick (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods = {});
    void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {});
    void wheel (juce::Component& target, juce::Point<float> at, float deltaY);
    void clickWindow (juce::Point<float> at, juce::ModifierKeys mods = {});

    void mouseDown (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods = {});
    void mouseMove (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods = {});
    void mouseUp (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods = {});

    // --- pictures -------------------------------------------------------------------------
    juce::Image snapshot (float scale = 1.0f);
    static juce::File savePicture (const juce::String& name, const juce::Image&);
    juce::Colour pixelAt (const juce::Image&, juce::Point<float> canvasPoint);

private:
    static void visit (juce::Component&, const std::function<void (juce::Component&)>&);
    juce::Point<float> toWindow (juce::Component& target, juce::Point<float> at);
    void send (juce::Point<float> windowPoint, juce::ModifierKeys mods, int64_t advanceMs);

    std::unique_ptr<TambrelProcessor> processorInstance;
    std::unique_ptr<TambrelEditor> editorInstance;
    int64_t clock = 0;
};

// One item of a pop-up menu, with the path of submenu texts that leads to it.
struct MenuEntry
{
    juce::String path; // "Submenu > Item"; the item's own text when at the top
    juce::String text;
    int id = 0;
    bool ticked = false;
    bool enabled = true;
    bool separator = false;
    bool header = false;
    bool hasSubMenu = false;
    std::function<void()> action;
};

std::vector<MenuEntry> menuEntries (const juce::PopupMenu&);
const MenuEntry* findEntry (const std::vector<MenuEntry>&, const juce::String& path);

// True when two documents write the same set file (so the calibration gains and the edit
// version, which are not stored, may differ); shows the start of both otherwise.
::testing::AssertionResult sameDocument (const Song& actual, const Song& expected);

// True when every channel differs by at most the tolerance; says which colours otherwise.
::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 6);

} // namespace tambrel::testing
