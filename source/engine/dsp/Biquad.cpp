/*
 * Evaluates a section's transfer function from its coefficients alone, leaving the running filter
 * state untouched.
 */
#include "engine/dsp/Biquad.h"

#include "engine/dsp/MathConstants.h"

#include <cmath>
#include <complex>

namespace tambrel
{

double Biquad::magnitudeDb (double hz, double fs) const noexcept
{
    const double w = twoPi * hz / fs;
    const std::complex<double> z1inv = std::polar (1.0, -w);
    const std::complex<double> z2inv = z1inv * z1inv;
    const auto num = double (b0) + double (b1) * z1inv + double (b2) * z2inv;
    const auto den = 1.0 + double (a1) * z1inv + double (a2) * z2inv;
    // Default coefficients give 1 / 1, so 0 dB; a numerator of exactly zero gives minus infinity.
    return 20.0 * std::log10 (std::abs (num) / std::abs (den));
}

} // namespace tambrel
