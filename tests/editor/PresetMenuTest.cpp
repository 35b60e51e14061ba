// The preset menu as data, and what loading a factory set or only its kit changes.

#include "editor/EditorRig.h"
#include "editor/files/PresetMenu.h"
#include "model/factory/FactorySets.h"

namespace tambrel::testing
{
namespace
{

// The menu is flattened into paths such as "Kit only (keep my patterns) > Hands", with each
// submenu listed just before its items. That makes 2 + 6 + 1 + 6 + 3 = 18 entries, compared as one
// list so that order counts too.
TEST (PresetMenu, ListsTheSixSetsTwiceThenOpenAndSaveWithNothingTickedOrDisabled)
{
    EditorRig rig;
    const auto entries = menuEntries (rig.editor().presetMenu());

    std::vector<juce::String> expected { "Factory", "Sets (kit, patterns and song)" };
    for (int i = 0; i < numFactorySets; ++i)
        expected.push_back ("Sets (kit, patterns and song) > " + juce::String (factorySets[i].name));
    expected.push_back ("Kit only (keep my patterns)");
    for (int i = 0; i < numFactorySets; ++i)
        expected.push_back ("Kit only (keep my patterns) > " + juce::String (factorySets[i].name));
    // The separator has an empty path, which is why an empty string stands before "Open...".
    expected.insert (expected.end(), { "", "Open...", "Save as..." });

    std::vector<juce::String> paths;
    for (const auto& e : entries)
    {
        paths.push_back (e.path);
        EXPECT_FALSE (e.ticked) << e.path;
        // Headers and separators can't be chosen, so they are exempt from having to be enabled.
        EXPECT_TRUE (e.enabled || e.header || e.separator) << e.path;
    }
    EXPECT_EQ (paths, expected);
    EXPECT_TRUE (entries.front().header);
    EXPECT_TRUE (entries[entries.size() - 3].separator);
    // The expected paths are built from factorySets itself and would follow a renamed or reordered
    // table. Spelling the names out pins both, and the tests below rely on Hands being 2 and
    // Foundry 3.
    EXPECT_EQ (juce::StringArray ({ "Studio", "Circuit", "Hands", "Foundry", "Outside", "Late Set" }),
               juce::StringArray ({ factorySets[0].name, factorySets[1].name, factorySets[2].name,
                                    factorySets[3].name, factorySets[4].name, factorySets[5].name }));
}

TEST (PresetMenu, ASetReplacesTheDocumentAndAKitKeepsEverythingButTheKit)
{
    EditorRig rig;
    auto& processor = rig.processor();

    // The user's own work: an edited pattern, chain, tempo and effects on the "Studio" kit.
    {
        const juce::ScopedLock lock (processor.modelLock);
        processor.song.patterns[2].steps[4][9].velocity = 77;
        processor.song.chain = { { 2, 3 }, { 0, 1 } };
        processor.song.tempo = 97.5;
        processor.song.delayFeedback = 0.61f;
        processor.song.songMode = true;
    }
    processor.commitEdit();
    // A pattern other than 0, so that keeping it after the kit can be told from the return to 0
    // after the whole set.
    processor.editedPattern = 5;
    const Song before = rig.readSong ([] (const Song& s) { return s; });

    findEntry (menuEntries (rig.editor().presetMenu()), "Kit only (keep my patterns) > Hands")->action();
    // The expectation is the user's own document with one member swapped, so a kit load that
    // touched the chain, tempo, effects or patterns would fail the comparison.
    Song expected = before;
    expected.kit = buildFactorySet (2).kit;
    EXPECT_TRUE (sameDocument (rig.readSong ([] (const Song& s) { return s; }), expected));
    EXPECT_EQ (processor.getCurrentProgram(), 0) << "a kit alone is no program change";
    EXPECT_EQ (processor.editedPattern.load(), 5);

    // The second load works on the document the first one left, so the user's pattern, chain and
    // tempo are still there to be replaced.
    findEntry (menuEntries (rig.editor().presetMenu()), "Sets (kit, patterns and song) > Foundry")->action();
    EXPECT_TRUE (sameDocument (rig.readSong ([] (const Song& s) { return s; }), buildFactorySet (3)));
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_EQ (processor.editedPattern.load(), 0);
}

// The entries are copied out of the menu and outlive the component it was built for. Their actions
// must notice that the owner has gone and leave the processor alone.
TEST (PresetMenu, ItemsDoNothingOnceTheWindowThatShowedThemIsGone)
{
    EditorRig rig;
    auto& processor = rig.processor();
    int opened = 0;
    auto owner = std::make_unique<juce::Component>();
    const auto entries = menuEntries (buildPresetMenu (*owner, processor, [&] { ++opened; }, [&] { ++opened; }));
    owner.reset();

    const auto before = rig.readSong ([] (const Song& s) { return s.version; });
    // Entries without an action are passed over. All the others run, including both Open and Save
    // as, whose callbacks would raise the counter.
    for (const auto& e : entries)
        if (e.action)
            e.action();
    EXPECT_EQ (rig.readSong ([] (const Song& s) { return s.version; }), before);
    // Had the sets loaded, the last of them would have left program 5 here.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (opened, 0);
}

} // namespace
} // namespace tambrel::testing
