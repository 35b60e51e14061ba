// Writes the fuzzers' seed corpus: real set files and state blobs made by the writer from
// the default document, a document that uses every kind of field, the factory sets and
// documents at the reader's bounds; and texts at and beyond the limits of the guarded
// parser: deep nesting and many distinct attribute names.
//   make_fuzz_corpus <set-file folder> <state folder>

#include "model/factory/FactorySets.h"
#include "model/setfile/PluginState.h"
#include "model/setfile/SongXml.h"
#include "model/setfile/XmlTextLimits.h"

#include "../model/HostileTexts.h"

#include <cstdio>
#include <memory>
#include <vector>

using namespace tambrel;

namespace
{
std::unique_ptr<Song> variedDocument()
{
    auto song = std::make_unique<Song>();
    song->kit.name = "Seed";
    song->kit.voices[1].body = bodyTunedBar;
    song->kit.voices[1].exciter = exciterBow;
    song->kit.voices[1].choke = 2;
    auto& p = song->patterns[4];
    p.length = 24;
    p.resolution = 1;
    p.swing = 58;
    p.fill = 5;
    p.laneLength[2] = 7;
    p.steps[2][0] = { 127, 50, 2, -10, 51, true, false };
    p.steps[2][6] = { 0, 40, 1, 0, 0, false, false };
    p.steps[9][63] = { 90, 100, 8, 50, 101, true, true };
    p.moves = { { 2, 0, param::decay, 0.9f }, { 9, 63, param::pan, 0.1f } };
    song->chain = { { 4, 2 }, { 0, 1 } };
    song->songMode = true;
    song->mutes = 0x11;
    song->solos = 0x4;
    song->returnMutes = 3;
    return song;
}
// Every name at its longest, each character one the writer escapes in ten bytes, and the
// longest chain; a second document fills one pattern's lanes and one step's moves. The
// largest document of all (42 MB) is far beyond the fuzzers' 64 kB inputs.
std::unique_ptr<Song> namesAndChainAtTheirBounds()
{
    auto song = std::make_unique<Song>();
    const auto longest = [] (int count) {
        return juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x10fffd), count);
    };
    song->kit.name = longest (maxKitNameLength);
    for (auto& name : song->kit.voiceNames)
        name = longest (maxVoiceNameLength);
    song->chain.assign ((size_t) maxChainItems, { 15, 64 });
    return song;
}

std::unique_ptr<Song> patternAtItsBounds()
{
    auto song = std::make_unique<Song>();
    auto& p = song->patterns[15];
    p.length = 64;
    p.laneLength.fill (64);
    for (auto& lane : p.steps)
        lane.fill ({ 127, 100, 8, -50, 101, true, true });
    for (int param = 0; param < param::count; ++param)
        p.moves.push_back ({ 15, 63, param, 1.2345679e-05f });
    return song;
}

juce::String attributeNamesText (int count)
{
    juce::MemoryOutputStream out;
    out << "<Tambrel>";
    for (int i = 0; i < count; ++i)
        out << "<x n" << i << "=\"1\"/>";
    out << "</Tambrel>";
    return out.toString();
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: make_fuzz_corpus <set-file folder> <state folder>\n");
        return 2;
    }

    const juce::File setFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File stateFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    setFolder.createDirectory();
    stateFolder.createDirectory();

    std::vector<std::pair<juce::String, std::unique_ptr<Song>>> documents;
    documents.emplace_back ("default", std::make_unique<Song>());
    documents.emplace_back ("varied", variedDocument());
    documents.emplace_back ("bounds-names-chain", namesAndChainAtTheirBounds());
    documents.emplace_back ("bounds-pattern", patternAtItsBounds());

    for (int i = 0; i < numFactorySets; ++i)
        documents.emplace_back (juce::String (factorySets[i].name).replaceCharacter (' ', '_'),
                                std::make_unique<Song> (factorySets[i].build()));

    int program = 0;

    for (const auto& [name, song] : documents)
    {
        const auto tree = writeSongXml (*song);

        if (! tree->writeTo (setFolder.getChildFile (name + ".tambrel")))
            return 1;

        juce::MemoryBlock blob;
        writePluginState (*tree, -12.5 + program, program % 6, blob);
        ++program;

        if (! stateFolder.getChildFile (name + ".state").replaceWithData (blob.getData(), blob.getSize()))
            return 1;
    }

    const std::pair<const char*, juce::String> texts[] = {
        { "nested-at-limit", tambrel::testing::nestedSetText (xmlLimits::nesting) },
        { "nested-deep", tambrel::testing::nestedSetText (9000) },
        { "attribute-names-at-limit", attributeNamesText (xmlLimits::distinctAttributeNames) },
        { "attribute-names-beyond", attributeNamesText (xmlLimits::distinctAttributeNames + 100) },
    };

    for (const auto& [name, text] : texts)
    {
        const auto blob = tambrel::testing::stateBlobFor (text);
        if (! setFolder.getChildFile (juce::String (name) + ".tambrel").replaceWithText (text)
            || ! stateFolder.getChildFile (juce::String (name) + ".state").replaceWithData (blob.getData(), blob.getSize()))
            return 1;
    }

    return 0;
}
