#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace tambrel
{

// One audition hit waiting for the audio thread.
struct TriggerRequest
{
    int voice = 0;
    float velocity = 0.0f;
};

// Single-producer (message thread) single-consumer (audio thread) queue of
// audition hits. One slot stays free, so at most 63 hits wait; a full queue drops.
class AuditionQueue
{
public:
    static constexpr int size = 64;

    // Message thread. Returns false when the hit was dropped.
    bool push (TriggerRequest request) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToWrite (1, start1, size1, start2, size2);

        if (size1 + size2 < 1)
            return false;

        slots[(size_t) start1] = request;
        fifo.finishedWrite (1);
        return true;
    }

    // Audio thread: visits every ready request, oldest first, and returns how many
    // were taken. The read position moves only when finishRead is called.
    template <typename Visitor>
    int readAll (Visitor&& visit) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

        for (int i = 0; i < size1; ++i)
            visit (slots[(size_t) (start1 + i)]);
        for (int i = 0; i < size2; ++i)
            visit (slots[(size_t) (start2 + i)]);

        return size1 + size2;
    }

    void finishRead (int numTaken) noexcept { fifo.finishedRead (numTaken); }

    int numWaiting() const noexcept { return fifo.getNumReady(); }

private:
    juce::AbstractFifo fifo { size };
    std::array<TriggerRequest, size> slots {};
};

} // namespace tambrel
