// The mode kernels on AVX: eight lanes. Compiled with the AVX flags; run only on processors
// that have AVX.

#include "engine/voice/ModeKernelSets.h"

#if TAMBREL_KERNELS_AVX

#if ! defined(__AVX__)
 #error "this file must be compiled with AVX enabled (see CMakeLists.txt)"
#endif

#include "engine/voice/ModeKernelsSimd.h"

namespace tambrel::modekernels
{

namespace
{
    struct AvxLanes
    {
        using F = __m256;
        static constexpr int width = 8;

        static F zero() noexcept { return _mm256_setzero_ps(); }
        static F set1 (float v) noexcept { return _mm256_set1_ps (v); }
        static F load (const float* p) noexcept { return _mm256_load_ps (p); }
        static void store (float* p, F v) noexcept { _mm256_store_ps (p, v); }
        static F add (F a, F b) noexcept { return _mm256_add_ps (a, b); }
        static F sub (F a, F b) noexcept { return _mm256_sub_ps (a, b); }
        static F mul (F a, F b) noexcept { return _mm256_mul_ps (a, b); }
        static F min (F a, F b) noexcept { return _mm256_min_ps (a, b); }
        static F max (F a, F b) noexcept { return _mm256_max_ps (a, b); }
        static F negate (F v) noexcept { return _mm256_xor_ps (v, _mm256_set1_ps (-0.0f)); }
        static F keepBelow (F a, F limit, F v) noexcept { return _mm256_and_ps (_mm256_cmp_ps (a, limit, _CMP_LT_OQ), v); }

        // AVX has no 256-bit integer arithmetic: 2^n is built in two halves.
        static F pow2 (F wholeNumbers) noexcept
        {
            const __m256i n = _mm256_cvttps_epi32 (wholeNumbers);
            const __m128i lo = _mm_slli_epi32 (_mm_add_epi32 (_mm256_castsi256_si128 (n), _mm_set1_epi32 (127)), 23);
            const __m128i hi = _mm_slli_epi32 (_mm_add_epi32 (_mm256_extractf128_si256 (n, 1), _mm_set1_epi32 (127)), 23);
            return _mm256_castsi256_ps (_mm256_insertf128_si256 (_mm256_castsi128_si256 (lo), hi, 1));
        }

        // acc: the even group of eight modes, then the odd one.
        static float reduce (const F (&acc)[2]) noexcept
        {
            const F t = _mm256_add_ps (acc[0], acc[1]);
            return reduceEightLanes (_mm256_castps256_ps128 (t), _mm256_extractf128_ps (t, 1));
        }
    };
}

Kernels avxKernels() noexcept
{
    return kernelsFor<AvxLanes>();
}

} // namespace tambrel::modekernels

#endif
