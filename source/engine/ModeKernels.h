#pragma once

namespace tambrel
{

// The two loops that carry the cost of a modal body, over structure-of-arrays mode data
// (64-byte aligned, padded with silent modes to a multiple of eight):
//
//  - runModalBank: one sample of the bank. Each mode rotates its (x, y) state by its
//    per-sample angle and scales it by its per-sample decay; the force drives every mode
//    by its strike gain.
//  - updateModeCoefficients: the rotation coefficients after a glide, clamp or damping
//    change, at most once every 16 samples.
//
// Both run on SSE, or on AVX when the processor has it (chosen once at start-up), or as
// plain code elsewhere. All paths do the same single-precision operations in the same
// order, with one partial sum per lane of eight added in a fixed order and no fused
// multiply-adds, so they give bit-identical results on every machine.
struct ModalBankSums
{
    float out = 0.0f;     // sum of y' x outGain
    float contact = 0.0f; // sum of x' x inGain
    float low = 0.0f;     // sum of y' x lowOut (only when lowOut is given)
};

struct ModalBankData
{
    float* x;
    float* y;
    const float* cosCoef;
    const float* sinCoef;
    const float* inGain;
    const float* outGain;
    const float* lowOut;   // may be null: no low sum
    int paddedCount;       // a multiple of 8
};

ModalBankSums runModalBank (float force, const ModalBankData& bank) noexcept;

struct ModeUpdate
{
    const float* omega;    // radians per sample, before the glide
    const float* decay;    // ln 1000 / T60 in samples
    float* cosCoef;
    float* sinCoef;
    int count;
    float glide;
    float reference;       // the pitch mode's omega
    float clampDamping;    // 30 clamp^2
    float multiplier;      // dead stroke and choke damping
};

// cos = r cos(theta), sin = r sin(theta) with theta = glide omega and
// r = exp(-(clampDamping / ((omega / reference - 1) 0.5 + 1) + 1) decay multiplier);
// a mode glided to 0.96 pi or above is muted (both 0).
void updateModeCoefficients (const ModeUpdate& u) noexcept;

} // namespace tambrel
