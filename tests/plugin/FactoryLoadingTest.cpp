/*
 * Checks what loading a factory set or only its kit changes in the processor, and how auditioned
 * hits wait in a queue for the audio block. The loading tests compare copies of the song taken
 * under the model lock. The queue is tried alone first, then through two processors fed alike, so
 * that later hits given to only one show as a difference in output.
 */
#include "engine/plugin/TambrelProcessor.h"
#include "model/factory/FactorySets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tambrel;

namespace
{
    // The framework hands a processor its wrapper type at construction.
    std::unique_ptr<TambrelProcessor> makeProcessorFor (juce::AudioProcessor::WrapperType wrapper)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        auto p = std::make_unique<TambrelProcessor>();
        // The type is global to the next construction, so it is put back, or processors made
        // directly in later tests would take this wrapper.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return p;
    }

    Song documentOf (TambrelProcessor& p)
    {
        // The returned copy is made before the lock is released, so callers can compare it without
        // holding the lock.
        const juce::ScopedLock sl (p.modelLock);
        return p.song;
    }
}

TEST (FactoryLoading, HostTempoIsKeptOnlyInAPluginWhoseHostGivesOne)
{
    struct Case { juce::AudioProcessor::WrapperType wrapper; bool hostTempo; double expectedTempo; };
    // The document holds 87 and the set brings 84. The last row has the host tempo flag set as
    // well, yet a standalone takes the set's 84.
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_VST3, true, 87.0 },
        { juce::AudioProcessor::wrapperType_VST3, false, 84.0 },
        { juce::AudioProcessor::wrapperType_Standalone, true, 84.0 },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessorFor (c.wrapper);
        auto& p = *processor;
        {
            const juce::ScopedLock sl (p.modelLock);
            p.song.tempo = 87.0;
        }
        p.hostTempoActive = c.hostTempo;
        p.editedPattern = 9;

        p.loadFactorySet (3); // "Foundry", 84 BPM of its own
        const auto song = documentOf (p);
        EXPECT_EQ (song.kit.name, "Foundry");
        EXPECT_EQ (song.tempo, c.expectedTempo);
        EXPECT_EQ (p.getCurrentProgram(), 3);
        EXPECT_EQ (p.editedPattern.load(), 0);
    }

    TambrelProcessor clamped;
    // An index past the end is clamped here: 42 loads program 5.
    clamped.loadFactorySet (42);
    EXPECT_EQ (clamped.getCurrentProgram(), 5);
}

TEST (FactoryLoading, KitOnlyReplacesTheVoicesAndKeepsEverythingElse)
{
    struct Case { int index; const char* kitName; };
    // Out-of-range indices are not clamped here as in loadFactorySet: 9 gives "Studio", not the
    // last set's "Late Set", and so does -1.
    for (const auto& c : { Case { 5, "Late Set" }, Case { 9, "Studio" }, Case { -1, "Studio" } })
    {
        TambrelProcessor p;
        p.loadFactorySet (2);
        p.editedPattern = 4;
        const auto before = documentOf (p);

        p.loadFactoryKitOnly (c.index);
        const auto after = documentOf (p);
        // Gets the same raw index, so it must fall back to the same kit for 9 and -1.
        const auto factory = buildFactorySet (c.index);

        EXPECT_EQ (after.kit.name, c.kitName);
        EXPECT_EQ (after.kit.voiceNames, factory.kit.voiceNames);
        for (int v = 0; v < numVoices; ++v)
        {
            EXPECT_EQ (after.kit.voices[(size_t) v].body, factory.kit.voices[(size_t) v].body);
            EXPECT_EQ (after.kit.voices[(size_t) v].params, factory.kit.voices[(size_t) v].params);
        }

        EXPECT_EQ (after.tempo, before.tempo);
        EXPECT_EQ (after.chain, before.chain);
        EXPECT_EQ (after.delayFeedback, before.delayFeedback);
        for (int i = 0; i < numPatterns; ++i)
        {
            EXPECT_EQ (after.patterns[(size_t) i].steps, before.patterns[(size_t) i].steps);
            EXPECT_EQ (after.patterns[(size_t) i].moves, before.patterns[(size_t) i].moves);
        }
        // The program number still names the set loaded in full, even though its voices are gone.
        EXPECT_EQ (p.getCurrentProgram(), 2);
        EXPECT_EQ (p.editedPattern.load(), 4);
    }
}

TEST (AuditionQueue, SixtyThreeHitsWaitForTheNextBlockAndTheSixtyFourthIsDropped)
{
    tambrel::AuditionQueue queue;
    for (int i = 0; i < 63; ++i)
        EXPECT_TRUE (queue.push ({ i, 0.5f }));
    EXPECT_FALSE (queue.push ({ 63, 0.5f }));
    int taken = 0, expectedVoice = 0;
    // Hits must come out in the order pushed; the voice number serves as the sequence number. The
    // push after finishRead shows that the slots are free again.
    EXPECT_EQ (queue.readAll ([&] (const TriggerRequest& r) { EXPECT_EQ (r.voice, expectedVoice++); ++taken; }), 63);
    queue.finishRead (taken);
    EXPECT_TRUE (queue.push ({ 0, 0.5f }));

    // Two processors fed the same; only the first gets the later auditions.
    TambrelProcessor p, twin;
    // Made before audio starts: they wait for the first block.
    for (int i = 0; i < 64; ++i)
    {
        // The 64th hit, on voice 15, finds no room, but that voice already has hits 15, 31 and 47,
        // so all sixteen still sound.
        p.auditionVoice (i % 16, 0.5f);
        twin.auditionVoice (i % 16, 0.5f);
    }

    juce::MidiBuffer midi;
    auto nextBlocks = [&midi] (TambrelProcessor& processor)
    {
        // A new AudioBuffer is not cleared, so the check for silence at sample 71 also needs
        // processBlock to overwrite what was there.
        juce::AudioBuffer<float> buffer (2, 256);
        processor.processBlock (buffer, midi);
        return buffer;
    };
    p.prepareToPlay (48000.0, 256);
    twin.prepareToPlay (48000.0, 256);
    const auto first = nextBlocks (p);
    nextBlocks (twin);

    // Every voice was hit at the block's first sample: the output starts right after
    // the limiter's look-ahead.
    EXPECT_EQ (first.getSample (0, 71), 0.0f);
    // Left and right are added so that sound on either side is enough.
    EXPECT_NE (first.getSample (0, 72) + first.getSample (1, 72), 0.0f);

    // The queue is empty again: 63 new hits all fit, and they sound in the next block
    // (voice 0 struck again), where the twin only rings on.
    for (int i = 0; i < 63; ++i)
        p.auditionVoice (0, 1.0f);
    // Both processors have had the same hits and one block each, so their tails match and a
    // difference comes from the new hits. With 72 samples of latency, these have 184 of the
    // block's 256 samples in which to show.
    const auto struck = nextBlocks (p);
    const auto ringing = nextBlocks (twin);
    float difference = 0.0f;
    for (int i = 0; i < 256; ++i)
        difference = std::max (difference, std::abs (struck.getSample (0, i) - ringing.getSample (0, i)));
    EXPECT_GT (difference, 0.01f);
}
