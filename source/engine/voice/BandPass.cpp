/*
 * Turns a centre frequency and q into biquad coefficients, each divided by a0.
 */
#include "engine/voice/BandPass.h"

#include "engine/dsp/MathConstants.h"

#include <cmath>

namespace tambrel
{

void designBandPass (BandPass& filter, float centreHz, float q, double sampleRate) noexcept
{
    double f = centreHz;
    // Staying below half the sample rate keeps sin(w) positive, so a positive q gives a stable
    // filter.
    if (f < 20.0)
        f = 20.0;
    else if (f > 0.45 * sampleRate)
        f = 0.45 * sampleRate;

    const double w = 2.0 * pi * f / sampleRate;
    const double alpha = std::sin (w) / (2.0 * (double) q);
    const double a0 = 1.0 + alpha;
    filter.b0 = (float) (alpha / a0);
    filter.b2 = (float) (-alpha / a0);
    filter.a1 = (float) (-2.0 * std::cos (w) / a0);
    filter.a2 = (float) ((1.0 - alpha) / a0);
}

} // namespace tambrel
