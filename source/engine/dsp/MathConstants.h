#pragma once

namespace tambrel
{

// The circle constants the engine's filter and oscillator designs share.
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
constexpr float piF = (float) pi;
constexpr float twoPiF = (float) twoPi;

} // namespace tambrel
