#include "engine/effects/GlueCompressor.h"

#include "engine/dsp/DelayLine.h"

#include <cmath>

namespace tambrel
{

void GlueCompressor::prepare (double fs) noexcept
{
    attack = float (std::exp (-1.0 / (0.012 * fs)));
    release = float (std::exp (-1.0 / (0.18 * fs)));
    reset();
}

void GlueCompressor::reset() noexcept
{
    meanSquare = 0.0f;
    smoothedGain = 1.0f;
}

void GlueCompressor::process (float* left, float* right, int n, float amount) noexcept
{
    if (! (amount > 0.001f))
    {
        smoothedGain = 1.0f;
        return;
    }
    amount = amount < 1.0f ? amount : 1.0f;

    // More glue lowers the threshold (RMS -14 dBFS to -24 dBFS), raises the ratio
    // (1.5:1 to 4:1) and adds make-up gain (up to +5 dB) to win back the level.
    const float threshold = std::pow (10.0f, (-10.0f * amount - 14.0f) / 20.0f);
    const float ratio = 1.5f + 2.5f * amount;
    const float exponent = 1.0f / ratio - 1.0f;
    const float makeUp = std::pow (10.0f, 5.0f * amount / 20.0f);

    if (isSilentBlock (left, right, n))
    {
        settleInSilence (n, threshold, exponent);
        return;
    }

    for (int s = 0; s < n; ++s)
    {
        const float l = left[s], r = right[s];
        const float ms = (l * l + r * r) * 0.5f;
        meanSquare = flushTiny (ms + (meanSquare - ms) * (ms > meanSquare ? attack : release));

        const float rms = std::sqrt (meanSquare);
        const float target = rms > threshold ? std::pow (rms / threshold, exponent) : 1.0f;
        // A further slow glide (about 10 ms) keeps the gain from tracking single waves.
        smoothedGain += (target - smoothedGain) * 0.002f;

        const float g = makeUp * smoothedGain;
        left[s] = l * g;
        right[s] = r * g;
    }
}

void GlueCompressor::settleInSilence (int n, float threshold, float exponent) noexcept
{
    // A silent block stays silent whatever the gain; only the detector falls and the gain
    // glides, exactly as they would sample by sample, until both come to rest.
    for (int s = 0; s < n; ++s)
    {
        const float level = meanSquare;
        meanSquare = flushTiny (meanSquare * release);
        const float rms = std::sqrt (meanSquare);
        const float target = rms > threshold ? std::pow (rms / threshold, exponent) : 1.0f;
        const float previousGain = smoothedGain;
        smoothedGain += (target - smoothedGain) * 0.002f;
        if (level == 0.0f && smoothedGain == previousGain)
            break;
    }
}

} // namespace tambrel
