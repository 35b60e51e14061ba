// States a host (or the standalone, from its settings file) may hand back that must not
// crash, freeze or change the processor: restored on a thread with a host's small stack.

#include "engine/plugin/TambrelProcessor.h"
#include "model/HostileTexts.h"
#include "model/setfile/SongXml.h"

#include <gtest/gtest.h>

using namespace tambrel;
using namespace tambrel::testing;

TEST (ProcessorHostileState, DeepOrQuadraticStatesAreIgnoredOnAHostThread)
{
    TambrelProcessor processor;
    processor.setCurrentProgram (2);
    const auto documentBefore = [&] {
        const juce::ScopedLock lock (processor.modelLock);
        return writeSongXml (processor.song)->toString();
    }();
    const int generationBefore = processor.songGeneration.load();

    const struct
    {
        const char* what;
        juce::String text;
    } cases[] = {
        { "nested 30,000 levels deep", nestedSetText (30000) },
        { "250,000 distinct attribute names", distinctAttributeNamesText (250000) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto blob = stateBlobFor (c.text);
        ASSERT_TRUE (runOnOneMegabyteStack ([&] { processor.setStateInformation (blob.getData(), (int) blob.getSize()); }));

        EXPECT_EQ (processor.songGeneration.load(), generationBefore);
        EXPECT_EQ (processor.getCurrentProgram(), 2);
        const juce::ScopedLock lock (processor.modelLock);
        EXPECT_EQ (writeSongXml (processor.song)->toString(), documentBefore);
    }

    // A sound state still restores on such a thread.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    TambrelProcessor other;
    ASSERT_TRUE (runOnOneMegabyteStack ([&] { other.setStateInformation (state.getData(), (int) state.getSize()); }));
    EXPECT_EQ (other.getCurrentProgram(), 2);
    const juce::ScopedLock lock (other.modelLock);
    EXPECT_EQ (writeSongXml (other.song)->toString(), documentBefore);
}
