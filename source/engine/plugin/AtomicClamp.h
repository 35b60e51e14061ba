#pragma once

#include <algorithm>

namespace tambrel
{

// Brings an atomic integer into lo..hi in one compare-and-swap, so a value that another
// thread stores in the meantime is never overwritten with a clamp of the older one.
// A value already in range is left alone without a store.
template <typename AtomicInt>
void clampAtomically (AtomicInt& value, int lo, int hi) noexcept
{
    int current = value.load();
    for (;;)
    {
        const int clamped = std::clamp (current, lo, hi);
        if (clamped == current || value.compare_exchange_weak (current, clamped))
            return;
    }
}

} // namespace tambrel
