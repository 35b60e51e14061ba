// The mode kernels on SSE: four lanes. Every x86-64 processor has them.

#include "engine/voice/ModeKernelSets.h"

#if TAMBREL_KERNELS_SSE

#include "engine/voice/ModeKernelsSimd.h"

namespace tambrel::modekernels
{

namespace
{
    // Provides the four-lane register operations with which kernelsFor instantiates the shared
    // bank and update templates. A chunk of sixteen modes takes four registers, each with its own
    // accumulators, and a last group of eight fills two whole ones, so no half-width operations
    // are needed.
    struct SseLanes
    {
        using F = __m128;
        static constexpr int width = 4;

        static F zero() noexcept { return _mm_setzero_ps(); }
        static F set1 (float v) noexcept { return _mm_set1_ps (v); }
        static F load (const float* p) noexcept { return _mm_load_ps (p); }
        static void store (float* p, F v) noexcept { _mm_store_ps (p, v); }
        static F add (F a, F b) noexcept { return _mm_add_ps (a, b); }
        static F sub (F a, F b) noexcept { return _mm_sub_ps (a, b); }
        static F mul (F a, F b) noexcept { return _mm_mul_ps (a, b); }
        static F min (F a, F b) noexcept { return _mm_min_ps (a, b); }
        static F max (F a, F b) noexcept { return _mm_max_ps (a, b); }
        static F negate (F v) noexcept { return _mm_xor_ps (v, _mm_set1_ps (-0.0f)); }
        static F keepBelow (F a, F limit, F v) noexcept { return _mm_and_ps (_mm_cmplt_ps (a, limit), v); }

        static F pow2 (F wholeNumbers) noexcept
        {
            // Adding the exponent bias and shifting into the exponent field makes 2^n directly: n
            // = -3 gives 124 << 23, which is 0.125. The clamp at -80 in expNonPositive keeps n at
            // -115 or above, so the exponent field stays positive.
            const __m128i n = _mm_cvttps_epi32 (wholeNumbers);
            return _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23));
        }

        // acc: modes 0-3, 4-7 (even group), 8-11, 12-15 (odd group).
        static float reduce (const F (&acc)[4]) noexcept
        {
            // Even and odd groups are added first, lane j to lane j + 8, because float addition is
            // not associative and another pairing could change the last bits.
            return reduceEightLanes (_mm_add_ps (acc[0], acc[2]), _mm_add_ps (acc[1], acc[3]));
        }
    };
}

Kernels sseKernels() noexcept
{
    return kernelsFor<SseLanes>();
}

} // namespace tambrel::modekernels

#endif
