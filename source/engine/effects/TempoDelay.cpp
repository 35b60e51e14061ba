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
    asleep = false;
    rest.reset();
}

void TempoDelay::glideInSilence (float target, float cg, int n) noexcept
{
    // Silent lines echo nothing, but the time keeps gliding exactly as it would, so the
    // next echo after a tempo change comes when it would have; once it has arrived it stays.
    for (int s = 0; s < n; ++s)
    {
        const float next = smoothedDelay + (target - smoothedDelay) * cg;
        if (next == smoothedDelay)
            break;
        smoothedDelay = next;
    }
}

void TempoDelay::noteTail (bool silentInput, float loudestWrite, int n) noexcept
{
    if (! rest.noteSpan (n, ! silentInput || ! (loudestWrite < tailSleepLevel), lineL.size()))
        return;

    // Every slot of both lines has been rewritten below the sleep level since the input
    // went quiet: nothing is left to echo.
    if (! (std::fabs (toneL) < tailSleepLevel && std::fabs (toneR) < tailSleepLevel))
        return;
    lineL.clear();
    lineR.clear();
    toneL = toneR = 0.0f;
    asleep = true;
    rest.restart();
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

    // Cut where the rest cells end, so the tail is let go at the same sample whatever the
    // blocks are.
    for (int start = 0; start < n;)
    {
        const int span = std::min (n - start, rest.untilCellEnd());
        processSpan (left + start, right + start, span, target, loopGain, ct, cg, pingPong);
        start += span;
    }
}

void TempoDelay::processSpan (float* left, float* right, int n, float target, float loopGain, float ct, float cg,
                              bool pingPong) noexcept
{
    const bool silentInput = isSilentBlock (left, right, n);
    if (asleep)
    {
        if (silentInput)
        {
            glideInSilence (target, cg, n);
            rest.restThrough (left, right, n);
            return;
        }
        asleep = false;
        rest.restart();
    }
    float loudestWrite = 0.0f;

    for (int s = 0; s < n; ++s)
    {
        smoothedDelay += (target - smoothedDelay) * cg;

        const float tapL = readDelayLine (lineL, smoothedDelay);
        const float tapR = readDelayLine (lineR, smoothedDelay);
        toneL = flushTiny (toneL + (tapL - toneL) * ct);
        toneR = flushTiny (toneR + (tapR - toneR) * ct);

        const float inL = left[s], inR = right[s];
        float intoL, intoR;
        if (pingPong)
        {
            // The mono input enters on the left; each pass crosses to the other side.
            intoL = flushTiny ((inL + inR) * 0.5f + loopGain * toneR);
            intoR = flushTiny (loopGain * toneL);
        }
        else
        {
            intoL = flushTiny (inL + loopGain * toneL);
            intoR = flushTiny (inR + loopGain * toneR);
        }
        lineL.write (intoL);
        lineR.write (intoR);
        if (silentInput)
            loudestWrite = std::max (loudestWrite, std::max (std::fabs (intoL), std::fabs (intoR)));

        // The bus carries the unfiltered taps: the first echo keeps its full brightness.
        left[s] = 1.1f * tapL;
        right[s] = 1.1f * tapR;
    }

    noteTail (silentInput, loudestWrite, n);
}

bool TempoDelay::hasSubnormalState() const noexcept
{
    return std::any_of (lineL.buffer.begin(), lineL.buffer.end(), isSubnormal)
        || std::any_of (lineR.buffer.begin(), lineR.buffer.end(), isSubnormal)
        || isSubnormal (toneL) || isSubnormal (toneR);
}

} // namespace tambrel
