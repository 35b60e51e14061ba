#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/TailRest.h"

namespace tambrel
{

// Delay time in beats for each delayTime setting 0..6: 1/16, 1/8 triplet, 1/8,
// dotted 1/8, 1/4, dotted 1/4, 1/2.
constexpr double delayDivisions[7] = { 0.25, 1.0 / 3.0, 0.5, 0.75, 1.0, 1.5, 2.0 };

// The tempo-synced stereo echo of the delay send. Its time follows the tempo with an
// 80 ms glide, its repeats darken through a low-pass inside the feedback loop, and in
// ping-pong mode a centred source echoes left, right, left...
class TempoDelay
{
public:
    static constexpr double maxSeconds = 2.5;

    // Sizes both lines for fs (allocates) and resets.
    void prepare (double fs);

    // Silences both lines and the tone filters; the next block snaps to its time.
    void reset() noexcept;

    // The delay time in samples for a setting and tempo, as the block aims for it.
    static float targetSamples (int delayTime, double bpm, double fs) noexcept;

    // Replaces the bus samples by the echoes only (no dry signal).
    void process (float* left, float* right, int n, double bpm, int delayTime,
                  float feedback, float tone, bool pingPong) noexcept;

    float currentDelay() const noexcept { return smoothedDelay; }
    bool hasSubnormalState() const noexcept;
    // True while the echoes rest: the input fell silent and the last repeats died away.
    bool isAsleep() const noexcept { return asleep; }

private:
    void glideInSilence (float target, float cg, int n) noexcept;
    // One stretch of a block that does not cross the end of a rest cell.
    void processSpan (float* left, float* right, int n, float target, float loopGain, float ct, float cg,
                      bool pingPong) noexcept;
    void noteTail (bool silentInput, float loudestWrite, int n) noexcept;

    double sampleRate = 48000.0;
    DelayLine lineL, lineR;
    float smoothedDelay = 0.0f; // samples; 0 or less = not set yet
    float toneL = 0.0f, toneR = 0.0f;
    bool asleep = false;
    TailRest rest;
};

} // namespace tambrel
