#pragma once

namespace tambrel
{

// One second-order filter section in transposed direct form II, single precision.
// Coefficients are normalised so that a0 = 1; the designs that fill them live in
// EqDesign.h. A default section passes the signal unchanged.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    float process (float in) noexcept
    {
        const float out = b0 * in + z1;
        z1 = b1 * in - a1 * out + z2;
        z2 = b2 * in - a2 * out;
        return out;
    }

    void clearState() noexcept { z1 = z2 = 0.0f; }

    // Magnitude of the section's response at frequency hz for sample rate fs, in
    // decibels; what the equaliser panel draws and what the tests measure against.
    double magnitudeDb (double hz, double fs) const noexcept;
};

} // namespace tambrel
