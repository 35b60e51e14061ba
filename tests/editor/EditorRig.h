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

    // Deletes the editor as a host closing its window does (no focus change, no mouse release);
    // the processor stays.
    void closeEditor();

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

// Counts a host parameter's changes and the begins and ends of its change gestures, as a host
// writing touch automation sees them.
class GestureCounter : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    int begins = 0, ends = 0, changes = 0;
};

// Records what a component asks to repaint while it lives, through a stand-in cached image
// (which the component owns). Nothing of the component is drawn meanwhile.
struct RepaintLog
{
    explicit RepaintLog (juce::Component& c) : component (c)
    {
        component.setCachedComponentImage (new Probe (*this));
        clear(); // installing it repaints everything once
    }
    ~RepaintLog() { component.setCachedComponentImage (nullptr); }

    void clear()
    {
        areas.clear();
        wholeRepaints = 0;
    }

    int pixelCount() const
    {
        juce::RectangleList<int> list;
        for (const auto& a : areas)
            list.add (a);
        int pixels = 0;
        for (const auto& r : list)
            pixels += r.getWidth() * r.getHeight();
        return pixels;
    }

    juce::Component& component;
    std::vector<juce::Rectangle<int>> areas;
    int wholeRepaints = 0;

private:
    struct Probe : juce::CachedComponentImage
    {
        explicit Probe (RepaintLog& l) : log (l) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            ++log.wholeRepaints;
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            log.areas.push_back (area);
            return true;
        }
        void releaseResources() override {}
        RepaintLog& log;
    };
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

// The words of a line of text as a picture shows it: runs of ink (pixels brighter than the
// threshold) across the band, in image pixels, separated by at least minimumGap empty columns.
// A text cut at its box's edge, or ended in an ellipsis, shows fewer words than it has.
int wordsDrawn (const juce::Image&, juce::Rectangle<int> band, int minimumGap, float brightness = 0.35f);

// The accent of each of the 16 voices as the machine's design gives it: the colour pictures are
// checked against, rather than the editor's own voiceColour().
inline juce::Colour designedAccent (int voice)
{
    static const juce::uint32 accents[16] { 0xffff7a52, 0xffffd166, 0xffffd166, 0xffffd166, 0xff55d6c2, 0xff55d6c2,
                                            0xff55d6c2, 0xffb49cff, 0xffb49cff, 0xffb49cff, 0xff74b9ff, 0xff74b9ff,
                                            0xff9be07a, 0xff9be07a, 0xff9be07a, 0xff9be07a };
    return juce::Colour (accents[juce::jlimit (0, 15, voice)]);
}

// True when every channel differs by at most the tolerance; says which colours otherwise.
::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 6);

} // namespace tambrel::testing
