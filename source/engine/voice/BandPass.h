#pragma once

namespace tambrel
{

// A constant-peak band-pass biquad (its b1 is zero), shared by the exciters' contact
// sounds and the body noises (snare wires, rivets, buzz).
struct BandPass
{
    float b0 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    // Transposed direct form II.
    float process (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = z2 - a1 * y;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void clearState() noexcept { z1 = z2 = 0.0f; }
};

// Sets the coefficients for a 0 dB peak at centreHz (kept within 20 Hz .. 0.45 fs);
// the filter's state is left alone so a running noise band can be retuned.
void designBandPass (BandPass& filter, float centreHz, float q, double sampleRate) noexcept;

} // namespace tambrel
