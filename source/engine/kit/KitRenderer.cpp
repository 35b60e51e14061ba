/*
 * Renders one block by cutting it into stretches at the hits and at the mixer's window ends, so
 * each hit starts on its own sample. Events are sorted first, because renderEvents walks them once
 * with a single index. Voices and equalisers are brought up to the snapshot before any mixing, and
 * the mixed stretches fill the output and the send buses that the effects then process as a whole
 * block.
 */
#include "engine/kit/KitRenderer.h"

#include "engine/dsp/InsertionSort.h"
#include "model/VoiceParamUnits.h"

#include <algorithm>

namespace tambrel
{

KitRenderer::KitRenderer (std::atomic<float>* voiceMeters) noexcept
    : mixer (voiceMeters)
{
}

void KitRenderer::prepare (double sr, int maxBlock)
{
    for (int i = 0; i < numVoices; ++i)
    {
        auto& voice = voices[(size_t) i];
        voice.prepare (sr);
        voice.seedNoise (i);
    }

    const auto busSize = (size_t) std::max (maxBlock, 32);
    for (auto* bus : allSendBuses())
        bus->assign (busSize, 0.0f);

    for (auto& eq : channelEqs)
        eq.prepare (sr);

    sendEffects.prepare (sr);
    limiter.prepare (sr);

    for (auto& voice : voices)
        voice.reset();
    sendEffects.reset();
    for (auto& eq : channelEqs)
        eq.clearState();
    limiter.reset();
    mixer.prepare (sr);

    // No refresh has happened yet; -1 makes the first render differ from the snapshot's version.
    engineVersion = -1;
}

float KitRenderer::render (const Song& snapshot, BlockEventList& events, double bpm, float gain,
                           juce::AudioBuffer<float>& buffer, int n) noexcept
{
    // Equal offsets keep their order: sequencer hits, then MIDI, then auditions.
    stableInsertionSort (events.events.data(), events.count,
                         [] (const BlockEvent& a, const BlockEvent& b) { return a.offset < b.offset; });

    // All six buses are always sized together, so checking one is enough.
    if ((size_t) n > roomBusL.size())
        for (auto* bus : allSendBuses())
            bus->resize ((size_t) n, 0.0f);

    if (engineVersion != (int64_t) snapshot.version)
    {
        refreshSoundingVoices (snapshot);
        engineVersion = (int64_t) snapshot.version;
    }

    // The buses still hold the last block's wet signal, which would otherwise feed back into the
    // effects.
    for (auto* bus : allSendBuses())
        std::fill_n (bus->begin(), n, 0.0f);

    for (int i = 0; i < numVoices; ++i)
        channelEqs[(size_t) i].update (snapshot.kit.voices[(size_t) i].params);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    renderEvents (snapshot, events, left, right, n);

    const float glue = sendEffects.process (sendSettingsOf (snapshot), bpm, sendBuses(), left, right, n);

    // Volume comes after the glue compressor, so it doesn't alter how hard that works, but before
    // the limiter, which sees the final level.
    for (int ch = 0; ch < 2; ++ch)
        buffer.applyGain (ch, 0, n, gain);

    limiter.process (left, right, n);
    return glue;
}

std::array<std::vector<float>*, 6> KitRenderer::allSendBuses() noexcept
{
    return { &roomBusL, &delayBusL, &plateBusL, &roomBusR, &delayBusR, &plateBusR };
}

SendBuses KitRenderer::sendBuses() noexcept
{
    return { roomBusL.data(), roomBusR.data(), delayBusL.data(), delayBusR.data(), plateBusL.data(), plateBusR.data() };
}

void KitRenderer::refreshSoundingVoices (const Song& snapshot) noexcept
{
    for (int v = 0; v < numVoices; ++v)
        voices[(size_t) v].follow (snapshot.kit.voices[(size_t) v]);
}

void KitRenderer::renderEvents (const Song& snapshot, const BlockEventList& events,
                                float* left, float* right, int n) noexcept
{
    const auto sends = sendBuses();

    int w = 0;
    int e = 0;

    while (w < n)
    {
        // Using <= also catches offsets below zero, which trigger at the first sample.
        while (e < events.count && events[e].offset <= w)
            triggerWithChoke (voices.data(), mixer.muteGains.data(), events[e++], snapshot);

        // The stretch ends at the next hit or the block end: with n = 128, w = 0 and a hit at 50,
        // end is 50.
        int end = e < events.count ? std::min (n, std::max (w + 1, (int) events[e].offset)) : n;
        // If only 20 samples remain in the window, that end shrinks to 20. The count must be at
        // least 1, or w would stop advancing.
        end = std::min (end, w + mixer.samplesLeftInWindow());

        mixer.mixVoices (voices.data(), channelEqs.data(), snapshot, left + w, right + w, sends, w, end - w);
        w = end;
    }

    // Hits at or beyond n are triggered after the last sample, so they sound from the next block
    // instead of being lost.
    while (e < events.count)
        triggerWithChoke (voices.data(), mixer.muteGains.data(), events[e++], snapshot);
}

} // namespace tambrel
