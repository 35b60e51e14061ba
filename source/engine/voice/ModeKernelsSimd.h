#pragma once

// The vector form of the mode kernels, written once over the lane width of an instruction
// set. Each instruction set's file (ModeKernelsSse.cpp, ModeKernelsAvx.cpp,
// ModeKernelsAvx512.cpp) is compiled with that set's flags and instantiates these templates
// with its own lane type, declared in an unnamed namespace, so every instantiation stays
// inside the file that was compiled for it.
//
// A lane type L gives: the register type F and its width (4, 8 or 16 floats), zero, set1,
// aligned load and store, add, sub, mul, min, max, negate, pow2 (2^n for whole numbers held
// in floats), keepBelow (a value where a < limit, else 0) and reduce (the sixteen partial
// sums of a chunk, see below). Sets wider than eight lanes also give loadHalf, storeHalf and
// addHalf, which touch only the first eight lanes.
//
// The operations are those of the portable code (ModeKernels.cpp) in the same order, with
// nothing fused into multiply-adds (the files are compiled without contraction), so every set
// gives its results bit for bit.

#include "engine/dsp/MathConstants.h"
#include "engine/voice/ModeKernelSets.h"

#include <immintrin.h>

#include <cstddef>
#include <initializer_list>

namespace tambrel::modekernels
{

// ((t0 + t1) + (t2 + t3)) with t = lanes0to3 + lanes4to7: the portable code's final sum of
// eight partial sums, in registers.
static inline float reduceEightLanes (__m128 lanes0to3, __m128 lanes4to7) noexcept
{
    const __m128 t = _mm_add_ps (lanes0to3, lanes4to7);
    const __m128 pairs = _mm_add_ps (t, _mm_shuffle_ps (t, t, _MM_SHUFFLE (3, 3, 1, 1))); // t0+t1, _, t2+t3, _
    return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_movehl_ps (pairs, pairs)));
}

// ---- the modal bank: one sample of every mode ----

// L::width modes from i (eight when half), their partial sums added into out and con.
template <typename L, bool withSpill, bool half>
inline void bankLanes (const ModalBankData& b, int i, typename L::F force, typename L::F spillAmount,
                       typename L::F& out, typename L::F& con) noexcept
{
    using F = typename L::F;
    const auto load = [] (const float* p) noexcept { if constexpr (half) return L::loadHalf (p); else return L::load (p); };
    const auto store = [] (float* p, F v) noexcept { if constexpr (half) L::storeHalf (p, v); else L::store (p, v); };
    const auto accumulate = [] (F sum, F v) noexcept { if constexpr (half) return L::addHalf (sum, v); else return L::add (sum, v); };

    const F gain = load (b.inGain + i);
    const F y = load (b.y + i);
    const F c = load (b.cosCoef + i);
    const F s = load (b.sinCoef + i);
    F xs = load (b.x + i);
    if constexpr (withSpill)
        xs = L::add (xs, L::mul (spillAmount, load (b.spill + i)));
    const F a = L::add (L::mul (force, gain), xs);
    const F xn = L::sub (L::mul (c, a), L::mul (s, y));
    const F yn = L::add (L::mul (s, a), L::mul (c, y));
    store (b.x + i, xn);
    store (b.y + i, yn);
    out = accumulate (out, L::mul (yn, load (b.outGain + i)));
    con = accumulate (con, L::mul (xn, gain));
}

// Sixteen partial sums, one per mode index modulo 16 (lane j of the even and of the odd
// groups of eight), so the additions form independent chains; a last lone group of eight
// joins the even sums.
template <typename L, bool withSpill>
ModalBankSums runBank (float forceValue, const ModalBankData& b) noexcept
{
    using F = typename L::F;
    constexpr auto perChunk = (std::size_t) (16 / L::width);

    const F force = L::set1 (forceValue);
    const F spillAmount = L::set1 (b.spillAmount);
    F out[perChunk], con[perChunk];
    for (std::size_t k = 0; k < perChunk; ++k)
        out[k] = con[k] = L::zero();

    int i = 0;
    for (; i + 16 <= b.paddedCount; i += 16)
        for (std::size_t k = 0; k < perChunk; ++k)
            bankLanes<L, withSpill, false> (b, i + (int) k * L::width, force, spillAmount, out[k], con[k]);

    if (i < b.paddedCount)
    {
        if constexpr (L::width <= 8)
            for (std::size_t k = 0; k < perChunk / 2; ++k)
                bankLanes<L, withSpill, false> (b, i + (int) k * L::width, force, spillAmount, out[k], con[k]);
        else
            bankLanes<L, withSpill, true> (b, i, force, spillAmount, out[0], con[0]);
    }

    return { L::reduce (out), L::reduce (con) };
}

// ---- the coefficient update: the same polynomials as modemath, lane by lane ----

template <typename L>
inline typename L::F expNonPositive (typename L::F x) noexcept
{
    using F = typename L::F;
    x = L::min (L::max (x, L::set1 (-80.0f)), L::zero());
    const F magic = L::set1 (12582912.0f);
    const F nf = L::sub (L::add (L::mul (x, L::set1 (1.44269504f)), magic), magic);
    const F r = L::sub (L::sub (x, L::mul (nf, L::set1 (0.693359375f))), L::mul (nf, L::set1 (-2.12194440e-4f)));
    F p = L::set1 (1.9875691500e-4f);
    for (const float k : { 1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f })
        p = L::add (L::mul (p, r), L::set1 (k));
    p = L::add (L::add (L::mul (L::mul (p, r), r), r), L::set1 (1.0f));
    return L::mul (p, L::pow2 (nf));
}

template <typename L>
inline void sinCosHalfTurn (typename L::F theta, typename L::F& s, typename L::F& c) noexcept
{
    using F = typename L::F;
    const F u = L::add (L::sub (theta, L::set1 (1.57079637f)), L::set1 (4.37113883e-8f));
    const F u2 = L::mul (u, u);
    const auto step = [u2] (F acc, float k) noexcept { return L::add (L::mul (acc, u2), L::set1 (k)); };
    F cu = L::set1 (-1.0f / 87178291200.0f);
    for (const float k : { 1.0f / 479001600.0f, -1.0f / 3628800.0f, 1.0f / 40320.0f, -1.0f / 720.0f, 1.0f / 24.0f, -0.5f, 1.0f })
        cu = step (cu, k);
    F su = L::set1 (-1.0f / 1307674368000.0f);
    for (const float k : { 1.0f / 6227020800.0f, -1.0f / 39916800.0f, 1.0f / 362880.0f, -1.0f / 5040.0f, 1.0f / 120.0f, -1.0f / 6.0f })
        su = step (su, k);
    su = L::add (L::mul (L::mul (su, u2), u), u);
    s = cu;
    c = L::negate (su);
}

template <typename L, bool half>
inline void updateLanes (const ModeUpdate& u, int i) noexcept
{
    using F = typename L::F;
    const auto load = [] (const float* p) noexcept { if constexpr (half) return L::loadHalf (p); else return L::load (p); };
    const auto store = [] (float* p, F v) noexcept { if constexpr (half) L::storeHalf (p, v); else L::store (p, v); };

    const F theta = L::mul (L::set1 (u.glide), load (u.omega + i));
    const F r = expNonPositive<L> (L::mul (load (u.rate + i), L::set1 (u.multiplier)));
    F s, c;
    sinCosHalfTurn<L> (L::min (theta, L::set1 (piF)), s, c);
    store (u.cosCoef + i, L::keepBelow (theta, L::set1 (muteAngle), L::mul (r, c)));
    store (u.sinCoef + i, L::keepBelow (theta, L::set1 (muteAngle), L::mul (r, s)));
}

template <typename L>
void runUpdate (const ModeUpdate& u) noexcept
{
    int i = 0;
    for (; i + L::width <= u.count; i += L::width)
        updateLanes<L, false> (u, i);

    if constexpr (L::width > 8)
        if (i < u.count)
            updateLanes<L, true> (u, i);
}

template <typename L>
Kernels kernelsFor() noexcept
{
    return { runBank<L, false>, runBank<L, true>, runUpdate<L> };
}

} // namespace tambrel::modekernels
