#include "engine/voice/ModeKernels.h"

#include "engine/dsp/MathConstants.h"
#include "engine/voice/ModeMath.h"

#include <algorithm>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && ! defined(_WIN32)
 #include <immintrin.h>
 #define TAMBREL_KERNELS_SSE 1
 #define TAMBREL_KERNELS_AVX 1
#elif defined(__SSE2__) || defined(_M_X64)
 // Windows: GCC cannot keep the stack 32-byte aligned for AVX spills there, so the
 // kernels stay on SSE, whose 16-byte alignment the Windows ABI guarantees.
 #include <emmintrin.h>
 #define TAMBREL_KERNELS_SSE 1
#endif

// Results must not depend on the machine: no multiply-add may be fused, whatever the
// instruction set a kernel is compiled for.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC optimize ("fp-contract=off")
#elif defined(__clang__)
 #pragma clang fp contract(off)
#endif

namespace tambrel
{

namespace
{
    constexpr float muteAngle = 3.01592898f; // 0.96 pi
    constexpr float halfTurn = piF;

    // ---- plain code: the reference every vector path must match bit for bit ----

    // Sixteen partial sums: lane j of the even and of the odd groups of eight modes (two
    // chains of additions instead of one, so the sums do not wait on each other).
    ModalBankSums bankScalar (float force, const ModalBankData& b) noexcept
    {
        float out[2][8] = {}, con[2][8] = {};
        for (int base = 0; base < b.paddedCount; base += 8)
        {
            const int g = (base / 8) & 1;
            for (int j = 0; j < 8; ++j)
            {
                const int i = base + j;
                const float xs = b.spill != nullptr ? b.x[i] + b.spillAmount * b.spill[i] : b.x[i];
                const float a = force * b.inGain[i] + xs;
                const float xn = b.cosCoef[i] * a - b.sinCoef[i] * b.y[i];
                const float yn = b.sinCoef[i] * a + b.cosCoef[i] * b.y[i];
                b.x[i] = xn;
                b.y[i] = yn;
                out[g][j] += yn * b.outGain[i];
                con[g][j] += xn * b.inGain[i];
            }
        }
        auto reduce = [] (const float (*a)[8]) {
            float t[8];
            for (int j = 0; j < 8; ++j)
                t[j] = a[0][j] + a[1][j];
            return ((t[0] + t[4]) + (t[1] + t[5])) + ((t[2] + t[6]) + (t[3] + t[7]));
        };
        return { reduce (out), reduce (con) };
    }

    void updateScalar (const ModeUpdate& u) noexcept
    {
        for (int i = 0; i < u.count; ++i)
        {
            const float theta = u.glide * u.omega[i];
            const float r = modemath::expNonPositive (u.rate[i] * u.multiplier);
            float s, c;
            modemath::sinCosHalfTurn (std::min (theta, halfTurn), s, c);
            const bool audible = theta < muteAngle;
            u.cosCoef[i] = audible ? r * c : 0.0f;
            u.sinCoef[i] = audible ? r * s : 0.0f;
        }
    }

#if TAMBREL_KERNELS_SSE
    // ---- SSE: two registers of four lanes make the eight partial sums ----

    // ((t0 + t1) + (t2 + t3)) of t = lanes0to3 + lanes4to7, in registers.
    inline float reduce8 (__m128 lanes0to3, __m128 lanes4to7) noexcept
    {
        const __m128 t = _mm_add_ps (lanes0to3, lanes4to7);
        const __m128 pairs = _mm_add_ps (t, _mm_shuffle_ps (t, t, _MM_SHUFFLE (3, 3, 1, 1))); // t0+t1, _, t2+t3, _
        return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_movehl_ps (pairs, pairs)));
    }

    struct SseSums
    {
        __m128 out0 = _mm_setzero_ps(), out1 = _mm_setzero_ps();
        __m128 con0 = _mm_setzero_ps(), con1 = _mm_setzero_ps();
    };

    // Eight modes from i: lanes 0-3 and 4-7 into one set of partial sums.
    template <bool withSpill>
    inline void groupSse (const ModalBankData& b, int i, __m128 f, __m128 spillAmount, SseSums& sums) noexcept
    {
        for (int h = 0; h < 2; ++h, i += 4)
        {
            const __m128 gain = _mm_load_ps (b.inGain + i);
            const __m128 y = _mm_load_ps (b.y + i);
            const __m128 c = _mm_load_ps (b.cosCoef + i);
            const __m128 s = _mm_load_ps (b.sinCoef + i);
            __m128 xs = _mm_load_ps (b.x + i);
            if (withSpill)
                xs = _mm_add_ps (xs, _mm_mul_ps (spillAmount, _mm_load_ps (b.spill + i)));
            const __m128 a = _mm_add_ps (_mm_mul_ps (f, gain), xs);
            const __m128 xn = _mm_sub_ps (_mm_mul_ps (c, a), _mm_mul_ps (s, y));
            const __m128 yn = _mm_add_ps (_mm_mul_ps (s, a), _mm_mul_ps (c, y));
            _mm_store_ps (b.x + i, xn);
            _mm_store_ps (b.y + i, yn);
            __m128& out = h == 0 ? sums.out0 : sums.out1;
            __m128& con = h == 0 ? sums.con0 : sums.con1;
            out = _mm_add_ps (out, _mm_mul_ps (yn, _mm_load_ps (b.outGain + i)));
            con = _mm_add_ps (con, _mm_mul_ps (xn, gain));
        }
    }

    template <bool withSpill>
    ModalBankSums bankSse (float force, const ModalBankData& b) noexcept
    {
        const __m128 f = _mm_set1_ps (force);
        const __m128 spillAmount = _mm_set1_ps (b.spillAmount);
        SseSums even, odd;
        int i = 0;
        for (; i + 16 <= b.paddedCount; i += 16)
        {
            groupSse<withSpill> (b, i, f, spillAmount, even);
            groupSse<withSpill> (b, i + 8, f, spillAmount, odd);
        }
        if (i < b.paddedCount)
            groupSse<withSpill> (b, i, f, spillAmount, even);
        return { reduce8 (_mm_add_ps (even.out0, odd.out0), _mm_add_ps (even.out1, odd.out1)),
                 reduce8 (_mm_add_ps (even.con0, odd.con0), _mm_add_ps (even.con1, odd.con1)) };
    }

    // The same polynomials as modemath, four lanes at a time.
    inline __m128 expNonPositiveSse (__m128 x) noexcept
    {
        x = _mm_min_ps (_mm_max_ps (x, _mm_set1_ps (-80.0f)), _mm_setzero_ps());
        const __m128 magic = _mm_set1_ps (12582912.0f);
        const __m128 nf = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (1.44269504f)), magic), magic);
        const __m128 r = _mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (nf, _mm_set1_ps (0.693359375f))),
                                     _mm_mul_ps (nf, _mm_set1_ps (-2.12194440e-4f)));
        __m128 p = _mm_set1_ps (1.9875691500e-4f);
        p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (1.3981999507e-3f));
        p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (8.3334519073e-3f));
        p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (4.1665795894e-2f));
        p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (1.6666665459e-1f));
        p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (5.0000001201e-1f));
        p = _mm_add_ps (_mm_add_ps (_mm_mul_ps (_mm_mul_ps (p, r), r), r), _mm_set1_ps (1.0f));
        const __m128i n = _mm_cvttps_epi32 (nf);
        const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23));
        return _mm_mul_ps (p, scale);
    }

    inline void sinCosHalfTurnSse (__m128 theta, __m128& s, __m128& c) noexcept
    {
        const __m128 u = _mm_add_ps (_mm_sub_ps (theta, _mm_set1_ps (1.57079637f)), _mm_set1_ps (4.37113883e-8f));
        const __m128 u2 = _mm_mul_ps (u, u);
        auto step = [&] (__m128 acc, float k) { return _mm_add_ps (_mm_mul_ps (acc, u2), _mm_set1_ps (k)); };
        __m128 cu = _mm_set1_ps (-1.0f / 87178291200.0f);
        cu = step (cu, 1.0f / 479001600.0f);
        cu = step (cu, -1.0f / 3628800.0f);
        cu = step (cu, 1.0f / 40320.0f);
        cu = step (cu, -1.0f / 720.0f);
        cu = step (cu, 1.0f / 24.0f);
        cu = step (cu, -0.5f);
        cu = step (cu, 1.0f);
        __m128 su = _mm_set1_ps (-1.0f / 1307674368000.0f);
        su = step (su, 1.0f / 6227020800.0f);
        su = step (su, -1.0f / 39916800.0f);
        su = step (su, 1.0f / 362880.0f);
        su = step (su, -1.0f / 5040.0f);
        su = step (su, 1.0f / 120.0f);
        su = step (su, -1.0f / 6.0f);
        su = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (su, u2), u), u);
        s = cu;
        c = _mm_xor_ps (su, _mm_set1_ps (-0.0f));
    }

    void updateSse (const ModeUpdate& u) noexcept
    {
        const __m128 glide = _mm_set1_ps (u.glide);
        const __m128 mult = _mm_set1_ps (u.multiplier);
        for (int i = 0; i < u.count; i += 4)
        {
            const __m128 theta = _mm_mul_ps (glide, _mm_load_ps (u.omega + i));
            const __m128 r = expNonPositiveSse (_mm_mul_ps (_mm_load_ps (u.rate + i), mult));
            __m128 s, c;
            sinCosHalfTurnSse (_mm_min_ps (theta, _mm_set1_ps (halfTurn)), s, c);
            const __m128 audible = _mm_cmplt_ps (theta, _mm_set1_ps (muteAngle));
            _mm_store_ps (u.cosCoef + i, _mm_and_ps (audible, _mm_mul_ps (r, c)));
            _mm_store_ps (u.sinCoef + i, _mm_and_ps (audible, _mm_mul_ps (r, s)));
        }
    }
#endif

#if TAMBREL_KERNELS_AVX
    // ---- AVX: one register holds the eight partial sums ----

    __attribute__ ((target ("avx"))) inline float reduce8Avx (__m256 lanes) noexcept
    {
        return reduce8 (_mm256_castps256_ps128 (lanes), _mm256_extractf128_ps (lanes, 1));
    }

    template <bool withSpill>
    __attribute__ ((target ("avx"))) inline void groupAvx (const ModalBankData& b, int i, __m256 f, __m256 spillAmount,
                                                           __m256& out, __m256& con) noexcept
    {
        const __m256 gain = _mm256_load_ps (b.inGain + i);
        const __m256 y = _mm256_load_ps (b.y + i);
        const __m256 c = _mm256_load_ps (b.cosCoef + i);
        const __m256 s = _mm256_load_ps (b.sinCoef + i);
        __m256 xs = _mm256_load_ps (b.x + i);
        if (withSpill)
            xs = _mm256_add_ps (xs, _mm256_mul_ps (spillAmount, _mm256_load_ps (b.spill + i)));
        const __m256 a = _mm256_add_ps (_mm256_mul_ps (f, gain), xs);
        const __m256 xn = _mm256_sub_ps (_mm256_mul_ps (c, a), _mm256_mul_ps (s, y));
        const __m256 yn = _mm256_add_ps (_mm256_mul_ps (s, a), _mm256_mul_ps (c, y));
        _mm256_store_ps (b.x + i, xn);
        _mm256_store_ps (b.y + i, yn);
        out = _mm256_add_ps (out, _mm256_mul_ps (yn, _mm256_load_ps (b.outGain + i)));
        con = _mm256_add_ps (con, _mm256_mul_ps (xn, gain));
    }

    template <bool withSpill>
    __attribute__ ((target ("avx"))) ModalBankSums bankAvx (float force, const ModalBankData& b) noexcept
    {
        const __m256 f = _mm256_set1_ps (force);
        const __m256 spillAmount = _mm256_set1_ps (b.spillAmount);
        __m256 out0 = _mm256_setzero_ps(), con0 = _mm256_setzero_ps();
        __m256 out1 = _mm256_setzero_ps(), con1 = _mm256_setzero_ps();
        int i = 0;
        for (; i + 16 <= b.paddedCount; i += 16)
        {
            groupAvx<withSpill> (b, i, f, spillAmount, out0, con0);
            groupAvx<withSpill> (b, i + 8, f, spillAmount, out1, con1);
        }
        if (i < b.paddedCount)
            groupAvx<withSpill> (b, i, f, spillAmount, out0, con0);
        return { reduce8Avx (_mm256_add_ps (out0, out1)), reduce8Avx (_mm256_add_ps (con0, con1)) };
    }

    // ---- AVX-512: one register holds an even and an odd group of eight modes ----

    template <bool withSpill>
    __attribute__ ((target ("avx512f"))) ModalBankSums bankAvx512 (float force, const ModalBankData& b) noexcept
    {
        const __m512 f = _mm512_set1_ps (force);
        const __m512 spillAmount = _mm512_set1_ps (b.spillAmount);
        __m512 out = _mm512_setzero_ps(), con = _mm512_setzero_ps();
        int i = 0;
        for (; i + 16 <= b.paddedCount; i += 16)
        {
            const __m512 gain = _mm512_load_ps (b.inGain + i);
            const __m512 y = _mm512_load_ps (b.y + i);
            const __m512 c = _mm512_load_ps (b.cosCoef + i);
            const __m512 s = _mm512_load_ps (b.sinCoef + i);
            __m512 xs = _mm512_load_ps (b.x + i);
            if (withSpill)
                xs = _mm512_add_ps (xs, _mm512_mul_ps (spillAmount, _mm512_load_ps (b.spill + i)));
            const __m512 a = _mm512_add_ps (_mm512_mul_ps (f, gain), xs);
            const __m512 xn = _mm512_sub_ps (_mm512_mul_ps (c, a), _mm512_mul_ps (s, y));
            const __m512 yn = _mm512_add_ps (_mm512_mul_ps (s, a), _mm512_mul_ps (c, y));
            _mm512_store_ps (b.x + i, xn);
            _mm512_store_ps (b.y + i, yn);
            out = _mm512_add_ps (out, _mm512_mul_ps (yn, _mm512_load_ps (b.outGain + i)));
            con = _mm512_add_ps (con, _mm512_mul_ps (xn, gain));
        }

        // Even and odd halves, as the AVX path keeps them; a last lone group joins the even sums.
        alignas (64) float halves[2][16];
        _mm512_store_ps (halves[0], out);
        _mm512_store_ps (halves[1], con);
        __m256 out0 = _mm256_load_ps (halves[0]), con0 = _mm256_load_ps (halves[1]);
        const __m256 out1 = _mm256_load_ps (halves[0] + 8), con1 = _mm256_load_ps (halves[1] + 8);
        if (i < b.paddedCount)
            groupAvx<withSpill> (b, i, _mm256_set1_ps (force), _mm256_set1_ps (b.spillAmount), out0, con0);
        return { reduce8Avx (_mm256_add_ps (out0, out1)), reduce8Avx (_mm256_add_ps (con0, con1)) };
    }

    __attribute__ ((target ("avx"))) inline __m256 expNonPositiveAvx (__m256 x) noexcept
    {
        x = _mm256_min_ps (_mm256_max_ps (x, _mm256_set1_ps (-80.0f)), _mm256_setzero_ps());
        const __m256 magic = _mm256_set1_ps (12582912.0f);
        const __m256 nf = _mm256_sub_ps (_mm256_add_ps (_mm256_mul_ps (x, _mm256_set1_ps (1.44269504f)), magic), magic);
        const __m256 r = _mm256_sub_ps (_mm256_sub_ps (x, _mm256_mul_ps (nf, _mm256_set1_ps (0.693359375f))),
                                        _mm256_mul_ps (nf, _mm256_set1_ps (-2.12194440e-4f)));
        __m256 p = _mm256_set1_ps (1.9875691500e-4f);
        p = _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (1.3981999507e-3f));
        p = _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (8.3334519073e-3f));
        p = _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (4.1665795894e-2f));
        p = _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (1.6666665459e-1f));
        p = _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (5.0000001201e-1f));
        p = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (p, r), r), r), _mm256_set1_ps (1.0f));
        // AVX has no 256-bit integer shift: build 2^n in two halves.
        const __m256i n = _mm256_cvttps_epi32 (nf);
        const __m128i lo = _mm_slli_epi32 (_mm_add_epi32 (_mm256_castsi256_si128 (n), _mm_set1_epi32 (127)), 23);
        const __m128i hi = _mm_slli_epi32 (_mm_add_epi32 (_mm256_extractf128_si256 (n, 1), _mm_set1_epi32 (127)), 23);
        const __m256 scale = _mm256_castsi256_ps (_mm256_insertf128_si256 (_mm256_castsi128_si256 (lo), hi, 1));
        return _mm256_mul_ps (p, scale);
    }

    __attribute__ ((target ("avx"))) inline void sinCosHalfTurnAvx (__m256 theta, __m256& s, __m256& c) noexcept
    {
        const __m256 u = _mm256_add_ps (_mm256_sub_ps (theta, _mm256_set1_ps (1.57079637f)), _mm256_set1_ps (4.37113883e-8f));
        const __m256 u2 = _mm256_mul_ps (u, u);
        auto step = [u2] (__m256 acc, float k) __attribute__ ((target ("avx"))) { return _mm256_add_ps (_mm256_mul_ps (acc, u2), _mm256_set1_ps (k)); };
        __m256 cu = _mm256_set1_ps (-1.0f / 87178291200.0f);
        cu = step (cu, 1.0f / 479001600.0f);
        cu = step (cu, -1.0f / 3628800.0f);
        cu = step (cu, 1.0f / 40320.0f);
        cu = step (cu, -1.0f / 720.0f);
        cu = step (cu, 1.0f / 24.0f);
        cu = step (cu, -0.5f);
        cu = step (cu, 1.0f);
        __m256 su = _mm256_set1_ps (-1.0f / 1307674368000.0f);
        su = step (su, 1.0f / 6227020800.0f);
        su = step (su, -1.0f / 39916800.0f);
        su = step (su, 1.0f / 362880.0f);
        su = step (su, -1.0f / 5040.0f);
        su = step (su, 1.0f / 120.0f);
        su = step (su, -1.0f / 6.0f);
        su = _mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (su, u2), u), u);
        s = cu;
        c = _mm256_xor_ps (su, _mm256_set1_ps (-0.0f));
    }

    __attribute__ ((target ("avx"))) void updateAvxFrom (const ModeUpdate& u, int start) noexcept
    {
        const __m256 glide = _mm256_set1_ps (u.glide);
        const __m256 mult = _mm256_set1_ps (u.multiplier);
        for (int i = start; i < u.count; i += 8)
        {
            const __m256 theta = _mm256_mul_ps (glide, _mm256_load_ps (u.omega + i));
            const __m256 r = expNonPositiveAvx (_mm256_mul_ps (_mm256_load_ps (u.rate + i), mult));
            __m256 s, c;
            sinCosHalfTurnAvx (_mm256_min_ps (theta, _mm256_set1_ps (halfTurn)), s, c);
            const __m256 audible = _mm256_cmp_ps (theta, _mm256_set1_ps (muteAngle), _CMP_LT_OQ);
            _mm256_store_ps (u.cosCoef + i, _mm256_and_ps (audible, _mm256_mul_ps (r, c)));
            _mm256_store_ps (u.sinCoef + i, _mm256_and_ps (audible, _mm256_mul_ps (r, s)));
        }
    }

    __attribute__ ((target ("avx"))) void updateAvx (const ModeUpdate& u) noexcept
    {
        updateAvxFrom (u, 0);
    }

    __attribute__ ((target ("avx512f"))) inline __m512 expNonPositiveAvx512 (__m512 x) noexcept
    {
        x = _mm512_min_ps (_mm512_max_ps (x, _mm512_set1_ps (-80.0f)), _mm512_setzero_ps());
        const __m512 magic = _mm512_set1_ps (12582912.0f);
        const __m512 nf = _mm512_sub_ps (_mm512_add_ps (_mm512_mul_ps (x, _mm512_set1_ps (1.44269504f)), magic), magic);
        const __m512 r = _mm512_sub_ps (_mm512_sub_ps (x, _mm512_mul_ps (nf, _mm512_set1_ps (0.693359375f))),
                                        _mm512_mul_ps (nf, _mm512_set1_ps (-2.12194440e-4f)));
        __m512 p = _mm512_set1_ps (1.9875691500e-4f);
        p = _mm512_add_ps (_mm512_mul_ps (p, r), _mm512_set1_ps (1.3981999507e-3f));
        p = _mm512_add_ps (_mm512_mul_ps (p, r), _mm512_set1_ps (8.3334519073e-3f));
        p = _mm512_add_ps (_mm512_mul_ps (p, r), _mm512_set1_ps (4.1665795894e-2f));
        p = _mm512_add_ps (_mm512_mul_ps (p, r), _mm512_set1_ps (1.6666665459e-1f));
        p = _mm512_add_ps (_mm512_mul_ps (p, r), _mm512_set1_ps (5.0000001201e-1f));
        p = _mm512_add_ps (_mm512_add_ps (_mm512_mul_ps (_mm512_mul_ps (p, r), r), r), _mm512_set1_ps (1.0f));
        const __m512i n = _mm512_cvttps_epi32 (nf);
        const __m512 scale = _mm512_castsi512_ps (_mm512_slli_epi32 (_mm512_add_epi32 (n, _mm512_set1_epi32 (127)), 23));
        return _mm512_mul_ps (p, scale);
    }

    __attribute__ ((target ("avx512f"))) inline void sinCosHalfTurnAvx512 (__m512 theta, __m512& s, __m512& c) noexcept
    {
        const __m512 u = _mm512_add_ps (_mm512_sub_ps (theta, _mm512_set1_ps (1.57079637f)), _mm512_set1_ps (4.37113883e-8f));
        const __m512 u2 = _mm512_mul_ps (u, u);
        auto step = [u2] (__m512 acc, float k) __attribute__ ((target ("avx512f"))) { return _mm512_add_ps (_mm512_mul_ps (acc, u2), _mm512_set1_ps (k)); };
        __m512 cu = _mm512_set1_ps (-1.0f / 87178291200.0f);
        cu = step (cu, 1.0f / 479001600.0f);
        cu = step (cu, -1.0f / 3628800.0f);
        cu = step (cu, 1.0f / 40320.0f);
        cu = step (cu, -1.0f / 720.0f);
        cu = step (cu, 1.0f / 24.0f);
        cu = step (cu, -0.5f);
        cu = step (cu, 1.0f);
        __m512 su = _mm512_set1_ps (-1.0f / 1307674368000.0f);
        su = step (su, 1.0f / 6227020800.0f);
        su = step (su, -1.0f / 39916800.0f);
        su = step (su, 1.0f / 362880.0f);
        su = step (su, -1.0f / 5040.0f);
        su = step (su, 1.0f / 120.0f);
        su = step (su, -1.0f / 6.0f);
        su = _mm512_add_ps (_mm512_mul_ps (_mm512_mul_ps (su, u2), u), u);
        s = cu;
        c = _mm512_castsi512_ps (_mm512_xor_si512 (_mm512_castps_si512 (su), _mm512_set1_epi32 ((int) 0x80000000u)));
    }

    __attribute__ ((target ("avx512f"))) void updateAvx512 (const ModeUpdate& u) noexcept
    {
        const __m512 glide = _mm512_set1_ps (u.glide);
        const __m512 mult = _mm512_set1_ps (u.multiplier);
        int i = 0;
        for (; i + 16 <= u.count; i += 16)
        {
            const __m512 theta = _mm512_mul_ps (glide, _mm512_load_ps (u.omega + i));
            const __m512 r = expNonPositiveAvx512 (_mm512_mul_ps (_mm512_load_ps (u.rate + i), mult));
            __m512 s, c;
            sinCosHalfTurnAvx512 (_mm512_min_ps (theta, _mm512_set1_ps (halfTurn)), s, c);
            const __mmask16 audible = _mm512_cmp_ps_mask (theta, _mm512_set1_ps (muteAngle), _CMP_LT_OQ);
            _mm512_store_ps (u.cosCoef + i, _mm512_maskz_mul_ps (audible, r, c));
            _mm512_store_ps (u.sinCoef + i, _mm512_maskz_mul_ps (audible, r, s));
        }
        if (i < u.count)
            updateAvxFrom (u, i);
    }
#endif

    using BankFunction = ModalBankSums (*) (float, const ModalBankData&) noexcept;
    using UpdateFunction = void (*) (const ModeUpdate&) noexcept;

    struct Kernels
    {
        BankFunction bank;
        BankFunction bankWithSpill;
        UpdateFunction update;
    };

    bool available (KernelSet set) noexcept
    {
        if (set == KernelSet::portable)
            return true;
#if TAMBREL_KERNELS_SSE
        if (set == KernelSet::sse)
            return true;
#endif
#if TAMBREL_KERNELS_AVX
        if (set == KernelSet::avx)
            return __builtin_cpu_supports ("avx");
        if (set == KernelSet::avx512)
            return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx");
#endif
        return false;
    }

    Kernels kernelsFor (KernelSet set) noexcept
    {
#if TAMBREL_KERNELS_AVX
        if (set == KernelSet::avx512)
            return { bankAvx512<false>, bankAvx512<true>, updateAvx512 };
        if (set == KernelSet::avx)
            return { bankAvx<false>, bankAvx<true>, updateAvx };
#endif
#if TAMBREL_KERNELS_SSE
        if (set == KernelSet::sse)
            return { bankSse<false>, bankSse<true>, updateSse };
#endif
        return { bankScalar, bankScalar, updateScalar };
    }

    Kernels chooseKernels() noexcept
    {
        for (auto set : { KernelSet::avx512, KernelSet::avx, KernelSet::sse })
            if (available (set))
                return kernelsFor (set);
        return kernelsFor (KernelSet::portable);
    }

    const Kernels& kernels() noexcept
    {
        static const Kernels chosen = chooseKernels();
        return chosen;
    }
}

bool isKernelSetAvailable (KernelSet set) noexcept
{
    return available (set);
}

ModalBankSums runModalBankOn (KernelSet set, float force, const ModalBankData& bank) noexcept
{
    const auto k = kernelsFor (available (set) ? set : KernelSet::portable);
    return bank.spill != nullptr ? k.bankWithSpill (force, bank) : k.bank (force, bank);
}

void updateModeCoefficientsOn (KernelSet set, const ModeUpdate& u) noexcept
{
    kernelsFor (available (set) ? set : KernelSet::portable).update (u);
}

ModalBankSums runModalBank (float force, const ModalBankData& bank) noexcept
{
    const auto& k = kernels();
    return bank.spill != nullptr ? k.bankWithSpill (force, bank) : k.bank (force, bank);
}

void updateModeCoefficients (const ModeUpdate& u) noexcept
{
    kernels().update (u);
}

} // namespace tambrel
