#pragma once

namespace tambrel
{

// The two loops that carry the cost of a modal body, over structure-of-arrays mode data
// (64-byte aligned, padded with silent modes to a multiple of eight):
//
//  - the modal bank (modalBankKernel): one sample of the bank. Each mode rotates its (x, y)
//    state by its per-sample angle and scales it by its per-sample decay; the force drives
//    every mode by its strike gain.
//  - updateModeCoefficients: the rotation coefficients after a glide, clamp or damping
//    change, at most once every 16 samples.
//
// Both run on SSE, AVX or AVX-512, the best the processor has for the load (chosen once at
// start-up, see ModeLoad), or as plain code elsewhere. All paths do the same
// single-precision operations in the same order: the bank keeps sixteen partial sums (eight
// lanes, even and odd groups of eight modes) added in a fixed order at the end, and nothing
// is fused into multiply-adds, so every path gives bit-identical results on every machine.
struct ModalBankSums
{
    float out = 0.0f;     // sum of y' x outGain
    float contact = 0.0f; // sum of x' x inGain
};

struct ModalBankData
{
    float* x;
    float* y;
    const float* cosCoef;
    const float* sinCoef;
    const float* inGain;
    const float* outGain;
    const float* spill;    // null, or added to x scaled by spillAmount before the sample
    float spillAmount;
    int paddedCount;       // a multiple of 8
};

// How many modes the core renders. Where the processor has AVX-512, its 512-bit
// instructions lower the clock of the whole core while they run, so they pay only when the
// core renders many modes at once (a kit of sixteen cymbals); a core rendering one voice,
// as each of the loudness calibration's threads does, runs faster on 256-bit instructions.
enum class ModeLoad
{
    oneVoice,
    wholeKit
};

// The bank's kernel for a load, with the spill of a cymbal's high modes or without, looked
// up once before a run of samples.
using ModalBankKernel = ModalBankSums (*) (float force, const ModalBankData& bank) noexcept;
ModalBankKernel modalBankKernel (ModeLoad load, bool withSpill) noexcept;

struct ModeUpdate
{
    const float* omega;    // radians per sample, before the glide
    const float* rate;     // the exponent of the per-sample decay before the damping multiplier (<= 0)
    float* cosCoef;
    float* sinCoef;
    int count;             // a multiple of 8 (padding modes have omega and rate 0)
    float glide;
    float multiplier;      // dead stroke and choke damping
};

// cos = r cos(theta), sin = r sin(theta) with theta = glide omega and r = exp(rate multiplier);
// a mode glided to 0.96 pi or above is muted (both 0).
void updateModeCoefficients (const ModeUpdate& u, ModeLoad load) noexcept;

// The instruction sets a kernel can run on. The engine uses the best one the processor
// has for the load; the others exist so that tests can hold every path against the
// portable one.
enum class KernelSet
{
    portable,
    sse,
    avx,
    avx512
};

bool isKernelSetAvailable (KernelSet set) noexcept;
const char* kernelSetName (KernelSet set) noexcept; // "portable", "SSE", "AVX", "AVX512"
ModalBankSums runModalBankOn (KernelSet set, float force, const ModalBankData& bank) noexcept;
void updateModeCoefficientsOn (KernelSet set, const ModeUpdate& u) noexcept;

} // namespace tambrel
