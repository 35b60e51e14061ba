// How long "Open..." and a host's state restore take for the largest document the reader
// keeps (every pattern full of moves, the longest chain, names in character references):
// the whole path from the bytes to the document. Goal: under one second each.

#include "editor/files/SetFiles.h"
#include "model/setfile/PluginState.h"
#include "model/setfile/SongXml.h"

#include "../tests/model/LargestDocument.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace tambrel;

void BM_ReadLargestSetFile (benchmark::State& state)
{
    const auto file = juce::File::createTempFile (".tambrel");
    if (! writeSetFile (*writeSongXml (*testing::largestDocument()), file))
    {
        state.SkipWithError ("the largest document did not save");
        return;
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (readSetFile (file));

    state.SetBytesProcessed ((int64_t) state.iterations() * file.getSize());
    file.deleteFile();
}

void BM_ReadLargestPluginState (benchmark::State& state)
{
    juce::MemoryBlock blob;
    const auto tree = writeSongXml (*testing::largestDocument());
    writePluginState (*tree, -12.5, 3, blob);

    for (auto _ : state)
        benchmark::DoNotOptimize (readPluginState (blob.getData(), (int) blob.getSize()));

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) blob.getSize());
}

} // namespace

BENCHMARK (BM_ReadLargestSetFile)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_ReadLargestPluginState)->Unit (benchmark::kMillisecond)->Iterations (3);
