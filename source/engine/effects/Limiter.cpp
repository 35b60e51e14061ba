#include "engine/effects/Limiter.h"

#include "engine/dsp/DelayLine.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
// The last guard before the host: nothing outside -1..1 and never a NaN, which some
// hosts and converters turn into a full-scale burst.
float toOutputRange (float v) noexcept
{
    if (v > 1.0f)
        return 1.0f;
    if (v < -1.0f)
        return -1.0f;
    return v == v ? v : 0.0f;
}
} // namespace

int Limiter::lengthForSampleRate (double fs) noexcept
{
    // std::lround rounds halves away from zero, as the reported latency must.
    return std::max (8, int (std::lround (0.0015 * fs)));
}

void Limiter::prepare (double fs)
{
    windowLength = lengthForSampleRate (fs);
    // The attack settles within the window (five time constants), so the gain has
    // arrived by the time a peak leaves the delay.
    attack = float (1.0 - std::exp (-1.0 / (double (windowLength) / 5.0)));
    release = float (std::exp (-1.0 / (0.12 * fs)));
    delayL.assign (size_t (windowLength), 0.0f);
    delayR.assign (size_t (windowLength), 0.0f);
    peaks.assign (size_t (windowLength), 0.0f);
    reset();
}

void Limiter::reset() noexcept
{
    std::fill (delayL.begin(), delayL.end(), 0.0f);
    std::fill (delayR.begin(), delayR.end(), 0.0f);
    std::fill (peaks.begin(), peaks.end(), 0.0f);
    index = 0;
    loudest = 0.0f;
    currentGain = 1.0f;
}

void Limiter::passSilence (float* left, float* right, int n) noexcept
{
    // Nothing but zeros in the window and the block: the output is the delayed zeros
    // (their signs kept) and only the gain moves, gliding back towards 1 until it settles.
    for (int s = 0; s < n; ++s)
    {
        const float outL = delayL[size_t (index)];
        const float outR = delayR[size_t (index)];
        delayL[size_t (index)] = left[s];
        delayR[size_t (index)] = right[s];
        if (++index >= windowLength)
            index = 0;
        left[s] = toOutputRange (outL);
        right[s] = toOutputRange (outR);
    }

    for (int s = 0; s < n; ++s)
    {
        const float next = currentGain > 1.0f ? currentGain + (1.0f - currentGain) * attack
                                              : 1.0f + (currentGain - 1.0f) * release;
        if (next == currentGain)
            break;
        currentGain = next;
    }
}

void Limiter::process (float* left, float* right, int n) noexcept
{
    if (peaks.empty())
        return;

    if (loudest == 0.0f && isSilentBlock (left, right, n))
    {
        passSilence (left, right, n);
        return;
    }

    for (int s = 0; s < n; ++s)
    {
        const float l = left[s], r = right[s];
        const float newest = std::max (std::fabs (l), std::fabs (r));
        const float leaving = peaks[size_t (index)];
        peaks[size_t (index)] = newest;

        // The window's largest peak, kept up to date: only when the largest one leaves
        // the window must the others be searched again.
        if (newest > loudest)
            loudest = newest;
        else if (leaving >= loudest)
        {
            loudest = 0.0f;
            for (const float p : peaks)
                loudest = p > loudest ? p : loudest;
        }

        const float target = loudest > ceiling ? ceiling / loudest : 1.0f;
        if (currentGain > target)
            currentGain += (target - currentGain) * attack;
        else
            currentGain = target + (currentGain - target) * release;

        const float outL = delayL[size_t (index)];
        const float outR = delayR[size_t (index)];
        delayL[size_t (index)] = l;
        delayR[size_t (index)] = r;
        if (++index >= windowLength)
            index = 0;

        left[s] = toOutputRange (outL * currentGain);
        right[s] = toOutputRange (outR * currentGain);
    }
}

} // namespace tambrel
