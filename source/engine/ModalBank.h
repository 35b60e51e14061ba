#pragma once

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define TAMBREL_MODAL_SSE 1
#endif

namespace tambrel
{

// The inner loop of the whole program: one sample of up to 96 decaying resonators, each
// a rotation of its (x, y) state by its per-sample angle, scaled by its per-sample decay.
//
// The modes run in groups of eight with one partial sum per lane, added in a fixed order
// at the end, so the vector code and the portable code give bit-identical results (no
// fused multiply-adds). count must be a multiple of eight; unused modes have zero gains
// and coefficients and stay silent.
struct ModalBankSums
{
    float out = 0.0f;     // sum of y' x out gain
    float contact = 0.0f; // sum of x' x in gain
    float low = 0.0f;     // sum of y' x lowOut (only when lowOut is given)
};

template <bool withLow>
inline ModalBankSums runModalBank (float force, int count, float* X, float* Y, const float* C, const float* S,
                                   const float* in, const float* outGain, const float* lowOut) noexcept
{
    ModalBankSums sums;
#if TAMBREL_MODAL_SSE
    const __m128 f = _mm_set1_ps (force);
    __m128 out0 = _mm_setzero_ps(), out1 = _mm_setzero_ps();
    __m128 con0 = _mm_setzero_ps(), con1 = _mm_setzero_ps();
    __m128 low0 = _mm_setzero_ps(), low1 = _mm_setzero_ps();

    auto step = [&] (int i, __m128& out, __m128& con, __m128& low)
    {
        const __m128 g = _mm_load_ps (in + i);
        const __m128 y = _mm_load_ps (Y + i);
        const __m128 c = _mm_load_ps (C + i);
        const __m128 s = _mm_load_ps (S + i);
        const __m128 a = _mm_add_ps (_mm_mul_ps (f, g), _mm_load_ps (X + i));
        const __m128 xn = _mm_sub_ps (_mm_mul_ps (c, a), _mm_mul_ps (s, y));
        const __m128 yn = _mm_add_ps (_mm_mul_ps (s, a), _mm_mul_ps (c, y));
        _mm_store_ps (X + i, xn);
        _mm_store_ps (Y + i, yn);
        out = _mm_add_ps (out, _mm_mul_ps (yn, _mm_load_ps (outGain + i)));
        con = _mm_add_ps (con, _mm_mul_ps (xn, g));
        if (withLow)
            low = _mm_add_ps (low, _mm_mul_ps (yn, _mm_load_ps (lowOut + i)));
    };

    for (int base = 0; base < count; base += 8)
    {
        step (base, out0, con0, low0);
        step (base + 4, out1, con1, low1);
    }

    auto reduce = [] (__m128 a, __m128 b)
    {
        float t[4];
        _mm_storeu_ps (t, _mm_add_ps (a, b));
        return (t[0] + t[1]) + (t[2] + t[3]);
    };
    sums.out = reduce (out0, out1);
    sums.contact = reduce (con0, con1);
    if (withLow)
        sums.low = reduce (low0, low1);
#else
    float out[8] = {}, con[8] = {}, low[8] = {};
    for (int base = 0; base < count; base += 8)
        for (int j = 0; j < 8; ++j)
        {
            const int i = base + j;
            const float a = force * in[i] + X[i];
            const float xn = C[i] * a - S[i] * Y[i];
            const float yn = S[i] * a + C[i] * Y[i];
            X[i] = xn;
            Y[i] = yn;
            out[j] += yn * outGain[i];
            con[j] += xn * in[i];
            if (withLow)
                low[j] += yn * lowOut[i];
        }
    auto reduce = [] (const float* a) { return ((a[0] + a[4]) + (a[1] + a[5])) + ((a[2] + a[6]) + (a[3] + a[7])); };
    sums.out = reduce (out);
    sums.contact = reduce (con);
    if (withLow)
        sums.low = reduce (low);
#endif
    return sums;
}

} // namespace tambrel
