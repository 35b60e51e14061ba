#pragma once

#include "engine/block/BlockEvents.h"
#include "engine/block/SendBuses.h"
#include "engine/effects/Limiter.h"
#include "engine/effects/SendEffects.h"
#include "engine/mix/ChannelEq.h"
#include "engine/mix/VoiceMixer.h"
#include "engine/voice/VoiceEngine.h"
#include "model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

namespace tambrel
{

// The sound of one audio block of the kit: from a document snapshot and the block's hits
// it refreshes the voices that sound, triggers every hit at its own sample, mixes the
// sixteen channel strips into the output and the send buses, runs the send effects and the
// glue compressor, and applies the master volume and the limiter.
//
// It knows nothing of hosts, transports or the sequencer: whatever hands it a snapshot,
// hits and a stereo buffer can play the kit. Call prepare() before the first block. Used on
// the audio thread only; render() takes no lock and allocates only when a block is longer
// than any announced before (the send buses grow).
class KitRenderer
{
public:
    // voiceMeters: sixteen per-voice peak meters owned by the caller, or null.
    explicit KitRenderer (std::atomic<float>* voiceMeters = nullptr) noexcept;

    // New sample rate and largest block: every voice, strip and effect starts from rest, and
    // the first block refreshes every sounding voice from its snapshot.
    void prepare (double sampleRate, int maximumBlockSize);

    // Adds the block into the first two channels of buffer (numSamples of them); events are
    // sorted by offset in place (equal offsets keep their order) and triggered at their
    // offsets. gain is the master volume as a factor. Returns the glue compressor's gain.
    float render (const Song& snapshot, BlockEventList& events, double bpm, float gain,
                  juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    size_t sendBusSize() const noexcept { return roomBusL.size(); }

private:
    void refreshSoundingVoices (const Song& snapshot) noexcept;
    void renderEvents (const Song& snapshot, const BlockEventList& events,
                       float* left, float* right, int numSamples) noexcept;
    SendBuses sendBuses() noexcept;
    std::array<std::vector<float>*, 6> allSendBuses() noexcept;

    std::array<VoiceEngine, numVoices> voices;
    int64_t engineVersion = -1;
    VoiceMixer mixer;
    std::array<ChannelEq, numVoices> channelEqs;
    SendEffects sendEffects;
    Limiter limiter;

    std::vector<float> roomBusL, delayBusL, plateBusL, roomBusR, delayBusR, plateBusR;
};

} // namespace tambrel
