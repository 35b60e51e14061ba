#pragma once

#include "engine/dsp/Biquad.h"

#include <array>

namespace tambrel
{

// Second-order designs for the channel equaliser, shared by the engine and the
// editor's equaliser curve so that what is drawn is what is heard. Each computes in
// double precision, stores float coefficients and leaves the section's states alone.
// Frequencies above 0.45 fs are pulled down to 0.45 fs, where the bilinear designs
// still behave.
void designHighPass (Biquad& section, double fs, double hz, float q) noexcept;
void designPeak (Biquad& section, double fs, double hz, double gainDb, float q) noexcept;
void designLowShelf (Biquad& section, double fs, double hz, double gainDb) noexcept;
void designHighShelf (Biquad& section, double fs, double hz, double gainDb) noexcept;

// The two stages of the fourth-order low cut.
constexpr float lowCutQ1 = 0.54f;
constexpr float lowCutQ2 = 1.31f;

// One voice's equaliser settings in units, mapped from its nine normalised
// parameters (eqOn .. eqHighGain).
struct EqSettings
{
    bool on = false;
    float cutHz = 0.0f; // 0 = no low cut
    float lowHz = 0.0f, lowDb = 0.0f;
    float midHz = 0.0f, midDb = 0.0f, midQ = 0.0f;
    float highHz = 0.0f, highDb = 0.0f;

    bool operator== (const EqSettings& o) const noexcept
    {
        return on == o.on && cutHz == o.cutHz && lowHz == o.lowHz && lowDb == o.lowDb
            && midHz == o.midHz && midDb == o.midDb && midQ == o.midQ
            && highHz == o.highHz && highDb == o.highDb;
    }
    bool operator!= (const EqSettings& o) const noexcept { return ! (*this == o); }
};

// The unit mappings, also used by the knobs' value texts. The normalised value is
// held to 0..1 first (NaN reads as 0), so a damaged setting never reaches a filter.
float eqCutHz (float x) noexcept;      // 0 below 0.01, else 20 Hz .. 400 Hz
float eqLowShelfHz (float x) noexcept; // 40 Hz .. 400 Hz
float eqGainDb (float x) noexcept;     // -15 dB .. +15 dB
float eqMidHz (float x) noexcept;      // 200 Hz .. 8 kHz
float eqMidQ (float x) noexcept;       // 0.4 .. 6
float eqHighShelfHz (float x) noexcept; // 2 kHz .. 16 kHz

// Maps the voice's normalised parameters (indexed by param::Index).
EqSettings mapEqSettings (const float* voiceParams) noexcept;

} // namespace tambrel
