#pragma once

#include <cstdint>
#include <vector>

namespace tambrel
{

// The vibration modes of the three bodies whose series come from their geometry.
// Built once per process (the first caller pays a few million cosines) and read-only
// afterwards, so every voice, including the calibration's, rings with the same modes.

struct MembraneMode
{
    int32_t order = 0;  // Bessel order n: the number of nodal diameters
    double zero = 0.0;  // a zero of J_n: the mode's frequency relative to the others
    float shape[65] {}; // J_n(zero k / 64), k = 0..64: the radial shape from centre to rim
};

struct PlateMode
{
    int32_t i = 0, j = 0; // half-waves along the plate's two sides
    float ratio = 0.0f;
};

struct CymbalMode
{
    int32_t radial = 0, circle = 0;
    float ratio = 0.0f;
};

// A small deterministic hash of two integers into 0..1, used where a body needs fixed
// irregularity (cymbal detuning, air-pocket amplitudes).
float hash01 (int32_t a, int32_t b) noexcept;

// J_n(x) by Simpson's rule over 200 intervals of the integral representation.
double besselJ (int n, double x) noexcept;

// The j-th free-free beam mode shape at x (0 = end, 0.5 = middle).
double beamShape (int j, double x) noexcept;
double beamBeta (int j) noexcept;

const std::vector<MembraneMode>& membraneModes(); // 56 entries, by zero
const std::vector<PlateMode>& plateModes();       // 72 entries, by ratio
const std::vector<CymbalMode>& cymbalModes();     // 96 entries, by ratio

// Builds all three tables now (thread-safe; a no-op after the first call).
void buildModeTables();

} // namespace tambrel
