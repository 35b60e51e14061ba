#include "engine/effects/TempoDelay.h"

#include "engine/dsp/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
float clampUnit (float x) noexcept
{
    return x >= 0.0f ? std::min (x, 1.0f) : 0.0f;
}

bool isSubnormal (float x) noexcept
{
    return std::fpclassify (x) == FP_SUBNORMAL;
}
} // namespace

void TempoDelay::prepare (double fs)
{
    sampleRate = fs;
    const int length = int (2.6 * fs) + 4; // 2.5 s plus room for the interpolation and the glide
    lineL.resize (length);
    lineR.resize (length);
    reset();
}

void TempoDelay::reset() noexcept
{
    lineL.clear();
    lineR.clear();
    smoothedDelay = 0.0f;
    toneL = toneR = 0.0f;
}

float TempoDelay::targetSamples (int delayTime, double bpm, double fs) noexcept
{
    const double beats = delayDivisions[std::clamp (delayTime, 0, 6)];
    const double secondsPerBeat = bpm > 20.0 ? 60.0 / bpm : 3.0;
    const double seconds = std::min (beats * secondsPerBeat, maxSeconds);
    return float (std::max (seconds * fs, 2.0));
}

void TempoDelay::process (float* left, float* right, int n, double bpm, int delayTime,
                          float feedback, float tone, bool pingPong) noexcept
{
    const float target = targetSamples (delayTime, bpm, sampleRate);
    if (! (smoothedDelay > 0.0f))
        smoothedDelay = target;

    // At most 0.95 in the loop, so even full feedback dies away.
    const float loopGain = clampUnit (feedback) * 0.95f;
    // The repeats' brightness: a one-pole low-pass from 800 Hz to 16 kHz.
    const float ct = float (1.0 - std::exp (-twoPi * 800.0 * std::pow (20.0, double (clampUnit (tone))) / sampleRate));
    // The time glides with an 80 ms time constant, so a tempo change bends the echoes
    // instead of clicking.
    const float cg = float (1.0 - std::exp (-1.0 / (0.08 * sampleRate)));

    for (int s = 0; s < n; ++s)
    {
        smoothedDelay += (target - smoothedDelay) * cg;

        const float tapL = readDelayLine (lineL, smoothedDelay);
        const float tapR = readDelayLine (lineR, smoothedDelay);
        toneL = flushTiny (toneL + (tapL - toneL) * ct);
        toneR = flushTiny (toneR + (tapR - toneR) * ct);

        const float inL = left[s], inR = right[s];
        if (pingPong)
        {
            // The mono input enters on the left; each pass crosses to the other side.
            lineL.write (flushTiny ((inL + inR) * 0.5f + loopGain * toneR));
            lineR.write (flushTiny (loopGain * toneL));
        }
        else
        {
            lineL.write (flushTiny (inL + loopGain * toneL));
            lineR.write (flushTiny (inR + loopGain * toneR));
        }

        // The bus carries the unfiltered taps: the first echo keeps its full brightness.
        left[s] = 1.1f * tapL;
        right[s] = 1.1f * tapR;
    }
}

bool TempoDelay::hasSubnormalState() const noexcept
{
    return std::any_of (lineL.buffer.begin(), lineL.buffer.end(), isSubnormal)
        || std::any_of (lineR.buffer.begin(), lineR.buffer.end(), isSubnormal)
        || isSubnormal (toneL) || isSubnormal (toneR);
}

} // namespace tambrel
