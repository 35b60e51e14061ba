#pragma once

#include "engine/voice/ModeKernels.h"

// Which instruction sets the mode kernels are built for. SSE2 is part of every x86-64
// processor. The AVX and AVX-512 files need their own compile flags (set by the build for
// x86-64 with GCC or Clang); on Windows GCC cannot keep the stack 32-byte aligned for AVX
// spills, so the kernels stay on SSE there, whose 16-byte alignment the Windows ABI keeps.
#if defined(__SSE2__) || defined(_M_X64)
 #define TAMBREL_KERNELS_SSE 1
#else
 #define TAMBREL_KERNELS_SSE 0
#endif

#if TAMBREL_KERNELS_SSE && defined(__GNUC__) && defined(__x86_64__) && ! defined(_WIN32)
 #define TAMBREL_KERNELS_AVX 1
#else
 #define TAMBREL_KERNELS_AVX 0
#endif

namespace tambrel::modekernels
{

// A mode whose glided angle reaches 0.96 pi is muted rather than aliased.
constexpr float muteAngle = 3.01592898f;

using BankFunction = ModalBankKernel;
using UpdateFunction = void (*) (const ModeUpdate&) noexcept;

// The kernels of one instruction set.
struct Kernels
{
    BankFunction bank;
    BankFunction bankWithSpill;
    UpdateFunction update;
};

// Each is defined in its own file, compiled for its instruction set; call one only when the
// processor has that set (isKernelSetAvailable).
#if TAMBREL_KERNELS_SSE
Kernels sseKernels() noexcept;
#endif
#if TAMBREL_KERNELS_AVX
Kernels avxKernels() noexcept;
Kernels avx512Kernels() noexcept;
#endif

} // namespace tambrel::modekernels
