/*
 * Gives each block its tempo, play state and starting beat, then moves the running position on by
 * the block's length. beginBlock makes the decision and endBlock must follow with the same Block,
 * because the end it stores is where a host without a fresh position is picked up next time. A
 * playing host takes precedence; otherwise the beat lives in the caller's transportBeats.
 */
#include "engine/sequencing/Transport.h"

namespace tambrel
{

void Transport::reset() noexcept
{
    carried.reset();
    hostRanLastBlock = false;
    hostBeatsAtLastEnd = 0.0;
}

Transport::Block Transport::beginBlock (const std::optional<HostPosition>& hostPosition,
                                        bool carryPositions,
                                        bool playRequested,
                                        double documentTempo,
                                        double sampleRate,
                                        std::atomic<double>& transportBeats) noexcept
{
    Block block;

    std::optional<HostPosition> position = hostPosition;

    if (carryPositions)
    {
        if (position.has_value())
            carried = position;
        else
            position = carried;
    }

    bool hostHasTempo = false;
    double tempo = documentTempo;

    if (position.has_value())
    {
        if (position->bpm.has_value() && *position->bpm > 0.0)
        {
            hostHasTempo = true;
            tempo = *position->bpm;
        }

        block.hostPlaying = position->playing;
    }

    block.hostTempoActive = hostHasTempo;
    tempo = clampTempo (tempo);
    block.info.bpm = tempo;

    if (position.has_value() && position->playing)
    {
        block.hostDrives = true;
        block.info.playing = true;

        // A carried position is not fresh, so it continues from the stored end instead of being
        // read as news. A fresh sample time is converted through the tempo: 96000 samples at 48
        // kHz and 120 bpm are beat 4.
        const bool fresh = hostPosition.has_value();

        if (fresh && position->ppqPosition.has_value())
            block.info.positionBeats = *position->ppqPosition;
        else if (fresh && position->timeInSamples.has_value() && hostHasTempo && sampleRate > 0.0)
            block.info.positionBeats = (double) *position->timeInSamples / sampleRate * tempo / 60.0;
        else if (hostRanLastBlock)
            block.info.positionBeats = hostBeatsAtLastEnd;
        else
            block.info.positionBeats = position->ppqPosition.value_or (0.0);

        // If the host stops while play is still requested, the internal transport then starts from
        // beat 0.
        wasPlaying = false;
        return block;
    }

    block.hostPlaying = false;

    if (playRequested)
    {
        if (! wasPlaying)
            transportBeats.store (0.0, std::memory_order_relaxed);

        block.info.playing = true;
        block.info.positionBeats = transportBeats.load (std::memory_order_relaxed);
    }
    else
    {
        block.info.playing = false;
        block.info.positionBeats = 0.0;
    }

    wasPlaying = playRequested;
    return block;
}

void Transport::endBlock (const Block& block, int numSamples, double sampleRate,
                          bool playRequestedNow, std::atomic<double>& transportBeats) noexcept
{
    // For example, 480 samples at 48 kHz and 120 bpm are 0.02 beats.
    const double beatsInBlock = sampleRate > 0.0 ? (double) numSamples * block.info.bpm / 60.0 / sampleRate : 0.0;

    hostRanLastBlock = block.hostDrives;

    if (block.hostDrives)
    {
        hostBeatsAtLastEnd = block.info.positionBeats + beatsInBlock;

        // The carried position stands for "where the host is now": move it on.
        if (carried.has_value())
        {
            carried->ppqPosition = hostBeatsAtLastEnd;
            if (carried->timeInSamples.has_value())
                *carried->timeInSamples += numSamples;
        }
        return;
    }

    // Uses the request as it stands after rendering. If play was requested during the block,
    // beginBlock still zeroes the beat before using it.
    if (playRequestedNow)
        transportBeats.store (transportBeats.load (std::memory_order_relaxed) + beatsInBlock,
                              std::memory_order_relaxed);
}

} // namespace tambrel
