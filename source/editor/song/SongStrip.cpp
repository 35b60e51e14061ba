/*
 * Shows the song's chain as a row of blocks and edits it by click, wheel and menu. Changes to the
 * chain go through editChain, which runs the change under modelLock, raises the song's version,
 * and commits and repaints after the lock is released. Hit testing and painting both take their
 * geometry from blockPitch, so what is drawn matches what is clicked. The chain can change between
 * two events, so an index kept from earlier is checked again before it is used.
 */
#include "editor/song/SongStrip.h"

#include "editor/look/DrawingHelpers.h"
#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "engine/plugin/TambrelProcessor.h"
#include "model/setfile/SongXml.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
constexpr int blocksLeft = 116;
// Serves as the margin above and below the blocks, both in the hit test and when drawing.
constexpr int blocksTop = 10;
constexpr int blockGap = 5;
// The wheel keeps repeats within these limits; the counts the menu offers lie inside them too.
constexpr int minRepeats = 1;
constexpr int maxRepeats = 64;

// The repeat counts a block menu offers: the usual phrase lengths in bars.
constexpr int menuRepeats[] { 1, 2, 3, 4, 6, 8, 12, 16 };

bool isIndexIn (int index, const std::vector<ChainItem>& chain) noexcept
{
    // Turns down the -1 that a missed hit test gives as well as an index past the end.
    return index >= 0 && (size_t) index < chain.size();
}

// A chain grows no longer than a set file or a saved state keeps, so nothing added here is
// lost on the next save and load.
bool hasRoom (const std::vector<ChainItem>& chain) noexcept
{
    return chain.size() < (size_t) maxChainItems;
}
} // namespace

SongStrip::SongStrip (TambrelProcessor& p) : processor (p)
{
    setTooltip ("The song: click a block to select it, scroll on it to change its repeats, right-click for more.");

    addButton.setTooltip ("Add the pattern you're editing to the end of the song");
    addButton.onClick = [this] { addClicked(); };
    addAndMakeVisible (addButton);

    loopButton.onClick = [this] { loopClicked(); };
    addAndMakeVisible (loopButton);
}

SongStrip::~SongStrip() = default;

void SongStrip::resized()
{
    loopButton.setBounds (0, 30, 96, 26);
    addButton.setBounds (getWidth() - 74, 16, 74, 30);
}

int SongStrip::blockPitch (int chainSize) const noexcept
{
    // The blocks share the room between the name plate and the mode texts, but never get
    // too narrow to read or wider than a short chain needs.
    if (chainSize <= 0)
        return 76;
    // At width 900 there are 602 pixels to share: 10 blocks get 60 each, 5 would get 120 and are
    // held to 76, and 20 would get 30 and are raised to 40. In that last case the row is wider
    // than its room, and paint stops early.
    return juce::jlimit (40, 76, (getWidth() - 298) / chainSize);
}

// Takes the chain's size as an argument and does not lock, so a caller that already holds
// modelLock can pass the size of the very chain it is about to change.
int SongStrip::blockIndexAt (juce::Point<int> point, int chainSize) const noexcept
{
    if (point.y < blocksTop || point.y >= getHeight() - blocksTop)
        return -1;

    const int pitch = blockPitch (chainSize);
    for (int i = 0; i < chainSize; ++i)
    {
        const int left = blocksLeft + i * pitch;
        // The left edge belongs to the block and the right edge does not. With a pitch of 60,
        // block 0 covers x from 116 to 170, and the 5 pixels from 171 on belong to no block.
        if (point.x >= left && point.x < left + pitch - blockGap)
            return i;
    }
    return -1;
}

int SongStrip::blockAt (juce::Point<int> point) const
{
    const juce::ScopedLock lock (processor.modelLock);
    return blockIndexAt (point, (int) processor.song.chain.size());
}

// The edit returns whether it changed the chain. It must leave the chain untouched when it returns
// false, because then no version is counted, nothing is committed and nothing is repainted.
bool SongStrip::editChain (const std::function<bool (std::vector<ChainItem>&)>& edit)
{
    {
        const juce::ScopedLock lock (processor.modelLock);
        if (! edit (processor.song.chain))
            return false;
        // Raised under the same hold of the lock as the change, so a reader that takes the lock
        // never sees the new chain with the old version.
        ++processor.song.version;
    }

    processor.commitEdit();
    repaint();
    return true;
}

void SongStrip::mouseDown (const juce::MouseEvent& e)
{
    // A click beside the blocks gives -1 and so clears the selection.
    selectedBlock = blockAt (e.getPosition());
    repaint();

    if (selectedBlock >= 0 && e.mods.isPopupMenu())
    {
        auto menu = blockMenu (selectedBlock);
        menu.setLookAndFeel (&getLookAndFeel());
        // The call returns at once and the chosen action runs later, which is why the menu's
        // actions carry what they need with them.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
    }
}

// Builds the menu from the chain as it is now: ticks and greyed items reflect this moment, while
// the actions test the chain again when chosen. If the block has gone since the hit test, the menu
// is empty.
juce::PopupMenu SongStrip::blockMenu (int block)
{
    const juce::ScopedLock lock (processor.modelLock);
    const auto& chain = processor.song.chain;
    if (! isIndexIn (block, chain))
        return {};

    const int size = (int) chain.size();
    const ChainItem item = chain[(size_t) block];

    // Every action looks at the chain again under the lock: while the menu was open a host
    // may have restored a state or switched programs, leaving fewer blocks than it showed.
    const juce::Component::SafePointer<SongStrip> safe (this);
    // Wraps a chain edit as a menu action. The safe pointer turns null when the strip is deleted,
    // so a choice made after the editor has closed does nothing.
    const auto action = [safe] (std::function<bool (std::vector<ChainItem>&)> edit) {
        return [safe, edit = std::move (edit)] {
            if (auto* strip = safe.getComponent())
                strip->editChain (edit);
        };
    };

    juce::PopupMenu patterns;
    for (int k = 1; k <= numPatterns; ++k)
        patterns.addItem ("Pattern " + juce::String (k), true, item.pattern == k - 1,
                          action ([block, k] (std::vector<ChainItem>& c) {
                              if (! isIndexIn (block, c))
                                  return false;
                              // Patterns are numbered from 1 on screen and from 0 in the chain:
                              // "Pattern 5" stores 4.
                              c[(size_t) block].pattern = k - 1;
                              return true;
                          }));

    juce::PopupMenu repeats;
    for (const int count : menuRepeats)
        repeats.addItem (juce::String (count) + "x", true, item.repeats == count,
                         action ([block, count] (std::vector<ChainItem>& c) {
                             if (! isIndexIn (block, c))
                                 return false;
                             c[(size_t) block].repeats = count;
                             return true;
                         }));

    juce::PopupMenu menu;
    menu.addSubMenu ("Pattern", patterns);
    menu.addSubMenu ("Repeats", repeats);
    // Room is tested twice: here to grey the item out, and in the action because the chain may
    // have grown while the menu was open.
    menu.addItem ("Duplicate", hasRoom (chain), false, action ([block] (std::vector<ChainItem>& c) {
                      if (! isIndexIn (block, c) || ! hasRoom (c))
                          return false;
                      const ChainItem copy = c[(size_t) block];
                      // The copy goes in directly after its source, so the index still names the
                      // original block.
                      c.insert (c.begin() + block + 1, copy);
                      return true;
                  }));
    menu.addItem ("Move left", block > 0, false, action ([block] (std::vector<ChainItem>& c) {
                      // The test for block 0 comes before the swap, which would otherwise reach
                      // for the element before the first.
                      if (block < 1 || ! isIndexIn (block, c))
                          return false;
                      std::swap (c[(size_t) block], c[(size_t) block - 1]);
                      return true;
                  }));
    menu.addItem ("Move right", block + 1 < size, false, action ([block] (std::vector<ChainItem>& c) {
                      // Testing the right-hand neighbour is enough for the upper end: if it
                      // exists, so does the block itself. The lower end needs its own test, as -1
                      // + 1 would pass as 0.
                      if (! isIndexIn (block + 1, c) || block < 0)
                          return false;
                      std::swap (c[(size_t) block], c[(size_t) block + 1]);
                      return true;
                  }));
    // The last block stays: a song always has something to play.
    menu.addItem ("Remove", size > 1, false, [safe, block] {
        // Calls editChain directly instead of through the wrapper above, because it needs the
        // result: the selection is cleared only when a block was really removed.
        if (auto* strip = safe.getComponent())
            if (strip->editChain ([block] (std::vector<ChainItem>& c) {
                    if (c.size() < 2 || ! isIndexIn (block, c))
                        return false;
                    c.erase (c.begin() + block);
                    return true;
                }))
                strip->selectedBlock = -1;
    });
    return menu;
}

void SongStrip::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Very small movements are ignored, and beyond that only the direction counts: a delta of 0.02
    // and one of 0.6 both change the repeats by one.
    if (std::abs (wheel.deltaY) < 0.01f)
        return;

    const int step = wheel.deltaY > 0.0f ? 1 : -1;
    const auto position = e.getPosition();

    // The hit test and the edit see the same chain: both run under one hold of the lock.
    editChain ([this, step, position] (std::vector<ChainItem>& chain) {
        const int block = blockIndexAt (position, (int) chain.size());
        if (block < 0)
            return false;
        auto& repeats = chain[(size_t) block].repeats;
        // Scrolling up at 64 stays at 64, and scrolling down at 1 stays at 1.
        repeats = juce::jlimit (minRepeats, maxRepeats, repeats + step);
        return true;
    });
}

void SongStrip::addClicked()
{
    // The clamp keeps an index outside the song's patterns from entering the chain.
    const int pattern = juce::jlimit (0, numPatterns - 1, processor.editedPattern.load());
    const bool added = editChain ([pattern] (std::vector<ChainItem>& chain) {
        if (! hasRoom (chain))
            return false;
        chain.push_back ({ pattern, 1 });
        return true;
    });

    // By now editChain has released the lock and committed, so the callback finds the finished
    // change. A full chain adds nothing and calls nobody.
    if (added && onChange)
        onChange();
}

void SongStrip::loopClicked()
{
    // Here the button's state is written to the document; paint copies the other way, from the
    // document to the button.
    const bool loop = loopButton.getToggleState();
    {
        const juce::ScopedLock lock (processor.modelLock);
        ++processor.song.version;
        processor.song.loopSong = loop;
    }
    // Committed after the lock is released, in the same order as in editChain.
    processor.commitEdit();
    repaint();
}

void SongStrip::paint (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    const bool playing = processor.playRequested.load() || processor.hostPlaying.load();
    const int position = processor.songPosition.load();

    bool songMode = false, loopSong = false;
    std::vector<ChainItem> chain;
    {
        // The chain is copied so that the lock is held only briefly and not while drawing. The
        // song position was read before the lock and may belong to an earlier chain; it is only
        // compared with block indices, so an outdated one cannot read past the end.
        const juce::ScopedLock lock (processor.modelLock);
        songMode = processor.song.songMode;
        loopSong = processor.song.loopSong;
        chain = processor.song.chain;
    }

    const auto pixels = look::DevicePixels::of (g, *this);
    const juce::Rectangle<float> plate { 0.0f, 4.0f, 96.0f, 20.0f };
    // The plate's shadow reaches one pixel below it.
    pictures->draw (g, pixels, plate.withHeight (21.0f), { 21.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
                    [&] (juce::Graphics& pg) { look::drawNamePlate (pg, "Song chain", plate, 10.5f); });

    // The toggle always shows the document, whatever replaced it since the last click.
    loopButton.setToggleState (loopSong, juce::dontSendNotification);

    // The inset runs from 108 to width - 86, which leaves 12 pixels before the add button at width
    // - 74.
    look::drawInset (g, *pictures, pixels, { 108.0f, 4.0f, (float) (width - 194), (float) (height - 8) }, 5.0f);

    g.setFont (look::monoFont (10.5f));
    g.setColour (look::Palette::lcdDim);
    g.drawText (songMode ? "SONG MODE" : "PTN MODE", juce::Rectangle<int> (108, 8, std::max (width - 204, 0), 14),
                juce::Justification::topRight, true);
    g.drawText (loopSong ? "LOOP ON" : "LOOP OFF",
                juce::Rectangle<int> (108, 4, std::max (width - 204, 0), std::max (height - 12, 0)),
                juce::Justification::bottomRight, true);

    // -1 matches no block, so nothing is marked as playing while stopped or in pattern mode.
    const int playingBlock = playing && songMode ? position : -1;
    const int pitch = blockPitch ((int) chain.size());
    const float blockWidth = (float) (pitch - blockGap);
    const float blockHeight = (float) (height - 2 * blocksTop);

    for (int i = 0; i < (int) chain.size(); ++i)
    {
        const float x = (float) (blocksLeft + i * pitch);
        // Blocks that would run into the mode texts are not drawn; they still take clicks.
        if (x + blockWidth > (float) (width - 176))
            break;

        // A block can be both playing and selected; playing wins here, in the cached picture's
        // numbers below and in paintBlock, and the three have to agree.
        const bool isPlaying = i == playingBlock;
        const bool isSelected = i == selectedBlock;
        const ChainItem& item = chain[(size_t) i];
        const juce::Rectangle<float> block (x, (float) blocksTop, blockWidth, blockHeight);
        pictures->draw (g, pixels, block,
                        { 22.0f, (float) item.pattern, (float) item.repeats, isPlaying ? 2.0f : isSelected ? 1.0f : 0.0f, 0.0f, 0.0f },
                        [&] (juce::Graphics& pg) { paintBlock (pg, block, item, isPlaying, isSelected); });
    }
}

// Takes x, width and height from the block but its top from blocksTop, so it suits only rectangles
// placed at that height, as paint does.
void SongStrip::paintBlock (juce::Graphics& g, juce::Rectangle<float> block, const ChainItem& item, bool isPlaying,
                            bool isSelected)
{
    const float x = block.getX(), blockWidth = block.getWidth(), blockHeight = block.getHeight();
    // The block is split between the two texts: 40 pixels give 22 to the pattern and 18 to the
    // repeats. One text sits at the bottom of its part and the other at the top, so they stay
    // close together at any height.
    const float numberHeight = std::max (0.55f * blockHeight, 0.0f);
    const juce::String times = juce::String::fromUTF8 ("\xc3\x97");

    g.setColour (isPlaying ? juce::Colour (0xff17331f) : isSelected ? juce::Colour (0xff23272a) : juce::Colour (0xff15171a));
    g.fillRoundedRectangle (x, (float) blocksTop, blockWidth, blockHeight, 3.0f);

    if (isPlaying || isSelected)
    {
        g.setColour (isPlaying ? look::Palette::segment.withAlpha (0.85f) : look::Palette::lcdDim.withAlpha (0.5f));
        g.drawRoundedRectangle (x + 0.5f, (float) blocksTop + 0.5f, std::max (blockWidth - 1.0f, 0.0f),
                                std::max (blockHeight - 1.0f, 0.0f), 3.0f, 1.0f);
    }

    g.setFont (look::monoFont (14.0f));
    g.setColour (isPlaying ? juce::Colours::white : look::Palette::lcdText);
    g.drawText ("P" + juce::String (item.pattern + 1), juce::Rectangle<float> (x, (float) blocksTop, blockWidth, numberHeight),
                juce::Justification::centredBottom, true);

    g.setFont (juce::Font (11.0f));
    g.setColour (look::Palette::lcdDim);
    g.drawText (juce::String (item.repeats) + times,
                juce::Rectangle<float> (x, (float) blocksTop + numberHeight, blockWidth,
                                        std::max (blockHeight - numberHeight, 0.0f)),
                juce::Justification::centredTop, true);
}

} // namespace tambrel
