#include "engine/mix/VoiceMixer.h"

#include "engine/mix/ChannelEq.h"
#include "engine/dsp/MathConstants.h"
#include "engine/voice/VoiceEngine.h"
#include "model/VoiceParamUnits.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
    // A silent coupled voice wakes once the other voices reach it this strongly.
    constexpr float wakeThreshold = 0.0001f;
    // One-pole step of the mute/solo glide: a 250-sample time constant, quick enough to
    // feel immediate and slow enough not to click.
    constexpr float muteGlide = 0.004f;
    constexpr float meterDecay = 0.97f;
    // The pan law's +3 dB, so that a centred voice passes at unity on both sides.
    constexpr float panNormaliser = 1.4142135f;
}

// ---------------------------------------------------------------------------------------------

void CouplingGuard::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    // 25 ms: long enough for the first quarter period of the lowest body (20 Hz) to arrive.
    holdWindows = (int) std::ceil (0.025 * sampleRate / VoiceMixer::window);
    reset();
}

void CouplingGuard::reset() noexcept
{
    holdLeft = 0;
    reference = 0.0f;
    couplingGain = 1.0f;
}

void CouplingGuard::closeWindow (float sendEnergy, bool struck, bool anyCoupledSounding,
                                 float longestDecaySeconds) noexcept
{
    if (! anyCoupledSounding)
    {
        reset();
        return;
    }

    if (struck)
    {
        // A hit is new energy from outside: the coupling plays at full strength again.
        couplingGain = 1.0f;
        holdLeft = holdWindows;
        reference = std::max (reference, sendEnergy);
        return;
    }

    if (holdLeft > 0)
    {
        --holdLeft;
        reference = std::max (reference, sendEnergy);
        return;
    }

    // Energy -120 dB (amplitude -60 dB) over the ceiling's decay time.
    const double fallTime = std::max (0.05, (double) ceilingDecayFactor * longestDecaySeconds);
    const double perWindow = std::exp (-13.815510558 * VoiceMixer::window / (fallTime * sampleRate));
    reference = (float) (reference * perWindow);

    if (sendEnergy > ceilingRatio * reference)
    {
        couplingGain *= turnDown;
        if (couplingGain < 0.000001f)
            couplingGain = 0.0f; // fully open loop, and no denormal crawl on the way
    }
}

// ---------------------------------------------------------------------------------------------

VoiceMixer::VoiceMixer (std::atomic<float>* meters) noexcept
    : voiceMeters (meters)
{
    reset();
}

void VoiceMixer::prepare (double sampleRate) noexcept
{
    couplingGuard.prepare (sampleRate);
    reset();
}

void VoiceMixer::reset() noexcept
{
    renderedSamples = 0;
    couplingBus.fill (0.0f);
    couplingSum.fill (0.0f);
    std::fill (&couplingHistory[0][0][0], &couplingHistory[0][0][0] + 2 * numVoices * window, 0.0f);
    std::fill (&voiceBuffers[0][0], &voiceBuffers[0][0] + numVoices * window, 0.0f);
    couplingInput.fill (0.0f);
    muteGains.fill (1.0f);
    couplingGuard.reset();
    windowSendEnergy = 0.0f;
    windowStruck = false;
    windowCoupledSounding = false;
    windowLongestDecay = 0.0f;
    soundedInWindow.fill (false);

    if (voiceMeters != nullptr)
        for (int d = 0; d < numVoices; ++d)
            voiceMeters[d].store (0.0f, std::memory_order_relaxed);
}

void VoiceMixer::snapMuteGain (int voice, const Song& song) noexcept
{
    if (voice >= 0 && voice < numVoices)
        muteGains[(size_t) voice] = muteSoloGain (song, voice);
}

void VoiceMixer::mixVoices (VoiceEngine* voices, ChannelEq* channelEqs, const Song& song,
                            float* outL, float* outR, const SendBuses& sends, int start, int count) noexcept
{
    while (count > 0)
    {
        const int n = std::min (count, samplesLeftInWindow());
        mixRun (voices, channelEqs, song, outL, outR, sends, start, n);
        outL += n;
        outR += n;
        start += n;
        count -= n;
    }
}

bool VoiceMixer::wakeIfRung (VoiceEngine& voice, int d, const Song& song, int c) noexcept
{
    const VoiceSettings& kitVoice = song.kit.voices[(size_t) d];
    if (! (kitVoice.params[param::couple] > 0.0f))
        return false;

    const float* previous = couplingHistory[0][d];
    const float gain = couplingGuard.gain();
    float strongest = 0.0f;
    // What arrives in the rest of the window, which is known from its start: a voice then
    // wakes where the window begins, however the window is cut into runs.
    for (int k = c; k < window; ++k)
        strongest = std::max (strongest, std::abs (couplingBus[(size_t) k] - previous[k]) * gain);

    if (! (strongest > wakeThreshold))
        return false;

    voice.wake (kitVoice);

    // Like a trigger from silence, the channel takes its mute gain at once: a muted voice
    // must not leak out while a stale gain glides down, nor an audible one fade in.
    snapMuteGain (d, song);
    return true;
}

void VoiceMixer::mixRun (VoiceEngine* voices, ChannelEq* channelEqs, const Song& song,
                         float* outL, float* outR, const SendBuses& sends, int start, int n) noexcept
{
    const int c = (int) (renderedSamples % window);

    // Each sounding voice renders and feeds the coupling, then the equalisers in use run four
    // channels at a time, then the strips mix in voice order. Everything that gathers from
    // several voices (the coupling sum, the outputs, the sends) still adds them in voice
    // order, and each channel still does its own steps in its own order: the mix is the
    // same to the bit as taking each voice through its whole strip in turn.
    int sounding[numVoices];
    int soundingCount = 0;
    for (int d = 0; d < numVoices; ++d)
    {
        VoiceEngine& voice = voices[d];
        float* historyNow = couplingHistory[1][d];

        if (! voice.active && ! soundedInWindow[(size_t) d] && ! wakeIfRung (voice, d, song, c))
        {
            std::fill (historyNow + c, historyNow + c + n, 0.0f);
            continue;
        }
        sounding[soundingCount++] = d;
        soundedInWindow[(size_t) d] = true;

        const auto& p = voice.settings.params;
        const float q = p[param::couple];
        const bool coupled = q > 0.0f;

        float* const buffer = voiceBuffers[d];
        std::fill (buffer, buffer + n, 0.0f);
        const float* input = nullptr;
        if (coupled)
        {
            // What every other voice put on the bus one window ago at the same position:
            // the coupling runs 32 samples late and a voice never hears itself.
            const float* previous = couplingHistory[0][d];
            const float gain = couplingGuard.gain();
            for (int k = 0; k < n; ++k)
                couplingInput[(size_t) k] = (couplingBus[(size_t) (c + k)] - previous[c + k]) * gain;
            input = couplingInput.data();

            windowCoupledSounding = true;
            windowLongestDecay = std::max (windowLongestDecay, (float) decaySeconds (p[param::decay]));
            if (voice.exciter.active)
                windowStruck = true;
        }

        voice.render (buffer, n, input);

        // The raw output feeds the coupling before drive, equaliser, mute and level:
        // a muted voice still rings its neighbours.
        const float drive = p[param::drive];
        const bool driven = drive > 0.0f;
        const float kd = 1.0f + 12.0f * drive;
        const float driveNormaliser = driven ? 0.5f / std::tanh (0.5f * kd) : 1.0f;
        float sendEnergy = 0.0f;
        for (int k = 0; k < n; ++k)
        {
            const float x = buffer[k];
            const float send = q * x;
            historyNow[c + k] = send;
            couplingSum[(size_t) (c + k)] += send;
            sendEnergy += send * send;
            buffer[k] = driven ? std::tanh (x * kd) * driveNormaliser : x;
        }
        if (coupled)
            windowSendEnergy += sendEnergy;
    }

    ChannelEq* grouped[4] {};
    float* groupedSamples[4] {};
    int inGroup = 0;
    for (int s = 0; s < soundingCount; ++s)
    {
        const int d = sounding[s];
        ChannelEq& eq = channelEqs[d];
        if (eq.passThrough)
            continue;
        grouped[inGroup] = &eq;
        groupedSamples[inGroup] = voiceBuffers[d];
        if (++inGroup == 4)
        {
            processFourChannels (grouped, groupedSamples, n);
            inGroup = 0;
        }
    }
    for (int g = 0; g < inGroup; ++g)
        for (int k = 0; k < n; ++k)
            groupedSamples[g][k] = grouped[g]->process (groupedSamples[g][k]);

    for (int s = 0; s < soundingCount; ++s)
    {
        const int d = sounding[s];
        const auto& p = voices[d].settings.params;
        const float* const buffer = voiceBuffers[d];

        // Per-run constants of the strip.
        const float channelDb = levelDb (p[param::level]);
        const float level = channelDb <= -100.0f ? 0.0f : std::pow (10.0f, channelDb * 0.05f);

        const float angle = (panPosition (p[param::pan]) + 1.0f) * 0.25f * piF;
        const float leftFactor = std::cos (angle) * level * panNormaliser;
        const float rightFactor = std::sin (angle) * level * panNormaliser;

        const float target = muteSoloGain (song, d);
        const float room = p[param::room] * p[param::room];
        const float delay = p[param::delaySend] * p[param::delaySend];
        const float plate = p[param::plateSend] * p[param::plateSend];

        float muteGain = muteGains[(size_t) d];
        float peak = 0.0f;

        for (int k = 0; k < n; ++k)
        {
            const int i = start + k;
            float y = buffer[k];

            muteGain += (target - muteGain) * muteGlide;
            y *= muteGain;

            const float l = y * leftFactor;
            const float r = y * rightFactor;
            outL[k] += l;
            outR[k] += r;

            peak = std::max (peak, std::abs (y) * level);

            if (room > 0.0f)
            {
                sends.roomL[i] += room * l;
                sends.roomR[i] += room * r;
            }
            if (delay > 0.0f)
            {
                sends.delayL[i] += delay * l;
                sends.delayR[i] += delay * r;
            }
            if (plate > 0.0f)
            {
                sends.plateL[i] += plate * l;
                sends.plateR[i] += plate * r;
            }
        }

        muteGains[(size_t) d] = muteGain;

        if (voiceMeters != nullptr)
        {
            auto& meter = voiceMeters[d];
            meter.store (std::max (meter.load (std::memory_order_relaxed) * meterDecay, peak),
                         std::memory_order_relaxed);
        }
    }

    renderedSamples += n;
    if (renderedSamples % window == 0)
        closeWindow();
}

void VoiceMixer::closeWindow() noexcept
{
    couplingBus = couplingSum;
    couplingSum.fill (0.0f);
    std::copy (&couplingHistory[1][0][0], &couplingHistory[1][0][0] + numVoices * window, &couplingHistory[0][0][0]);

    couplingGuard.closeWindow (windowSendEnergy, windowStruck, windowCoupledSounding, windowLongestDecay);
    windowSendEnergy = 0.0f;
    windowStruck = false;
    windowCoupledSounding = false;
    windowLongestDecay = 0.0f;
    soundedInWindow.fill (false);
}

} // namespace tambrel
