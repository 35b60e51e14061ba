#pragma once

#include <cstdint>
#include <cstring>

namespace tambrel
{

// Four floats worked on side by side, through the compiler's vector extension (GCC and Clang):
// one SSE register on x86-64, plain code where a processor has no vectors. Every operation is
// the single-precision operation of each lane on its own, nothing is fused, so the results
// are the same bits on every machine and with either compiler.
typedef float Float4 __attribute__ ((vector_size (16)));

namespace float4
{
    typedef int32_t Mask __attribute__ ((vector_size (16)));

    inline Float4 load (const float* p) noexcept
    {
        Float4 v;
        std::memcpy (&v, p, sizeof v);
        return v;
    }

    inline void store (float* p, Float4 v) noexcept { std::memcpy (p, &v, sizeof v); }

    inline Float4 splat (float x) noexcept { return Float4 { x, x, x, x }; }

    // a where the mask is set, else b.
    inline Float4 select (Mask mask, Float4 a, Float4 b) noexcept
    {
        return (Float4) ((mask & (Mask) a) | (~mask & (Mask) b));
    }

    inline Float4 min (Float4 a, Float4 b) noexcept { return select (a < b, a, b); }
    inline Float4 max (Float4 a, Float4 b) noexcept { return select (a > b, a, b); }

    inline Float4 abs (Float4 a) noexcept
    {
        constexpr int32_t magnitude = 0x7fffffff;
        return (Float4) ((Mask) a & Mask { magnitude, magnitude, magnitude, magnitude });
    }

    // The magnitude of a with the sign of s.
    inline Float4 copySign (Float4 a, Float4 s) noexcept
    {
        const Mask sign = (Mask) s & (Mask) splat (-0.0f);
        return (Float4) (((Mask) abs (a)) | sign);
    }

    // ((x0 + x1) + (x2 + x3)): a fixed order, so a sum over lanes is the same everywhere.
    inline float sum (Float4 x) noexcept { return (x[0] + x[1]) + (x[2] + x[3]); }
} // namespace float4

} // namespace tambrel
