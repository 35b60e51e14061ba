#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/TailRest.h"

namespace tambrel
{

struct ReverbTap
{
    float delay = 0.0f; // samples after the direct sound
    float gain = 0.0f;
};

// A stereo send reverb. In room mode it models a rectangular room heard through a
// spaced pair of microphones: early reflections from the room's mirror-image sources,
// then a diffuse tail from an eight-line feedback delay network. In plate mode the
// early reflections give way to a short pre-delay into the same tail. Once its input is
// silent and its tail has died away it rests, costing nothing until sound reaches it again.
class Reverb
{
public:
    static constexpr int maxTaps = 32;
    static constexpr int maxChunk = 256; // samples whose early reflections are read together

    // Sizes every line for fs (allocates) and resets. Call with plate set as wanted.
    void prepare (double fs);

    // Silences every line, filter and early state; the next process recomputes the
    // geometry. Write positions stay.
    void reset() noexcept;

    // Replaces the bus samples by the reverb's wet output. size and damp are 0..1
    // (clamped; not-a-number reads as 0).
    void process (float* left, float* right, int n, float size, float damp) noexcept;

    bool plate = false;

    // Read-only views for tests and the benchmark.
    int tapCountFor (int mic) const noexcept { return tapCount[mic]; }
    const ReverbTap& tap (int mic, int i) const noexcept { return taps[mic][i]; }
    float lineDelayOf (int m) const noexcept { return lineDelay[m]; }
    bool hasSubnormalState() const noexcept;
    // True while the reverb rests: its input fell silent and its tail died away, so it
    // costs nothing until something reaches it again.
    bool isAsleep() const noexcept { return asleep; }

private:
    void updateGeometry (float size, float damp) noexcept;
    void buildTaps (float size, float damp) noexcept;
    // True when the span let the tail go (every line and state is then zero).
    bool noteTail (bool silentInput, float loudestWrite, int n) noexcept;
    void clearLinesAndStates() noexcept;

    double sampleRate = 48000.0;
    DelayLine preDelay;
    ReverbTap taps[2][maxTaps] {};
    int tapCount[2] {};
    float earlyState[2] {};
    float lastSize = -1.0f, lastDamp = -1.0f;
    float inputLowState = 0.0f, inputLowCoef = 0.0f;
    DelayLine diffusers[4];
    float diffuserDelay[4] {};
    DelayLine lines[8];
    float lineDelay[8] {};
    float dampState[8] {};
    bool asleep = false;
    TailRest rest;
};

} // namespace tambrel
