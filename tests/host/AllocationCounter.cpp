/*
 * Replaces the C allocation functions with versions that count calls and then pass each request on
 * to glibc. A scope object sets a flag on its own thread, and the replacements add to two
 * process-wide totals while that flag is set. Other threads take the same path uncounted. A test
 * resets the totals, runs the code under a scope and then reads them.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

// glibc's own entry points, which the replacements below forward to.
extern "C"
{
void* __libc_malloc (std::size_t);
void __libc_free (void*);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
}

namespace
{
// Plain thread-local flag: reading it never allocates (static TLS of the executable).
thread_local bool countingOnThisThread = false;
std::atomic<std::uint64_t> allocationCount { 0 };
std::atomic<std::uint64_t> freeCount { 0 };

inline void noteAllocation() noexcept
{
    // Counted before the request is forwarded, so a failed attempt counts too.
    if (countingOnThisThread)
        allocationCount.fetch_add (1, std::memory_order_relaxed);
}

inline void noteFree (void* pointer) noexcept
{
    if (countingOnThisThread && pointer != nullptr)
        freeCount.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

extern "C"
{
void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void free (void* pointer)
{
    noteFree (pointer);
    __libc_free (pointer);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, std::size_t size)
{
    // Counts as one allocation whatever happens to the old block; the free total stays unchanged.
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    // A power of two shares no bit with its predecessor: 24 & 23 is 16, so 24 is refused, while 32
    // & 31 is 0.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* pointer = __libc_memalign (alignment, size);
    if (pointer == nullptr && size != 0)
        return ENOMEM;
    *result = pointer;
    return 0;
}

void* valloc (std::size_t size)
{
    noteAllocation();
    return __libc_memalign (4096, size);
}

void* pvalloc (std::size_t size)
{
    noteAllocation();
    // Rounds up to whole 4096-byte pages: 5000 becomes 8192, and 4096 stays 4096.
    return __libc_memalign (4096, (size + 4095) & ~std::size_t (4095));
}
}

namespace tambrel::host
{
CountHeapCallsOnThisThread::CountHeapCallsOnThisThread() noexcept { countingOnThisThread = true; }
// Clears the flag instead of restoring an earlier value, which is why scopes must not nest.
CountHeapCallsOnThisThread::~CountHeapCallsOnThisThread() { countingOnThisThread = false; }

HeapCallCounts countedHeapCalls() noexcept
{
    return { allocationCount.load(), freeCount.load() };
}

void resetCountedHeapCalls() noexcept
{
    allocationCount = 0;
    freeCount = 0;
}
} // namespace tambrel::host
