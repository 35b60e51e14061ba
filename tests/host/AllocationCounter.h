#pragma once

// Counts heap calls (malloc, free and their relatives, which operator new and delete reach) made
// by the thread that has marked itself as the audio thread. The replaced allocator functions
// live in the host test executable and are exported, so a plug-in loaded with dlopen calls them
// too: an allocation inside the plug-in's processBlock is seen here.

#include <cstdint>

namespace tambrel::host
{
struct HeapCallCounts
{
    std::uint64_t allocations = 0;
    std::uint64_t frees = 0;
};

/** While alive, heap calls made on the constructing thread are counted. Not nestable. */
class CountHeapCallsOnThisThread
{
public:
    CountHeapCallsOnThisThread() noexcept;
    ~CountHeapCallsOnThisThread();
    CountHeapCallsOnThisThread (const CountHeapCallsOnThisThread&) = delete;
    CountHeapCallsOnThisThread& operator= (const CountHeapCallsOnThisThread&) = delete;
};

/** Heap calls counted so far, across all threads that counted. */
HeapCallCounts countedHeapCalls() noexcept;
void resetCountedHeapCalls() noexcept;
} // namespace tambrel::host
