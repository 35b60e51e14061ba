#pragma once

#include <algorithm>
#include <cmath>

namespace tambrel
{

// tanh as a rational function of x (odd degree 13 over even degree 6), within about 4e-7
// of the true value everywhere; beyond |x| = 7.9 it is 1 to float precision. Its two
// polynomials are evaluated in a shallow tree, so inside a feedback loop, where every
// sample waits for the last one's saturation, it costs about half of std::tanh.
inline float rationalTanh (float x) noexcept
{
    if (std::abs (x) < 0.0004f)
        return x; // tanh x = x - x^3/3: the cubic term is below float precision here

    const float c = std::clamp (x, -7.90531110763549805f, 7.90531110763549805f);
    const float y = c * c;
    const float y2 = y * y;
    const float y4 = y2 * y2;

    const float p0 = 4.89352455891786e-03f + 6.37261928875436e-04f * y;
    const float p1 = 1.48572235717979e-05f + 5.12229709037114e-08f * y;
    const float p2 = -8.60467152213735e-11f + 2.00018790482477e-13f * y;
    const float p3 = -2.76076847742355e-16f;
    const float numerator = c * ((p0 + p1 * y2) + y4 * (p2 + p3 * y2));

    const float q0 = 4.89352518554385e-03f + 2.26843463243900e-03f * y;
    const float q1 = 1.18534705686654e-04f + 1.19825839466702e-06f * y;
    const float denominator = q0 + q1 * y2;

    return numerator / denominator;
}

} // namespace tambrel
