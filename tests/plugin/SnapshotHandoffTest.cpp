/*
 * Checks how copies of a Song pass from the editing side to the audio side. publishSnapshot copies
 * the document and makes it pending, pickUp makes the newest pending copy current, and
 * collectSnapshots frees copies that neither side needs. Publishing and collecting share a lock in
 * the threaded test, while the reader takes none.
 */
#include "engine/handoff/SnapshotHandoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tambrel;

namespace
{
    // A document whose every voice pitch and tempo encode its version, so a reader
    // can tell a complete copy from a torn or freed one.
    void stamp (Song& song, uint64_t version)
    {
        // Version 1234, for example, gives tempo 94, pitch 0.234 and 4 moves. The varying move
        // count makes the copies differ in heap data too.
        song.version = version;
        song.tempo = 60.0 + (double) (version % 200);
        for (auto& v : song.kit.voices)
            v.params[param::pitch] = (float) (version % 1000) / 1000.0f;
        song.patterns[3].moves.assign ((size_t) (version % 5), Move { 1, 2, 3, 0.5f });
    }

    // Exact floating-point comparison works because both sides come from the same expressions as
    // in stamp.
    bool isComplete (const Song& song)
    {
        const auto v = song.version;
        if (song.tempo != 60.0 + (double) (v % 200))
            return false;
        for (auto& voice : song.kit.voices)
            if (voice.params[param::pitch] != (float) (v % 1000) / 1000.0f)
                return false;
        return song.patterns[3].moves.size() == (size_t) (v % 5);
    }
}

TEST (SnapshotHandoff, TwoPublicationsBetweenBlocksFreeTheFirstAndTheAudioSideTakesTheSecond)
{
    SnapshotHandoff handoff;
    Song song;

    stamp (song, 1);
    handoff.publishSnapshot (song);
    EXPECT_EQ (handoff.pickUp()->version, 1u);

    stamp (song, 2);
    handoff.publishSnapshot (song);
    stamp (song, 3);
    handoff.publishSnapshot (song);

    // pending (3) and current (1) survive; 2 was replaced before any block took it.
    EXPECT_EQ (handoff.numOwned(), 2u);
    // Taking 3 retires 1, which stays owned until the collection below.
    EXPECT_EQ (handoff.pickUp()->version, 3u);

    handoff.collectSnapshots();
    EXPECT_EQ (handoff.numOwned(), 1u);
}

TEST (SnapshotHandoff, PublishedCopyIsIndependentOfTheEditedDocument)
{
    SnapshotHandoff handoff;
    Song song;
    song.patterns[0].steps[0][0].velocity = 100;
    handoff.publishSnapshot (song);

    song.patterns[0].steps[0][0].velocity = 0;
    song.chain.push_back ({ 4, 2 });

    const Song* published = handoff.pickUp();
    EXPECT_EQ (published->patterns[0].steps[0][0].velocity, 100);
    // The default chain has one entry; the one pushed after publishing must not appear.
    EXPECT_EQ (published->chain.size(), 1u);
}

TEST (SnapshotHandoffThreaded, ReaderAlwaysSeesACompleteDocumentWhileEditsAndCollectionsRun)
{
    SnapshotHandoff handoff;
    std::mutex modelLock; // stands in for the processor's model lock
    Song song;
    stamp (song, 0);
    // Published before the reader starts, so a null from pickUp counts as an error.
    handoff.publishSnapshot (song);

    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        uint64_t lastSeen = 0;
        while (! stop.load())
        {
            const Song* s = handoff.pickUp();
            // Versions may be skipped or seen repeatedly, but must never go backwards.
            if (s == nullptr || ! isComplete (*s) || s->version < lastSeen)
                ++torn;
            else
                lastSeen = s->version;
            ++blocks;
        }
    });

    std::thread collector ([&]
    {
        while (! stop.load())
        {
            std::lock_guard<std::mutex> lock (modelLock);
            handoff.collectSnapshots();
        }
    });

    for (uint64_t v = 1; v < 20000; ++v)
    {
        std::lock_guard<std::mutex> lock (modelLock);
        stamp (song, v);
        handoff.publishSnapshot (song);
    }

    stop = true;
    audio.join();
    collector.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (blocks.load(), 0);
    // At most the pending and the current copy may remain.
    EXPECT_LE (handoff.numOwned(), 2u);
}
