// The mode kernels on every instruction set the processor has: one sample of a 96-mode bank
// (with and without the cymbal's spill) and one coefficient update of 96 modes. A set earns
// its place when it is clearly faster than the next narrower one.

#include "engine/voice/ModeKernels.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace tambrel;

namespace
{
    constexpr int modes = 96;

    struct alignas (64) Bank
    {
        float x[modes], y[modes], c[modes], s[modes], in[modes], out[modes], spill[modes], omega[modes], rate[modes];

        Bank()
        {
            for (int i = 0; i < modes; ++i)
            {
                const float angle = 0.02f + 0.03f * (float) i;
                c[i] = 0.9999f * std::cos (angle);
                s[i] = 0.9999f * std::sin (angle);
                x[i] = y[i] = 0.0f;
                in[i] = 1.0f / (float) (i + 1);
                out[i] = 0.5f;
                spill[i] = 0.01f;
                omega[i] = angle;
                rate[i] = -0.0001f * (float) (i + 1);
            }
        }
    };

    constexpr KernelSet sets[] = { KernelSet::portable, KernelSet::sse, KernelSet::avx, KernelSet::avx512 };

    KernelSet setOf (const benchmark::State& state) { return sets[state.range (0)]; }

    bool skipIfMissing (benchmark::State& state)
    {
        if (isKernelSetAvailable (setOf (state)))
            return false;
        state.SkipWithError ("this processor has no kernels of this instruction set");
        return true;
    }

    void modalBank (benchmark::State& state, bool withSpill)
    {
        if (skipIfMissing (state))
            return;
        state.SetLabel (kernelSetName (setOf (state)));
        Bank b;
        const ModalBankData data { b.x, b.y, b.c, b.s, b.in, b.out, withSpill ? b.spill : nullptr, 0.001f, modes };
        // A steady push keeps the modes ringing well above the subnormal range.
        for (auto _ : state)
            benchmark::DoNotOptimize (runModalBankOn (setOf (state), 0.001f, data));
    }

    void BM_ModalBank96 (benchmark::State& state) { modalBank (state, false); }
    void BM_ModalBank96Spill (benchmark::State& state) { modalBank (state, true); }

    void BM_ModeUpdate96 (benchmark::State& state)
    {
        if (skipIfMissing (state))
            return;
        state.SetLabel (kernelSetName (setOf (state)));
        Bank b;
        float glide = 1.0f;
        for (auto _ : state)
        {
            updateModeCoefficientsOn (setOf (state), { b.omega, b.rate, b.c, b.s, modes, glide, 1.0f });
            benchmark::ClobberMemory();
            glide = glide > 1.5f ? 1.0f : glide + 0.001f;
        }
    }
}

BENCHMARK (BM_ModalBank96)->DenseRange (0, 3);
BENCHMARK (BM_ModalBank96Spill)->DenseRange (0, 3);
BENCHMARK (BM_ModeUpdate96)->DenseRange (0, 3);
