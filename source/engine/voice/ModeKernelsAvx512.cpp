// The mode kernels on AVX-512: sixteen lanes, an even and an odd group of eight modes in
// one register. Compiled with the AVX-512 flags; run only on processors that have AVX-512F.

#include "engine/voice/ModeKernelSets.h"

#if TAMBREL_KERNELS_AVX

#if ! defined(__AVX512F__)
 #error "this file must be compiled with AVX-512F enabled (see CMakeLists.txt)"
#endif

#include "engine/voice/ModeKernelsSimd.h"

namespace tambrel::modekernels
{

namespace
{
    constexpr __mmask16 firstEight = 0x00ff;

    struct Avx512Lanes
    {
        using F = __m512;
        static constexpr int width = 16;

        static F zero() noexcept { return _mm512_setzero_ps(); }
        static F set1 (float v) noexcept { return _mm512_set1_ps (v); }
        static F load (const float* p) noexcept { return _mm512_load_ps (p); }
        static void store (float* p, F v) noexcept { _mm512_store_ps (p, v); }
        static F add (F a, F b) noexcept { return _mm512_add_ps (a, b); }
        static F sub (F a, F b) noexcept { return _mm512_sub_ps (a, b); }
        static F mul (F a, F b) noexcept { return _mm512_mul_ps (a, b); }
        static F min (F a, F b) noexcept { return _mm512_min_ps (a, b); }
        static F max (F a, F b) noexcept { return _mm512_max_ps (a, b); }
        static F keepBelow (F a, F limit, F v) noexcept { return _mm512_maskz_mov_ps (_mm512_cmp_ps_mask (a, limit, _CMP_LT_OQ), v); }

        static F negate (F v) noexcept
        {
            return _mm512_castsi512_ps (_mm512_xor_si512 (_mm512_castps_si512 (v), _mm512_set1_epi32 ((int) 0x80000000u)));
        }

        static F pow2 (F wholeNumbers) noexcept
        {
            const __m512i n = _mm512_cvttps_epi32 (wholeNumbers);
            return _mm512_castsi512_ps (_mm512_slli_epi32 (_mm512_add_epi32 (n, _mm512_set1_epi32 (127)), 23));
        }

        // A lone group of eight modes (32-byte aligned only): the other lanes read as 0, are
        // never stored and leave the odd partial sums alone.
        static F loadHalf (const float* p) noexcept { return _mm512_maskz_loadu_ps (firstEight, p); }
        static void storeHalf (float* p, F v) noexcept { _mm512_mask_storeu_ps (p, firstEight, v); }
        static F addHalf (F sum, F v) noexcept { return _mm512_mask_add_ps (sum, firstEight, sum, v); }

        // acc: lanes 0-7 the even group, 8-15 the odd one.
        static float reduce (const F (&acc)[1]) noexcept
        {
            alignas (64) float lanes[16];
            _mm512_store_ps (lanes, acc[0]);
            const __m256 t = _mm256_add_ps (_mm256_load_ps (lanes), _mm256_load_ps (lanes + 8));
            return reduceEightLanes (_mm256_castps256_ps128 (t), _mm256_extractf128_ps (t, 1));
        }
    };
}

Kernels avx512Kernels() noexcept
{
    return kernelsFor<Avx512Lanes>();
}

} // namespace tambrel::modekernels

#endif
