/*
 * Turns the three send buses into wet returns, adds them to the stereo mix and runs the glue
 * compressor over the result. Each effect works in place on its own bus, so the return stage
 * simply adds that same bus to the output. The buses must therefore be filled afresh before the
 * next block, and prepare has to come before the first process call.
 */
#include "engine/effects/SendEffects.h"

#include "model/VoiceParamUnits.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
void addReturn (const float* busL, const float* busR, float gain, float* outL, float* outR, int n) noexcept
{
    for (int s = 0; s < n; ++s)
    {
        outL[s] += gain * busL[s];
        outR[s] += gain * busR[s];
    }
}
} // namespace

void SendEffects::prepare (double fs)
{
    roomReverb.plate = false;
    plateReverb.plate = true;
    roomReverb.prepare (fs);
    plateReverb.prepare (fs);
    tempoDelay.prepare (fs);
    glue.prepare (fs);
}

void SendEffects::reset() noexcept
{
    roomReverb.reset();
    plateReverb.reset();
    tempoDelay.reset();
    glue.reset();
}

float SendEffects::returnGain (float level) noexcept
{
    // Written so that a NaN fails the comparison and becomes 0, like a negative level.
    const float clamped = level >= 0.0f ? std::min (level, 1.0f) : 0.0f;
    const float db = levelDb (clamped);
    // Decibels to amplitude: -6 dB gives 10^-0.3, about 0.5; -100 dB and below become true
    // silence.
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db * 0.05f);
}

float SendEffects::process (const SendSettings& settings, double bpm, const SendBuses& buses,
                            float* outL, float* outR, int n) noexcept
{
    // Every effect runs even when its return is muted, so unmuting brings back a tail
    // that was already ringing rather than one starting from nothing.
    roomReverb.process (buses.roomL, buses.roomR, n, settings.roomSize, settings.roomDamp);
    tempoDelay.process (buses.delayL, buses.delayR, n, bpm, settings.delayTime,
                        settings.delayFeedback, settings.delayTone, settings.delayPing);
    // Tone is inverted into damping: a tone of 0.8 damps by 0.2.
    plateReverb.process (buses.plateL, buses.plateR, n, settings.plateSize, 1.0f - settings.plateTone);

    if ((settings.returnMutes & muteRoom) == 0)
        addReturn (buses.roomL, buses.roomR, returnGain (settings.roomReturn), outL, outR, n);
    if ((settings.returnMutes & muteDelay) == 0)
        addReturn (buses.delayL, buses.delayR, returnGain (settings.delayReturn), outL, outR, n);
    if ((settings.returnMutes & mutePlate) == 0)
        addReturn (buses.plateL, buses.plateR, returnGain (settings.plateReturn), outL, outR, n);

    // Last, so dry sound and returns are compressed together.
    glue.process (outL, outR, n, settings.glue);
    return glue.gain();
}

} // namespace tambrel
