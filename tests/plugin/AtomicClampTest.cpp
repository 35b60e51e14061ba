/*
 * Checks that clamping an atomic keeps a value another thread stores between the clamp's read and
 * its write. A wrapper forces that store at the exact moment, so the race happens on every run
 * without threads. Plain atomics then cover the ordinary results.
 */
#include "engine/plugin/AtomicClamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>

using namespace tambrel;

namespace
{
    // A std::atomic<int> that lets the editor store a value right after the clamp has
    // read the old one: the window in which a separate load and store loses the edit.
    struct RacedAtomic
    {
        std::atomic<int> value;
        std::function<void (std::atomic<int>&)> editorStoresAfterFirstLoad;

        int load()
        {
            const int seen = value.load();
            // The callback is emptied before it runs, so it fires once and a retry is left
            // undisturbed.
            if (editorStoresAfterFirstLoad)
                std::exchange (editorStoresAfterFirstLoad, nullptr) (value);
            return seen;
        }
        void store (int v) { value.store (v); }
        // A failed exchange puts the current value into expected. With 20 edited to 7, swapping 20
        // for 15 fails, 7 comes back, and being in range it stays.
        bool compare_exchange_weak (int& expected, int desired) { return value.compare_exchange_weak (expected, desired); }
    };
}

TEST (AtomicClamp, AnEditStoredWhileTheClampRunsIsKept)
{
    struct Case { const char* what; int before; int edited; int expected; };
    const Case cases[] = {
        { "in range: the editor's new pattern stays", 3, 5, 5 },
        { "out of range: the editor's in-range pattern stays", 20, 7, 7 },
        { "out of range twice: the newer value is clamped", 20, -4, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RacedAtomic v;
        v.value = c.before;
        v.editorStoresAfterFirstLoad = [&c] (std::atomic<int>& a) { a.store (c.edited); };
        clampAtomically (v, 0, 15);
        EXPECT_EQ (v.value.load(), c.expected);
    }

    for (const int plain : { -1, 0, 9, 15, 16, 1000 })
    {
        std::atomic<int> a { plain };
        clampAtomically (a, 0, 15);
        EXPECT_EQ (a.load(), std::clamp (plain, 0, 15));
    }
}
