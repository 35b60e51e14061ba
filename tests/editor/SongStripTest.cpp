// The song strip: block geometry, the block menu and its enabled rules, wheel edits of the
// repeats, "+ Add" and "Loop", each edit one version step that is committed; and a block menu
// that outlives the chain it was opened on.

#include "editor/EditorRig.h"
#include "editor/look/Palette.h"
#include "editor/song/SongStrip.h"
#include "model/setfile/SongXml.h"

#include <thread>

namespace tambrel::testing
{
namespace
{

using Chain = std::vector<ChainItem>;

struct SongStripTest : ::testing::Test
{
    SongStripTest() : strip (*rig.find<SongStrip>()) {}

    void setChain (const Chain& chain)
    {
        {
            const juce::ScopedLock lock (rig.processor().modelLock);
            rig.processor().song.chain = chain;
        }
        rig.processor().commitEdit();
    }

    Chain chain() { return rig.readSong ([] (const Song& s) { return s.chain; }); }
    uint64_t version() { return rig.readSong ([] (const Song& s) { return s.version; }); }

    // The edit was one version step and was handed to the audio side.
    ::testing::AssertionResult committedOneStepAfter (uint64_t before)
    {
        const auto now = version();
        const auto* published = rig.processor().snapshots.pending();
        if (now == before + 1 && published != nullptr && published->version == now)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "version went from " << before << " to " << now << ", published "
                                             << (published != nullptr ? (int64_t) published->version : -1);
    }

    juce::Point<float> blockCentre (int block, int chainSize)
    {
        const int pitch = juce::jlimit (40, 76, (strip.getWidth() - 298) / chainSize);
        return { 116.0f + (float) (block * pitch) + (float) (pitch - 5) / 2.0f, 30.0f };
    }

    const MenuEntry& entry (const std::vector<MenuEntry>& entries, const juce::String& path)
    {
        const auto* found = findEntry (entries, path);
        EXPECT_NE (found, nullptr) << path;
        static const MenuEntry missing {};
        return found != nullptr ? *found : missing;
    }

    EditorRig rig;
    SongStrip& strip;
};

TEST_F (SongStripTest, BlocksShareTheRoomAndTheOnesNotDrawnStillTakeClicks)
{
    ASSERT_EQ (strip.getWidth(), 892);
    ASSERT_EQ (strip.getHeight(), 60);

    struct Case
    {
        int chainSize;
        juce::Point<int> point;
        int block;
    };
    const Case cases[] {
        { 1, { 116, 10 }, 0 },   // left and top edges are inside
        { 1, { 186, 30 }, 0 },   // pitch 76: block 0 spans 116..186
        { 1, { 187, 30 }, -1 },  // the right edge is outside
        { 1, { 150, 50 }, -1 },  // so is the bottom edge (H - 10)
        { 1, { 150, 9 }, -1 },
        { 1, { 100, 30 }, -1 },  // beside the blocks
        { 3, { 268, 30 }, 2 },   // pitch 76 still: (892 - 298) / 3 is 198
        { 10, { 116 + 9 * 59, 30 }, 9 },
        { 16, { 716, 30 }, 15 }, // pitch 40: the sixteenth spans 716..751
        { 16, { 750, 30 }, 15 },
        { 16, { 751, 30 }, -1 },
    };
    for (const auto& c : cases)
    {
        setChain (Chain ((size_t) c.chainSize, ChainItem { 0, 1 }));
        EXPECT_EQ (strip.blockAt (c.point), c.block) << c.chainSize << " blocks at " << c.point.toString();
    }

    // With sixteen blocks the last would end past W - 176 = 716, so it is not drawn...
    Chain sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back ({ i, 2 });
    setChain (sixteen);
    const auto image = strip.createComponentSnapshot (strip.getLocalBounds(), true, 1.0f);
    EditorRig::savePicture ("song-strip-sixteen-blocks", image);
    EXPECT_TRUE (colourNear (image.getPixelAt (678, 14), juce::Colour (0xff15171a), 2)) << "block 15 is drawn";
    EXPECT_TRUE (colourNear (image.getPixelAt (720, 30), look::Palette::lcdBackground, 2)) << "block 16 is not";

    // ...yet a click selects it and the wheel reaches it.
    rig.click (strip, { 720.0f, 30.0f });
    EXPECT_EQ (strip.getSelectedBlock(), 15);
    rig.wheel (strip, { 720.0f, 30.0f }, 0.2f);
    EXPECT_EQ (chain()[15].repeats, 3);

    rig.click (strip, { 60.0f, 10.0f });
    EXPECT_EQ (strip.getSelectedBlock(), -1) << "a click beside the blocks clears the selection";
}

TEST_F (SongStripTest, EveryBlockMenuItemEditsTheChainOnceAndCommits)
{
    const Chain start { { 0, 1 }, { 1, 2 }, { 2, 4 } };
    struct Case
    {
        int block;
        const char* item;
        Chain expected;
    };
    const Case cases[] {
        { 1, "Pattern > Pattern 5", { { 0, 1 }, { 4, 2 }, { 2, 4 } } },
        { 0, "Repeats > 8x", { { 0, 8 }, { 1, 2 }, { 2, 4 } } },
        { 2, "Repeats > 16x", { { 0, 1 }, { 1, 2 }, { 2, 16 } } },
        { 1, "Duplicate", { { 0, 1 }, { 1, 2 }, { 1, 2 }, { 2, 4 } } },
        { 1, "Move left", { { 1, 2 }, { 0, 1 }, { 2, 4 } } },
        { 1, "Move right", { { 0, 1 }, { 2, 4 }, { 1, 2 } } },
        { 2, "Remove", { { 0, 1 }, { 1, 2 } } },
        { 0, "Remove", { { 1, 2 }, { 2, 4 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.item) + " on block " + juce::String (c.block));
        setChain (start);
        rig.click (strip, blockCentre (c.block, 3));
        ASSERT_EQ (strip.getSelectedBlock(), c.block);

        const auto entries = menuEntries (strip.blockMenu (c.block));
        const auto before = version();
        entry (entries, c.item).action();

        EXPECT_EQ (chain(), c.expected);
        EXPECT_TRUE (committedOneStepAfter (before));
        // The highlight stays on its index (it does not follow a moved block); a removal clears it.
        EXPECT_EQ (strip.getSelectedBlock(), juce::String (c.item) == "Remove" ? -1 : c.block);
    }
}

TEST_F (SongStripTest, BlockMenuOffersWhatTheBlockAllowsAndTicksItsValues)
{
    struct Case
    {
        Chain chain;
        int block;
        bool left, right, remove;
    };
    const Case cases[] {
        { { { 6, 5 } }, 0, false, false, false },
        { { { 0, 1 }, { 1, 1 }, { 2, 1 } }, 0, false, true, true },
        { { { 0, 1 }, { 1, 1 }, { 2, 1 } }, 1, true, true, true },
        { { { 0, 1 }, { 1, 1 }, { 2, 1 } }, 2, true, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.chain.size()) + " blocks, block " + juce::String (c.block));
        setChain (c.chain);
        const auto entries = menuEntries (strip.blockMenu (c.block));

        EXPECT_EQ (entry (entries, "Move left").enabled, c.left);
        EXPECT_EQ (entry (entries, "Move right").enabled, c.right);
        EXPECT_EQ (entry (entries, "Remove").enabled, c.remove);
        EXPECT_TRUE (entry (entries, "Duplicate").enabled);

        const auto& item = c.chain[(size_t) c.block];
        int patternTicks = 0, repeatTicks = 0, repeatItems = 0;
        for (const auto& e : entries)
        {
            if (e.path.startsWith ("Pattern > "))
                patternTicks += e.ticked ? 1 : 0;
            if (e.path.startsWith ("Repeats > "))
            {
                ++repeatItems;
                repeatTicks += e.ticked ? 1 : 0;
            }
        }
        EXPECT_EQ (patternTicks, 1);
        EXPECT_TRUE (entry (entries, "Pattern > Pattern " + juce::String (item.pattern + 1)).ticked);
        EXPECT_EQ (repeatItems, 8);
        EXPECT_EQ (repeatTicks, item.repeats == 5 ? 0 : 1) << "5 repeats is not on the menu, so nothing is ticked";
    }

    // The last block's "Remove" is disabled, and its action refuses too: the chain never empties.
    setChain ({ { 3, 2 } });
    const auto before = version();
    entry (menuEntries (strip.blockMenu (0)), "Remove").action();
    EXPECT_EQ (chain(), (Chain { { 3, 2 } }));
    EXPECT_EQ (version(), before);
}

TEST_F (SongStripTest, TheWheelStepsRepeatsByOneBetweenOneAndSixtyFour)
{
    struct Case
    {
        int repeats;
        float delta;
        int expected;
        bool edits;
    };
    const Case cases[] {
        { 4, 0.25f, 5, true },  { 4, -0.25f, 3, true }, { 4, 3.0f, 5, true }, // one event, one step
        { 1, -0.5f, 1, true },  { 64, 0.5f, 64, true },                     // the limits hold
        { 4, 0.005f, 4, false }, { 4, -0.009f, 4, false },                   // too small a turn
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.repeats) + " repeats, wheel " + juce::String (c.delta));
        setChain ({ { 0, 1 }, { 2, c.repeats } });
        const auto before = version();
        rig.wheel (strip, blockCentre (1, 2), c.delta);
        EXPECT_EQ (chain()[1].repeats, c.expected);
        EXPECT_EQ (chain()[0].repeats, 1);
        if (c.edits)
            EXPECT_TRUE (committedOneStepAfter (before));
        else
            EXPECT_EQ (version(), before);
    }

    setChain ({ { 0, 4 } });
    const auto before = version();
    rig.wheel (strip, { 300.0f, 30.0f }, 0.5f);
    EXPECT_EQ (chain()[0].repeats, 4) << "a turn beside the blocks changes nothing";
    EXPECT_EQ (version(), before);
}

TEST_F (SongStripTest, AddAppendsTheEditedPatternUpToTheLongestChainAndLoopFollowsTheDocument)
{
    setChain ({ { 0, 2 } });
    rig.processor().editedPattern = 6;
    int added = 0;
    strip.onChange = [&] { ++added; };

    auto before = version();
    rig.click (*rig.button ("+ Add"), { 10.0f, 10.0f });
    EXPECT_EQ (chain(), (Chain { { 0, 2 }, { 6, 1 } }));
    EXPECT_EQ (added, 1);
    EXPECT_TRUE (committedOneStepAfter (before));

    // A chain as long as a set file keeps takes no more: neither "+ Add" nor "Duplicate".
    setChain (Chain ((size_t) maxChainItems, ChainItem { 1, 1 }));
    before = version();
    rig.click (*rig.button ("+ Add"), { 10.0f, 10.0f });
    const auto menu = menuEntries (strip.blockMenu (0));
    EXPECT_FALSE (entry (menu, "Duplicate").enabled);
    entry (menu, "Duplicate").action();
    EXPECT_EQ (chain().size(), (size_t) maxChainItems);
    EXPECT_EQ (version(), before);
    EXPECT_EQ (added, 1);

    auto& loop = *rig.find<juce::ToggleButton> ([] (juce::ToggleButton& b) { return b.getButtonText() == "Loop"; });
    ASSERT_TRUE (rig.readSong ([] (const Song& s) { return s.loopSong; }));
    strip.createComponentSnapshot (strip.getLocalBounds());
    ASSERT_TRUE (loop.getToggleState());

    before = version();
    rig.click (loop, { 20.0f, 13.0f });
    EXPECT_FALSE (rig.readSong ([] (const Song& s) { return s.loopSong; }));
    EXPECT_TRUE (committedOneStepAfter (before));

    // A document that changes underneath (a preset, a set file) sets the toggle at the next
    // paint, without an edit of its own.
    {
        const juce::ScopedLock lock (rig.processor().modelLock);
        rig.processor().song.loopSong = true;
    }
    before = version();
    strip.createComponentSnapshot (strip.getLocalBounds());
    EXPECT_TRUE (loop.getToggleState());
    EXPECT_EQ (version(), before);
}

TEST_F (SongStripTest, PlayingAndSelectedBlocksStandOut)
{
    setChain ({ { 0, 1 }, { 1, 2 }, { 2, 4 } });
    {
        const juce::ScopedLock lock (rig.processor().modelLock);
        rig.processor().song.songMode = true;
    }
    rig.processor().playRequested = true;
    rig.processor().songPosition = 2;
    rig.click (strip, blockCentre (1, 3));

    const auto image = strip.createComponentSnapshot (strip.getLocalBounds(), true, 1.0f);
    EditorRig::savePicture ("song-strip-playing-selected", image);
    EXPECT_TRUE (colourNear (image.getPixelAt (116 + 4, 30), juce::Colour (0xff15171a), 2));
    EXPECT_TRUE (colourNear (image.getPixelAt (116 + 76 + 4, 30), juce::Colour (0xff23272a), 2));
    EXPECT_TRUE (colourNear (image.getPixelAt (116 + 152 + 4, 30), juce::Colour (0xff17331f), 2));
}

// A block menu is built from the chain as it was when it opened. A host may restore a state
// (here: a one-block chain) on its own thread before an item is chosen.
TEST_F (SongStripTest, ThreadReplacingTheChainUnderAnOpenMenuLeavesItsItemsHarmless)
{
    setChain ({ { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 } });
    const auto entries = menuEntries (strip.blockMenu (3));
    ASSERT_TRUE (entry (entries, "Remove").enabled);
    ASSERT_TRUE (entry (entries, "Move left").enabled);

    Song restored = rig.readSong ([] (const Song& s) { return s; });
    restored.chain = { { 9, 3 } };
    std::thread host ([&] { rig.processor().applySong (restored); });
    host.join();

    const auto before = version();
    for (const auto& e : entries)
        if (e.action)
            e.action();
    EXPECT_EQ (chain(), (Chain { { 9, 3 } })) << "every item saw that block 4 is gone";
    EXPECT_EQ (version(), before);

    // The same while the host keeps switching between a long and a one-block chain (only the
    // chain, under the lock as a restore does it: a whole restore recalibrates every voice).
    const Chain longer { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 } };
    std::atomic<bool> stop { false };
    std::thread switching ([&] {
        for (int i = 0; ! stop.load(); ++i)
        {
            {
                const juce::ScopedLock lock (rig.processor().modelLock);
                rig.processor().song.chain = i % 2 == 0 ? restored.chain : longer;
                ++rig.processor().song.version;
            }
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 20; ++round)
        for (const auto& e : menuEntries (strip.blockMenu (0)))
            if (e.action)
                e.action();
    stop = true;
    switching.join();

    const auto final = chain();
    EXPECT_GE (final.size(), 1u);
    for (const auto& item : final)
    {
        EXPECT_GE (item.pattern, 0);
        EXPECT_LT (item.pattern, numPatterns);
        EXPECT_GE (item.repeats, 1);
    }
}

} // namespace
} // namespace tambrel::testing
