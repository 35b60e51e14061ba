#pragma once

#include <vector>

namespace tambrel
{

// The look-ahead peak limiter at the very end of the master bus. It delays the
// signal by its window length and turns the gain down while a peak is still inside
// the window, so the gain is already low when the peak comes out: no overs, no
// clipping distortion. The window length is the latency the processor reports.
class Limiter
{
public:
    static constexpr float ceiling = 0.891f; // about -1 dBFS

    // The look-ahead in samples: 1.5 ms, at least 8 (72 at 48 kHz).
    static int lengthForSampleRate (double fs) noexcept;

    // Sizes the window for fs (allocates) and resets.
    void prepare (double fs);

    // Silences the window, gain back to 1.
    void reset() noexcept;

    // Limits both channels in place; the output is the input delayed by length()
    // samples, never outside -1..1.
    void process (float* left, float* right, int n) noexcept;

    int length() const noexcept { return windowLength; }
    float gain() const noexcept { return currentGain; }

private:
    void passSilence (float* left, float* right, int n) noexcept;

    std::vector<float> delayL, delayR, peaks;
    int windowLength = 72;
    int index = 0;
    float loudest = 0.0f; // the largest entry of peaks
    float currentGain = 1.0f;
    float attack = 0.0f, release = 0.0f;
};

} // namespace tambrel
