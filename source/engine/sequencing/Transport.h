#pragma once

#include "engine/block/BlockEvents.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace tambrel
{

// What a host's play head said about one block, stripped of framework types.
struct HostPosition
{
    bool playing = false;
    std::optional<double> bpm;
    std::optional<double> ppqPosition;
    std::optional<int64_t> timeInSamples;
};

// Decides each block's transport and tempo from the host or the internal transport.
//
// Some hosts report "playing" without a quarter-note position, and the LV2 wrapper
// only knows a position in blocks where the host sent one (hosts send it on changes
// only). Either way the transport is carried on from where the previous block
// ended, so a rolling host never restarts step 0 every block.
class Transport
{
public:
    struct Block
    {
        TransportInfo info;
        bool hostDrives = false;      // the host, not the internal transport, runs this block
        bool hostPlaying = false;
        bool hostTempoActive = false;
    };

    // carryPositions: keep the last host position alive across blocks in which the
    // play head has none (the LV2 wrapper's behaviour), advancing it with time.
    Block beginBlock (const std::optional<HostPosition>& hostPosition,
                      bool carryPositions,
                      bool playRequested,
                      double documentTempo,
                      double sampleRate,
                      std::atomic<double>& transportBeats) noexcept;

    // Called once the block is rendered: advances what runs by n samples.
    void endBlock (const Block& block, int numSamples, double sampleRate,
                   bool playRequestedNow, std::atomic<double>& transportBeats) noexcept;

    // Forget carried host state (e.g. after prepareToPlay).
    void reset() noexcept;

    bool wasPlaying = false; // the internal transport ran in the previous block

    static double clampTempo (double bpm) noexcept { return bpm < 20.0 ? 20.0 : (bpm > 400.0 ? 400.0 : bpm); }

private:
    std::optional<HostPosition> carried;     // last position the host sent, advanced per block
    bool hostRanLastBlock = false;
    double hostBeatsAtLastEnd = 0.0;         // where the previous host-driven block ended
};

} // namespace tambrel
