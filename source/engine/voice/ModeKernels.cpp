/*
 * Runs a bank of decaying resonant modes and computes their coefficients, choosing an instruction
 * set for the processor. The plain kernels here work in groups of eight. The ordinary entry points
 * use a choice made once per load, while the ones ending in On take a named set and fall back to
 * the portable code when it is unavailable. Coefficients from the update kernel feed the bank
 * kernel, which advances each mode by one sample per call.
 */
#include "engine/voice/ModeKernels.h"

#include "engine/dsp/MathConstants.h"
#include "engine/voice/ModeKernelSets.h"
#include "engine/voice/ModeMath.h"

#include <algorithm>

// The portable kernels: plain code, the reference every instruction set's kernels must match
// bit for bit (ModeKernelsSimd.h), and the path of processors without any of them.

namespace tambrel
{

namespace
{
    using modekernels::muteAngle;

    // Sixteen partial sums: lane j of the even and of the odd groups of eight modes (two
    // chains of additions instead of one, so the sums do not wait on each other).
    ModalBankSums bankScalar (float force, const ModalBankData& b) noexcept
    {
        float out[2][8] = {}, con[2][8] = {};
        // Whole groups of eight are processed, so every array must be valid up to paddedCount
        // rounded up to a multiple of eight.
        for (int base = 0; base < b.paddedCount; base += 8)
        {
            const int g = (base / 8) & 1;
            for (int j = 0; j < 8; ++j)
            {
                const int i = base + j;
                const float xs = b.spill != nullptr ? b.x[i] + b.spillAmount * b.spill[i] : b.x[i];
                // The force enters through x, then the pair (x, y) is turned by the mode's angle
                // and shrunk by its decay, both contained in the two coefficients. Both new values
                // must be computed before either is stored.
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
            // Float addition depends on its order, so this grouping is part of the bit-exact
            // result: eight lanes fold to four, two and one.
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
            // The angle is capped at half a turn for the sine routine. Capped angles lie above
            // muteAngle, so the cap does not alter an audible mode.
            modemath::sinCosHalfTurn (std::min (theta, piF), s, c);
            const bool audible = theta < muteAngle;
            // With both coefficients zero, the next bank step also clears the mode's x and y, so
            // no old ringing returns when it becomes audible again.
            u.cosCoef[i] = audible ? r * c : 0.0f;
            u.sinCoef[i] = audible ? r * s : 0.0f;
        }
    }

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

    using modekernels::Kernels;

    // Makes no processor check of its own: callers must ask available() first. A set that was not
    // built falls through to the portable kernels.
    Kernels kernelsFor (KernelSet set) noexcept
    {
#if TAMBREL_KERNELS_AVX
        if (set == KernelSet::avx512)
            return modekernels::avx512Kernels();
        if (set == KernelSet::avx)
            return modekernels::avxKernels();
#endif
#if TAMBREL_KERNELS_SSE
        if (set == KernelSet::sse)
            return modekernels::sseKernels();
#endif
        return { bankScalar, bankScalar, updateScalar };
    }

    Kernels chooseKernels (ModeLoad load) noexcept
    {
        // Tried from widest to narrowest. A single voice skips AVX-512 even where the processor
        // has it.
        for (auto set : { KernelSet::avx512, KernelSet::avx, KernelSet::sse })
            if (available (set) && ! (set == KernelSet::avx512 && load == ModeLoad::oneVoice))
                return kernelsFor (set);
        return kernelsFor (KernelSet::portable);
    }

    const Kernels& kernels (ModeLoad load) noexcept
    {
        // Static locals are initialised once, on the first call, and later calls reuse the choice.
        static const Kernels forOneVoice = chooseKernels (ModeLoad::oneVoice);
        static const Kernels forWholeKit = chooseKernels (ModeLoad::wholeKit);
        return load == ModeLoad::oneVoice ? forOneVoice : forWholeKit;
    }
}

bool isKernelSetAvailable (KernelSet set) noexcept
{
    return available (set);
}

const char* kernelSetName (KernelSet set) noexcept
{
    switch (set)
    {
        case KernelSet::sse:    return "SSE";
        case KernelSet::avx:    return "AVX";
        case KernelSet::avx512: return "AVX512";
        case KernelSet::portable: break;
    }
    return "portable";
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

// The choice between the two kernels is made here, not per call, so withSpill must match whether
// the bank data has a spill pointer.
ModalBankKernel modalBankKernel (ModeLoad load, bool withSpill) noexcept
{
    const auto& k = kernels (load);
    return withSpill ? k.bankWithSpill : k.bank;
}

void updateModeCoefficients (const ModeUpdate& u, ModeLoad load) noexcept
{
    kernels (load).update (u);
}

} // namespace tambrel
