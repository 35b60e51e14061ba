#pragma once

namespace tambrel
{

// The master bus compressor: a gentle RMS compressor whose threshold, ratio and
// make-up all follow one "glue" amount, so a single knob goes from off to a dense,
// pumping mix. The smoothed gain is what the editor shows as gain reduction.
class GlueCompressor
{
public:
    // Sets the detector's attack (12 ms) and release (180 ms) and resets.
    void prepare (double fs) noexcept;

    // Detector empty, gain 1.
    void reset() noexcept;

    // Compresses both channels in place. amount is 0..1; at 0.001 or less the signal
    // passes untouched, the gain shows 1 and the detector keeps its state.
    void process (float* left, float* right, int n, float amount) noexcept;

    // The smoothed gain (1 = no reduction, make-up not included).
    float gain() const noexcept { return smoothedGain; }
    float envelope() const noexcept { return meanSquare; }

private:
    void settleInSilence (int n, float threshold, float exponent) noexcept;

    float meanSquare = 0.0f;   // the detector's mean-square level
    float smoothedGain = 1.0f;
    float attack = 0.0f, release = 0.0f;
};

} // namespace tambrel
