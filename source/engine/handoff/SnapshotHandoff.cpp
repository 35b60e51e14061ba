#include "engine/handoff/SnapshotHandoff.h"

#include <algorithm>

namespace tambrel
{

void SnapshotHandoff::publishSnapshot (const Song& song)
{
    // Reserve first so a failed allocation leaves the list and the pending pointer as they were.
    ownedSnapshots.reserve (ownedSnapshots.size() + 1);
    SongPtr copy (new Song (song));
    auto* raw = copy.get();
    ownedSnapshots.push_back (std::move (copy));
    pendingSnapshot.exchange (raw);
    collectSnapshots();
}

void SnapshotHandoff::collectSnapshots()
{
    const auto* pending = pendingSnapshot.load();
    const auto* current = currentSnapshot.load();

    ownedSnapshots.erase (std::remove_if (ownedSnapshots.begin(), ownedSnapshots.end(),
                                          [pending, current] (const SongPtr& s)
                                          { return s.get() != pending && s.get() != current; }),
                          ownedSnapshots.end());
}

} // namespace tambrel
