#pragma once

#include <cstdint>
#include <cstring>

namespace tambrel
{

// Single-precision exp and sin/cos for the modal bank's coefficient update, within about
// two units in the last place over the ranges the bank uses. The library's expf and sincosf
// cannot run on vectors without fast-math; these polynomials can, and the vector kernels
// (ModeKernels.cpp) evaluate exactly these operations lane by lane, so that 96 modes can be
// re-tuned every 16 samples while a body glides. This is the portable form of them.
namespace modemath
{
    inline float bitsToFloat (int32_t bits) noexcept
    {
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }

    // e^x for x <= 0. Below -80 the result is held at e^-80 (about 1.8e-35): a decay factor
    // that small silences a mode within one sample either way, and it keeps the result normal.
    inline float expNonPositive (float x) noexcept
    {
        x = x < -80.0f ? -80.0f : x;
        x = x > 0.0f ? 0.0f : x;
        // Round x / ln 2 to the nearest integer with the 1.5 * 2^23 trick (exact in the
        // default rounding mode, which this engine never changes).
        const float magic = 12582912.0f;
        const float nf = (x * 1.44269504f + magic) - magic;
        // Cody-Waite: ln 2 split so that nf * hi is exact.
        const float r = (x - nf * 0.693359375f) - nf * -2.12194440e-4f;
        // Minimax polynomial for e^r on |r| <= ln(2)/2.
        float p = 1.9875691500e-4f;
        p = p * r + 1.3981999507e-3f;
        p = p * r + 8.3334519073e-3f;
        p = p * r + 4.1665795894e-2f;
        p = p * r + 1.6666665459e-1f;
        p = p * r + 5.0000001201e-1f;
        p = p * r * r + r + 1.0f;
        const int32_t n = (int32_t) nf;
        return p * bitsToFloat ((n + 127) << 23);
    }

    // sin and cos of theta for 0 <= theta <= pi: Taylor series about pi/2, where both are
    // even or odd polynomials of u = theta - pi/2 with |u| <= pi/2.
    inline void sinCosHalfTurn (float theta, float& s, float& c) noexcept
    {
        const float u = (theta - 1.57079637f) + 4.37113883e-8f; // pi/2 split in two floats
        const float u2 = u * u;
        // cos u = sin theta
        float cu = -1.0f / 87178291200.0f;
        cu = cu * u2 + 1.0f / 479001600.0f;
        cu = cu * u2 - 1.0f / 3628800.0f;
        cu = cu * u2 + 1.0f / 40320.0f;
        cu = cu * u2 - 1.0f / 720.0f;
        cu = cu * u2 + 1.0f / 24.0f;
        cu = cu * u2 - 0.5f;
        cu = cu * u2 + 1.0f;
        // sin u = -cos theta
        float su = -1.0f / 1307674368000.0f;
        su = su * u2 + 1.0f / 6227020800.0f;
        su = su * u2 - 1.0f / 39916800.0f;
        su = su * u2 + 1.0f / 362880.0f;
        su = su * u2 - 1.0f / 5040.0f;
        su = su * u2 + 1.0f / 120.0f;
        su = su * u2 - 1.0f / 6.0f;
        su = su * u2 * u + u;
        s = cu;
        c = -su;
    }
}

} // namespace tambrel
