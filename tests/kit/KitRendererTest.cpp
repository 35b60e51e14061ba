// The kit's block renderer driven directly, as the processor drives it: a snapshot, the
// block's hits and a stereo buffer, with no plug-in wrapper, transport or sequencer.

#include "engine/effects/Limiter.h"
#include "engine/kit/KitRenderer.h"
#include "model/factory/FactorySets.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tambrel;

namespace
{
    constexpr double fs = 48000.0;
    constexpr int blockSize = 256;

    BlockEvent hitOn (int lane, int offset, float velocity = 1.0f)
    {
        BlockEvent e;
        e.lane = lane;
        e.offset = offset;
        e.hit.velocity = velocity;
        return e;
    }

    struct Rig
    {
        Song song = buildFactorySet (0);
        std::unique_ptr<KitRenderer> renderer = std::make_unique<KitRenderer>();
        juce::AudioBuffer<float> buffer { 2, blockSize };

        Rig() { renderer->prepare (fs, blockSize); }

        // Renders one block with the given hits; returns the left channel.
        std::vector<float> block (std::initializer_list<BlockEvent> hits, float gain = 1.0f)
        {
            BlockEventList events;
            for (const auto& e : hits)
                events.push (e);
            buffer.clear();
            renderer->render (song, events, 120.0, gain, buffer, blockSize);
            const auto* left = buffer.getReadPointer (0);
            return { left, left + blockSize };
        }
    };

    int firstSound (const std::vector<float>& samples)
    {
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i] != 0.0f)
                return (int) i;
        return -1;
    }
}

TEST (KitRenderer, AHitSoundsFromItsOwnSampleBehindTheLimitersLookAhead)
{
    for (const int offset : { 0, 1, 37, 100 })
    {
        Rig rig;
        const auto out = rig.block ({ hitOn (0, offset) });
        EXPECT_EQ (firstSound (out), offset + Limiter::lengthForSampleRate (fs)) << "offset " << offset;
    }

    Rig quiet;
    EXPECT_EQ (firstSound (quiet.block ({})), -1) << "no hits, no sound";
}

TEST (KitRenderer, HitsAreSortedByOffsetKeepingTheOrderOfEqualOffsets)
{
    // The same hits given out of order sound as given in order; at one offset the later
    // hit of a choke group wins, so the order of equal offsets is heard.
    Rig inOrder, shuffled;
    inOrder.song.kit.voices[2].choke = inOrder.song.kit.voices[3].choke = 1;
    shuffled.song.kit.voices[2].choke = shuffled.song.kit.voices[3].choke = 1;

    const auto a = inOrder.block ({ hitOn (1, 10), hitOn (2, 40), hitOn (3, 40), hitOn (0, 90) });
    const auto b = shuffled.block ({ hitOn (0, 90), hitOn (2, 40), hitOn (1, 10), hitOn (3, 40) });
    EXPECT_EQ (a, b);

    Rig swapped;
    swapped.song.kit.voices[2].choke = swapped.song.kit.voices[3].choke = 1;
    const auto c = swapped.block ({ hitOn (1, 10), hitOn (3, 40), hitOn (2, 40), hitOn (0, 90) });
    EXPECT_NE (a, c);
}

TEST (KitRenderer, MasterGainZeroSilencesAndAnEditReachesASoundingVoice)
{
    Rig muted;
    const auto silent = muted.block ({ hitOn (0, 0) }, 0.0f);
    EXPECT_EQ (firstSound (silent), -1);

    // A body change published while the voice rings is heard in the next block.
    Rig same, edited;
    same.block ({ hitOn (0, 0) });
    edited.block ({ hitOn (0, 0) });
    edited.song.kit.voices[0].body = bodyBell;
    ++edited.song.version;
    EXPECT_NE (same.block ({}), edited.block ({}));
}
