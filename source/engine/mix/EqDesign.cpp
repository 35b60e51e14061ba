/*
 * Computes biquad coefficients for the channel equaliser and maps raw voice parameters to its
 * settings. Each design function takes the angle of its frequency, forms the section's polynomials
 * in double precision and hands them to store, which normalises them. Only coefficients are
 * written, so a filter's running state survives a redesign.
 */
#include "engine/mix/EqDesign.h"

#include "engine/dsp/MathConstants.h"
#include "model/VoiceParamUnits.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{

struct Angle
{
    double cosW, sinW;
};

Angle angleFor (double fs, double hz) noexcept
{
    // Staying below half the sample rate keeps the sine, and with it alpha, positive; at 48 kHz
    // the cap is 21600 Hz.
    const double capped = std::min (hz, 0.45 * fs);
    const double w0 = twoPi * capped / fs;
    return { std::cos (w0), std::sin (w0) };
}

void store (Biquad& s, double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    // Dividing by a0 makes the leading denominator term 1, so it needn't be stored. a1 and a2 keep
    // their signs, and the filter subtracts them.
    s.b0 = float (b0 / a0);
    s.b1 = float (b1 / a0);
    s.b2 = float (b2 / a0);
    s.a1 = float (a1 / a0);
    s.a2 = float (a2 / a0);
}

} // namespace

void designHighPass (Biquad& s, double fs, double hz, float q) noexcept
{
    const auto [c, sn] = angleFor (fs, hz);
    const float twoQ = 2.0f * q;
    const double alpha = sn / double (twoQ);
    // The numerator sums to zero, so a constant input is blocked entirely. q must be above zero,
    // as alpha divides by it.
    store (s, (1.0 + c) * 0.5, -(1.0 + c), (1.0 + c) * 0.5, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

void designPeak (Biquad& s, double fs, double hz, double gainDb, float q) noexcept
{
    const auto [c, sn] = angleFor (fs, hz);
    // A is the square root of the linear gain, since the ratio at the centre is A squared: +12 dB
    // gives A near 2 and a gain near 4. At 0 dB A is 1 and both polynomials match, which
    // ChannelEq::isFlatAtRest relies on.
    const double A = std::pow (10.0, gainDb / 40.0);
    const float twoQ = 2.0f * q;
    const double alpha = sn / double (twoQ);
    store (s, 1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A);
}

void designLowShelf (Biquad& s, double fs, double hz, double gainDb) noexcept
{
    const auto [c, sn] = angleFor (fs, hz);
    const double A = std::pow (10.0, gainDb / 40.0);
    const double alpha = sn / 2.0 * std::sqrt (2.0); // shelf slope 1: no bump beside the shelf
    const double k = 2.0 * std::sqrt (A) * alpha;
    store (s,
           A * ((A + 1.0) - (A - 1.0) * c + k),
           2.0 * A * ((A - 1.0) - (A + 1.0) * c),
           A * ((A + 1.0) - (A - 1.0) * c - k),
           (A + 1.0) + (A - 1.0) * c + k,
           -2.0 * ((A - 1.0) + (A + 1.0) * c),
           (A + 1.0) + (A - 1.0) * c - k);
}

// The low shelf with the sign of each cosine term flipped: gain reaches A squared at the top and
// stays 1 at zero frequency.
void designHighShelf (Biquad& s, double fs, double hz, double gainDb) noexcept
{
    const auto [c, sn] = angleFor (fs, hz);
    const double A = std::pow (10.0, gainDb / 40.0);
    const double alpha = sn / 2.0 * std::sqrt (2.0);
    const double k = 2.0 * std::sqrt (A) * alpha;
    store (s,
           A * ((A + 1.0) + (A - 1.0) * c + k),
           -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
           A * ((A + 1.0) + (A - 1.0) * c - k),
           (A + 1.0) - (A - 1.0) * c + k,
           2.0 * ((A - 1.0) - (A + 1.0) * c),
           (A + 1.0) - (A - 1.0) * c - k);
}

// p must point to the voice's whole parameter array, not to its equaliser part, because the
// indices count from the start.
EqSettings mapEqSettings (const float* p) noexcept
{
    EqSettings s;
    s.on = eqIsOn (p[param::eqOn]);
    s.cutHz = eqCutHz (p[param::eqCut]);
    s.lowHz = eqLowShelfHz (p[param::eqLowFreq]);
    s.lowDb = eqGainDb (p[param::eqLowGain]);
    s.midHz = eqMidHz (p[param::eqMidFreq]);
    s.midDb = eqGainDb (p[param::eqMidGain]);
    s.midQ = eqMidQ (p[param::eqMidQ]);
    s.highHz = eqHighShelfHz (p[param::eqHighFreq]);
    s.highDb = eqGainDb (p[param::eqHighGain]);
    return s;
}

} // namespace tambrel
