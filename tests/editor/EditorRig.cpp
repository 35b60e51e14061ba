/*
 * Drives a real editor from test code: builds a processor with its editor, turns positions in a
 * component's own units into window positions and feeds mouse events to the window's peer. The
 * gestures come down to send(), which advances the rig's own clock, so the time between events
 * does not depend on how fast a test runs. send() also leaves its modifiers in JUCE's global
 * state, which the gestures clear when they end. The free functions at the end turn menus, songs
 * and pictures into values that tests can compare.
 */
#include "editor/EditorRig.h"

#include "editor/EditorCanvas.h"
#include "model/setfile/SongXml.h"

namespace juce
{
// The framework's own step of its message loop (the tests run without a modal loop).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace tambrel::testing
{

namespace
{
constexpr juce::ModifierKeys::Flags anyButton = juce::ModifierKeys::allMouseButtonModifiers;

// Shift alone becomes shift plus the left button, while right plus shift passes through unchanged,
// so a caller names a button only to get something other than a plain left press.
juce::ModifierKeys withButton (juce::ModifierKeys mods)
{
    return (mods.getRawFlags() & anyButton) != 0 ? mods : mods.withFlags (juce::ModifierKeys::leftButtonModifier);
}

// Keyboard modifiers stay, so a shift-click has shift down during the hover and the release too.
juce::ModifierKeys withoutButtons (juce::ModifierKeys mods)
{
    return mods.withoutMouseButtons();
}
} // namespace

EditorRig::EditorRig (juce::AudioProcessor::WrapperType wrapper, bool onDesktop)
{
    // The AudioProcessor constructor picks this type up, so it has to be set before the processor
    // is made. It is put back to undefined afterwards so that a processor made later elsewhere
    // does not inherit it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    processorInstance = std::make_unique<TambrelProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    editorInstance.reset (dynamic_cast<TambrelEditor*> (processorInstance->createEditor()));
    if (onDesktop)
    {
        // The editor becomes a window of its own here, which gives it the peer that send() and
        // wheel() need.
        editorInstance->addToDesktop (0);
        editorInstance->setVisible (true);
    }
    clock = juce::Time::currentTimeMillis();
}

EditorRig::~EditorRig()
{
    // The editor goes first because it refers to its processor.
    editorInstance.reset();
    processorInstance.reset();
}

void EditorRig::closeEditor()
{
    editorInstance.reset();
    // The modifier state is global and outlives the editor, so a button still held here would
    // otherwise show up in the next rig.
    juce::ModifierKeys::currentModifiers = {};
}

// Sets the bounds directly, without passing through the editor's size constrainer as
// resizeConstrained() does.
void EditorRig::setSize (int width, int height)
{
    editorInstance->setSize (width, height);
}

void EditorRig::resizeConstrained (int width, int height)
{
    // The window's resize corner dragged by the difference in size, in window positions that
    // stay put while the corner moves with the window's edge.
    auto* corner = find<juce::ResizableCornerComponent>();
    if (corner == nullptr)
    {
        ADD_FAILURE() << "the editor has no resize corner";
        return;
    }
    const auto from = toWindow (*corner, corner->getLocalBounds().toFloat().getCentre());
    // Going from 1280 x 820 to 1600 x 1025 moves the pointer by (320, 205), in eight steps of 40
    // across.
    const auto to = from + juce::Point<float> ((float) (width - editorInstance->getWidth()),
                                               (float) (height - editorInstance->getHeight()));
    clock += 1000;
    send (from, {}, 20);
    send (from, withButton ({}), 20);
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i)
        send (from + (to - from) * ((float) i / (float) steps), withButton ({}), 20);
    send (to, {}, 20);
    juce::ModifierKeys::currentModifiers = {};
}

// Calls the callback directly, so no time passes and no message loop runs; anything the callback
// posts waits for runMessages().
void EditorRig::tick (int times)
{
    for (int i = 0; i < times; ++i)
        editorInstance->timerCallback();
}

void EditorRig::runMessages()
{
    // Bounded: a timer that keeps posting must not keep the test here.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

void EditorRig::runMessagesFor (int milliseconds)
{
    // An empty queue does not end this loop, unlike runMessages(); the sleep gives the timer
    // thread room to post.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        juce::dispatchNextMessageOnSystemQueue (true);
        juce::Thread::sleep (1);
    }
}

// Parents come before their children, which makes find() return the outermost match first. The
// callback must not add or remove children, since their list is being walked.
void EditorRig::visit (juce::Component& c, const std::function<void (juce::Component&)>& f)
{
    f (c);
    for (auto* child : c.getChildren())
        visit (*child, f);
}

juce::TextButton* EditorRig::button (const juce::String& text)
{
    return find<juce::TextButton> ([&] (juce::TextButton& b) { return b.getButtonText() == text; });
}

juce::Slider* EditorRig::slider (const juce::String& name)
{
    return find<juce::Slider> ([&] (juce::Slider& s) { return s.getName() == name; });
}

// Matches on any item, not the selected one, so "No fill" finds its box even while the box shows
// another choice.
juce::ComboBox* EditorRig::comboWithItem (const juce::String& itemText)
{
    return find<juce::ComboBox> ([&] (juce::ComboBox& box) {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == itemText)
                return true;
        return false;
    });
}

juce::String EditorRig::tooltipOf (juce::Component& c)
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        return client->getTooltip();
    return {};
}

// Applies each offset and scale between the target and the editor: with the grid at (14, 190) and
// a scale of 1.5, grid point (100, 50) becomes (171, 360).
juce::Point<float> EditorRig::toWindow (juce::Component& target, juce::Point<float> at)
{
    return editorInstance->getLocalPoint (&target, at);
}

// The modifiers are the whole state at that moment, not a change. The peer compares the buttons
// with those of the event before: none then left is a press, left then left a drag, left then none
// a release.
void EditorRig::send (juce::Point<float> windowPoint, juce::ModifierKeys mods, int64_t advanceMs)
{
    auto* peer = editorInstance->getPeer();
    if (peer == nullptr)
    {
        ADD_FAILURE() << "mouse events need the editor on the desktop (EditorRig with onDesktop = true)";
        return;
    }
    clock += advanceMs;
    // Events take their keyboard modifiers from the global state, as a real key press leaves it.
    juce::ModifierKeys::currentModifiers = mods;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, windowPoint, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            clock);
}

void EditorRig::mouseMove (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods)
{
    send (toWindow (target, at), withoutButtons (mods), 20);
}

void EditorRig::mouseDown (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods)
{
    const auto p = toWindow (target, at);
    send (p, withoutButtons (mods), 20); // the pointer arrives before it presses
    send (p, withButton (mods), 20);
}

void EditorRig::mouseUp (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods)
{
    send (toWindow (target, at), withoutButtons (mods), 20);
    juce::ModifierKeys::currentModifiers = {};
}

void EditorRig::click (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods)
{
    clock += 1000; // never a double-click with an earlier click
    mouseDown (target, at, mods);
    mouseUp (target, at, mods);
}

// The second press follows the first by 50 ms, 20 to the release and 30 more, so the two join into
// a double-click; no second is added between them as click() does.
void EditorRig::doubleClick (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods)
{
    click (target, at, mods);
    const auto p = toWindow (target, at);
    send (p, withButton (mods), 30);
    send (p, withoutButtons (mods), 30);
    juce::ModifierKeys::currentModifiers = {};
}

void EditorRig::drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods)
{
    clock += 1000;
    mouseDown (target, from, mods);
    constexpr int steps = 8;
    // The window position is worked out anew at each step, so the points stay in the target's
    // units even if the drag moves it.
    for (int i = 1; i <= steps; ++i)
        send (toWindow (target, from + (to - from) * ((float) i / (float) steps)), withButton (mods), 20);
    mouseUp (target, to, mods);
}

void EditorRig::wheel (juce::Component& target, juce::Point<float> at, float deltaY)
{
    auto* peer = editorInstance->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto p = toWindow (target, at);
    // The pointer is moved over the target first, so the wheel turn lands there.
    send (p, {}, 20);
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    clock += 20;
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, p, clock, details);
}

void EditorRig::clickWindow (juce::Point<float> at, juce::ModifierKeys mods)
{
    click (*editorInstance, at, mods);
}

juce::Image EditorRig::snapshot (float scale)
{
    return editorInstance->createComponentSnapshot (editorInstance->getLocalBounds(), true, scale);
}

juce::File EditorRig::savePicture (const juce::String& name, const juce::Image& image)
{
    const juce::File folder (TAMBREL_EDITOR_PICTURES_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // A FileOutputStream appends to an existing file, so an old picture would stay in front of the
    // new one.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (stream.openedOk() && png.writeImageToStream (image, stream)) << file.getFullPathName();
    return file;
}

juce::Colour EditorRig::pixelAt (const juce::Image& image, juce::Point<float> canvasPoint)
{
    const float scale = (float) image.getWidth() / (float) canvasWidth;
    return image.getPixelAt ((int) (canvasPoint.x * scale), (int) (canvasPoint.y * scale));
}

std::vector<MenuEntry> menuEntries (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    // A std::function so that it can call itself. A submenu's own entry comes just before its
    // items.
    std::function<void (const juce::PopupMenu&, const juce::String&)> walk =
        [&] (const juce::PopupMenu& m, const juce::String& prefix) {
            for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
            {
                const auto& item = it.getItem();
                MenuEntry entry;
                entry.text = item.text;
                entry.path = prefix.isEmpty() ? item.text : prefix + " > " + item.text;
                entry.id = item.itemID;
                entry.ticked = item.isTicked;
                entry.enabled = item.isEnabled;
                entry.separator = item.isSeparator;
                entry.header = item.isSectionHeader;
                entry.hasSubMenu = item.subMenu != nullptr;
                entry.action = item.action;
                entries.push_back (entry);
                if (item.subMenu != nullptr)
                    walk (*item.subMenu, entry.path);
            }
        };
    walk (menu, {});
    return entries;
}

// The pointer leads into the given vector, which must stay alive and unchanged while it is used.
// The first of several equal paths wins.
const MenuEntry* findEntry (const std::vector<MenuEntry>& entries, const juce::String& path)
{
    for (const auto& entry : entries)
        if (entry.path == path)
            return &entry;
    return nullptr;
}

::testing::AssertionResult sameDocument (const Song& actual, const Song& expected)
{
    const auto a = writeSongXml (actual), e = writeSongXml (expected);
    // With false, the order of attributes counts as well; both sides come from the same writer.
    if (a->isEquivalentTo (e.get(), false))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the documents differ:\n"
                                         << a->toString().substring (0, 400) << "\n---\n"
                                         << e->toString().substring (0, 400);
}

int wordsDrawn (const juce::Image& image, juce::Rectangle<int> band, int minimumGap, float brightness)
{
    band = band.getIntersection (image.getBounds());
    // The gap starts out full so that ink in the very first column counts as a word. With a
    // minimum of 3, two empty columns keep a word together and three start a new one.
    int words = 0, gap = minimumGap;
    for (int x = band.getX(); x < band.getRight(); ++x)
    {
        bool ink = false;
        for (int y = band.getY(); y < band.getBottom() && ! ink; ++y)
            ink = image.getPixelAt (x, y).getPerceivedBrightness() > brightness;
        if (ink && gap >= minimumGap)
            ++words;
        gap = ink ? 0 : gap + 1;
    }
    return words;
}

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // The channel that is furthest off decides, and alpha is not compared: differences of 2, 7 and
    // 0 fail a tolerance of 6.
    const int worst = std::max ({ std::abs (actual.getRed() - expected.getRed()),
                                  std::abs (actual.getGreen() - expected.getGreen()),
                                  std::abs (actual.getBlue() - expected.getBlue()) });
    if (worst <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (false) << " is not within "
                                         << tolerance << " of " << expected.toDisplayString (false);
}

} // namespace tambrel::testing
