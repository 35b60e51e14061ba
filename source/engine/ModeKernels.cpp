/*
 * Advances a bank of decaying resonators by one sample and recomputes their rotation coefficients,
 * each as plain code and as vector code. The two public functions at the end go through a table of
 * function pointers that is filled once from what the build and the processor offer. The bank
 * changes the caller's x and y arrays in place; the update writes only the two coefficient arrays.
 * A change to the arithmetic or its order has to be made in each path alike.
 */
#include "engine/ModeKernels.h"

#include "engine/ModeMath.h"

#include <algorithm>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>
 #define TAMBREL_KERNELS_SSE 1
 #define TAMBREL_KERNELS_AVX 1
#elif defined(_M_X64)
 #include <emmintrin.h>
 #define TAMBREL_KERNELS_SSE 1
#endif

namespace tambrel
{

namespace
{
    // In radians per sample: 0.96 pi is 0.48 of the sample rate, so at 48 kHz a mode glided to
    // 23040 Hz or higher is muted.
    constexpr float muteAngle = 3.01592898f; // 0.96 pi
    constexpr float halfTurn = 3.14159265f;

    // ---- plain code: the reference every vector path must match bit for bit ----

    ModalBankSums bankScalar (float force, const ModalBankData& b) noexcept
    {
        // One partial sum per vector lane. Float addition rounds differently in another order, so
        // a single running total would not match the vector paths.
        float out[8] = {}, con[8] = {}, low[8] = {};
        for (int base = 0; base < b.paddedCount; base += 8)
            for (int j = 0; j < 8; ++j)
            {
                const int i = base + j;
                // The force enters x before the rotation, so a strike is heard in the same sample:
                // from rest, with force 1 and gain 0.5, a is 0.5 and y becomes 0.5 sinCoef.
                const float a = force * b.inGain[i] + b.x[i];
                const float xn = b.cosCoef[i] * a - b.sinCoef[i] * b.y[i];
                const float yn = b.sinCoef[i] * a + b.cosCoef[i] * b.y[i];
                b.x[i] = xn;
                b.y[i] = yn;
                out[j] += yn * b.outGain[i];
                con[j] += xn * b.inGain[i];
                if (b.lowOut != nullptr)
                    low[j] += yn * b.lowOut[i];
            }
        // Lane j meets lane j + 4 first, the way reduce8 adds its two registers.
        auto reduce = [] (const float* a) { return ((a[0] + a[4]) + (a[1] + a[5])) + ((a[2] + a[6]) + (a[3] + a[7])); };
        return { reduce (out), reduce (con), b.lowOut != nullptr ? reduce (low) : 0.0f };
    }

    void updateScalar (const ModeUpdate& u) noexcept
    {
        for (int i = 0; i < u.count; ++i)
        {
            const float theta = u.glide * u.omega[i];
            // The clamp damps low modes more: at omega equal to reference the divisor is 1 and
            // clampDamping counts in full, at three times reference it is 2 and counts half. With
            // no clamp and a multiplier of 1, r is exp(-decay), the loss of one sample.
            const float r = modemath::expNonPositive (-(u.clampDamping / ((u.omega[i] / u.reference - 1.0f) * 0.5f + 1.0f) + 1.0f)
                                                      * u.decay[i] * u.multiplier);
            float s, c;
            modemath::sinCosHalfTurn (std::min (theta, halfTurn), s, c);
            const bool audible = theta < muteAngle;
            // Zero coefficients also wipe x and y in the next bank run, so a mode that glides back
            // into range starts from rest.
            u.cosCoef[i] = audible ? r * c : 0.0f;
            u.sinCoef[i] = audible ? r * s : 0.0f;
        }
    }

#if TAMBREL_KERNELS_SSE
    // ---- SSE: two registers of four lanes make the eight partial sums ----

    inline float reduce8 (__m128 lanes0to3, __m128 lanes4to7) noexcept
    {
        float t[4];
        _mm_storeu_ps (t, _mm_add_ps (lanes0to3, lanes4to7));
        return (t[0] + t[1]) + (t[2] + t[3]);
    }

    // withLow is fixed at compile time, so the loop carries no test of the pointer. The true
    // version reads lowOut without a null check and must only be called when it is set.
    template <bool withLow>
    ModalBankSums bankSse (float force, const ModalBankData& b) noexcept
    {
        const __m128 f = _mm_set1_ps (force);
        __m128 out[2] = { _mm_setzero_ps(), _mm_setzero_ps() };
        __m128 con[2] = { _mm_setzero_ps(), _mm_setzero_ps() };
        __m128 low[2] = { _mm_setzero_ps(), _mm_setzero_ps() };
        for (int base = 0; base < b.paddedCount; base += 8)
            for (int h = 0; h < 2; ++h)
            {
                const int i = base + 4 * h;
                // Aligned loads: the arrays must start on a 16-byte boundary, or this faults.
                const __m128 g = _mm_load_ps (b.inGain + i);
                const __m128 y = _mm_load_ps (b.y + i);
                const __m128 c = _mm_load_ps (b.cosCoef + i);
                const __m128 s = _mm_load_ps (b.sinCoef + i);
                const __m128 a = _mm_add_ps (_mm_mul_ps (f, g), _mm_load_ps (b.x + i));
                const __m128 xn = _mm_sub_ps (_mm_mul_ps (c, a), _mm_mul_ps (s, y));
                const __m128 yn = _mm_add_ps (_mm_mul_ps (s, a), _mm_mul_ps (c, y));
                _mm_store_ps (b.x + i, xn);
                _mm_store_ps (b.y + i, yn);
                out[h] = _mm_add_ps (out[h], _mm_mul_ps (yn, _mm_load_ps (b.outGain + i)));
                con[h] = _mm_add_ps (con[h], _mm_mul_ps (xn, g));
                if (withLow)
                    low[h] = _mm_add_ps (low[h], _mm_mul_ps (yn, _mm_load_ps (b.lowOut + i)));
            }
        return { reduce8 (out[0], out[1]), reduce8 (con[0], con[1]), withLow ? reduce8 (low[0], low[1]) : 0.0f };
    }

    // The same polynomials as modemath, four lanes at a time.
    inline __m128 expNonPositiveSse (__m128 x) noexcept
    {
        // At -80 the power of two is -115, whose exponent field is 12, so the scale stays a normal
        // float.
        x = _mm_min_ps (_mm_max_ps (x, _mm_set1_ps (-80.0f)), _mm_setzero_ps());
        // Adding 1.5 x 2^23 pushes the fraction bits out, and subtracting it leaves the nearest
        // whole number. For x = -2, -2.885 becomes -3, r is 0.0794, and exp(r) / 8 gives 0.1353.
        const __m128 magic = _mm_set1_ps (12582912.0f);
        const __m128 nf = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (1.44269504f)), magic), magic);
        // ln 2 is taken off in two parts; the first has so few bits that its product with nf is
        // exact, which keeps r accurate.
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
        // Builds 2^n straight in the exponent bits: n = -3 gives 124, which is 0.125.
        const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23));
        return _mm_mul_ps (p, scale);
    }

    inline void sinCosHalfTurnSse (__m128 theta, __m128& s, __m128& c) noexcept
    {
        // Centring on pi / 2 turns 0..pi into -pi/2..pi/2, where sin(theta) = cos(u) and
        // cos(theta) = -sin(u). The float 1.57079637 lies 4.37e-8 above pi / 2, and the second
        // term gives that back.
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

    // Handles whole groups of four and leaves the rest to updateScalar: a count of 13 gives 12
    // here and 1 there. Which side a mode falls on makes no difference only as long as both paths
    // agree bit for bit.
    void updateSse (const ModeUpdate& u) noexcept
    {
        const __m128 glide = _mm_set1_ps (u.glide);
        const __m128 ref = _mm_set1_ps (u.reference);
        const __m128 clampDamping = _mm_set1_ps (u.clampDamping);
        const __m128 mult = _mm_set1_ps (u.multiplier);
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 half = _mm_set1_ps (0.5f);
        const int whole = u.count / 4 * 4;
        for (int i = 0; i < whole; i += 4)
        {
            const __m128 omega = _mm_loadu_ps (u.omega + i);
            const __m128 theta = _mm_mul_ps (glide, omega);
            const __m128 spread = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (_mm_div_ps (omega, ref), one), half), one);
            const __m128 rate = _mm_add_ps (_mm_div_ps (clampDamping, spread), one);
            const __m128 arg = _mm_mul_ps (_mm_mul_ps (_mm_xor_ps (rate, _mm_set1_ps (-0.0f)), _mm_loadu_ps (u.decay + i)), mult);
            const __m128 r = expNonPositiveSse (arg);
            __m128 s, c;
            sinCosHalfTurnSse (_mm_min_ps (theta, _mm_set1_ps (halfTurn)), s, c);
            const __m128 audible = _mm_cmplt_ps (theta, _mm_set1_ps (muteAngle));
            // The mask keeps all bits or none, so a muted lane gets the same 0.0 as the plain
            // code.
            _mm_storeu_ps (u.cosCoef + i, _mm_and_ps (audible, _mm_mul_ps (r, c)));
            _mm_storeu_ps (u.sinCoef + i, _mm_and_ps (audible, _mm_mul_ps (r, s)));
        }
        ModeUpdate rest = u;
        rest.omega += whole;
        rest.decay += whole;
        rest.cosCoef += whole;
        rest.sinCoef += whole;
        rest.count = u.count - whole;
        updateScalar (rest);
    }
#endif

#if TAMBREL_KERNELS_AVX
    // ---- AVX: one register holds the eight partial sums ----

    __attribute__ ((target ("avx"))) inline float reduce8Avx (__m256 lanes) noexcept
    {
        return reduce8 (_mm256_castps256_ps128 (lanes), _mm256_extractf128_ps (lanes, 1));
    }

    // The target attribute lets this compile in a build without AVX enabled, so it may only be
    // called after the processor check in chooseKernels. The loads need 32-byte alignment here.
    template <bool withLow>
    __attribute__ ((target ("avx"))) ModalBankSums bankAvx (float force, const ModalBankData& b) noexcept
    {
        const __m256 f = _mm256_set1_ps (force);
        __m256 out = _mm256_setzero_ps(), con = _mm256_setzero_ps(), low = _mm256_setzero_ps();
        for (int i = 0; i < b.paddedCount; i += 8)
        {
            const __m256 g = _mm256_load_ps (b.inGain + i);
            const __m256 y = _mm256_load_ps (b.y + i);
            const __m256 c = _mm256_load_ps (b.cosCoef + i);
            const __m256 s = _mm256_load_ps (b.sinCoef + i);
            const __m256 a = _mm256_add_ps (_mm256_mul_ps (f, g), _mm256_load_ps (b.x + i));
            const __m256 xn = _mm256_sub_ps (_mm256_mul_ps (c, a), _mm256_mul_ps (s, y));
            const __m256 yn = _mm256_add_ps (_mm256_mul_ps (s, a), _mm256_mul_ps (c, y));
            _mm256_store_ps (b.x + i, xn);
            _mm256_store_ps (b.y + i, yn);
            // Kept as a multiply and an add: a fused one rounds once instead of twice.
            out = _mm256_add_ps (out, _mm256_mul_ps (yn, _mm256_load_ps (b.outGain + i)));
            con = _mm256_add_ps (con, _mm256_mul_ps (xn, g));
            if (withLow)
                low = _mm256_add_ps (low, _mm256_mul_ps (yn, _mm256_load_ps (b.lowOut + i)));
        }
        return { reduce8Avx (out), reduce8Avx (con), withLow ? reduce8Avx (low) : 0.0f };
    }
#endif

    using BankFunction = ModalBankSums (*) (float, const ModalBankData&) noexcept;
    using UpdateFunction = void (*) (const ModeUpdate&) noexcept;

    struct Kernels
    {
        BankFunction bank;
        BankFunction bankWithLow;
        UpdateFunction update;
    };

    Kernels chooseKernels() noexcept
    {
#if TAMBREL_KERNELS_AVX
        // AVX replaces only the bank; the coefficient update stays on SSE.
        if (__builtin_cpu_supports ("avx"))
            return { bankAvx<false>, bankAvx<true>, updateSse };
#endif
#if TAMBREL_KERNELS_SSE
        return { bankSse<false>, bankSse<true>, updateSse };
#else
        // One function serves both entries because bankScalar tests lowOut itself.
        return { bankScalar, bankScalar, updateScalar };
#endif
    }

    const Kernels& kernels() noexcept
    {
        // The language initialises this once, even if two threads make the first call together.
        static const Kernels chosen = chooseKernels();
        return chosen;
    }
}

ModalBankSums runModalBank (float force, const ModalBankData& bank) noexcept
{
    const auto& k = kernels();
    return bank.lowOut != nullptr ? k.bankWithLow (force, bank) : k.bank (force, bank);
}

void updateModeCoefficients (const ModeUpdate& u) noexcept
{
    kernels().update (u);
}

} // namespace tambrel
