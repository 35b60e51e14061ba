// Writes the fuzzers' seed corpus: real set files and state blobs made by the writer from
// the default document, a document that uses every kind of field, and the factory sets.
//   make_fuzz_corpus <set-file folder> <state folder>

#include "model/factory/FactorySets.h"
#include "model/setfile/PluginState.h"
#include "model/setfile/SongXml.h"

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

    return 0;
}
