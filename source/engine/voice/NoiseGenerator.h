#pragma once

#include <cstdint>

namespace tambrel
{

// The voices' one source of randomness: a 32-bit linear congruential generator.
// Every voice starts from fixed seeds, so a sequence of hits always sounds the same;
// the order of the draws is therefore part of the sound.
inline void advanceNoise (uint32_t& state) noexcept
{
    state = state * 1664525u + 1013904223u;
}

// Uniform in [-1, 1): the top 24 bits of the state, which a float holds exactly.
inline float nextBipolar (uint32_t& state) noexcept
{
    advanceNoise (state);
    return 2.0f * (float) (state >> 8) / 16777216.0f - 1.0f;
}

// Uniform in [0, 1).
inline float nextUnit (uint32_t& state) noexcept
{
    return nextBipolar (state) * 0.5f + 0.5f;
}

} // namespace tambrel
