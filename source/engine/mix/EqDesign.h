#pragma once

#include "engine/dsp/Biquad.h"
#include "model/VoiceParamUnits.h"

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

// Maps the voice's normalised parameters (indexed by param::Index).
EqSettings mapEqSettings (const float* voiceParams) noexcept;

} // namespace tambrel
