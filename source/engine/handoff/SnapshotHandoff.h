#pragma once

#include "model/Song.h"

#include <atomic>
#include <vector>

namespace tambrel
{

// Hands immutable copies of the edited document to the audio thread without a lock.
// The message thread publishes and collects (always under the model lock); the
// audio thread only adopts the pending copy as its current one and never frees.
class SnapshotHandoff
{
public:
    SnapshotHandoff() = default;
    SnapshotHandoff (const SnapshotHandoff&) = delete;
    SnapshotHandoff& operator= (const SnapshotHandoff&) = delete;

    // Message side: deep-copies the song, makes it pending, frees what is unused.
    void publishSnapshot (const Song& song);

    // Message side: frees every snapshot that is neither pending nor current.
    void collectSnapshots();

    // Audio side: adopts the newest snapshot. The loop re-checks the pending pointer
    // after the exchange, so a collection can never free what is about to be read.
    const Song* pickUp() noexcept
    {
        for (;;)
        {
            auto* p = pendingSnapshot.load();
            currentSnapshot.exchange (p);

            if (pendingSnapshot.load() == p)
                return p;
        }
    }

    size_t numOwned() const noexcept { return ownedSnapshots.size(); }
    const Song* pending() const noexcept { return pendingSnapshot.load(); }
    const Song* current() const noexcept { return currentSnapshot.load(); }

private:
    std::vector<SongPtr> ownedSnapshots;
    std::atomic<Song*> pendingSnapshot { nullptr };
    std::atomic<Song*> currentSnapshot { nullptr };
};

} // namespace tambrel
