#pragma once

#include "model/Song.h"

namespace tambrel
{

// What a voice parameter's normalised value 0..1 means in the physical world, in one place:
// the engine turns values into Hz, seconds and dB here, the factory tools turn a sound
// designer's Hz, seconds and dB back into values here, and the value texts show the same
// numbers. Each mapping keeps the precision the sound was tuned with (the engine's body
// design in double precision, the channel strip and the equaliser in single precision), so
// the sound does not move by a bit. Where an argument is said to be held to 0..1, NaN reads
// as 0.

// A normalised value held to 0..1; NaN reads as 0.
float clampToUnit (float v) noexcept;

enum class ParamUnit
{
    percent,    // shown as 0..100 %
    hertz,
    seconds,
    stretch,    // a factor on the overtone series
    semitones,  // a pitch bend, positive falling after the hit
    decibels,
    pan,        // -1 left .. +1 right
    onOff,
    q           // a band's quality factor
};

// ---- to physical values ----
double pitchHz (float v) noexcept;          // 20 x 500^v Hz, v held to 0..1
double decaySeconds (float v) noexcept;     // 0.02 x 600^v s to -60 dB, v held to 0..1
double lengthSeconds (float v) noexcept;    // 0.005 x 400^v s, v held to 0..1
double inharmStretch (float v) noexcept;    // 2^(2v - 1); 1 is the body's natural series
float tensionBend (float v) noexcept;       // 2v - 1: the glide's exponent per unit of hit energy
float tensionSemitones (float v) noexcept;  // the bend after a full hit, 12 (2v - 1)
float levelDb (float v) noexcept;           // 36v - 30 dB (also the returns of the send effects)
float panPosition (float v) noexcept;       // 2v - 1
bool eqIsOn (float v) noexcept;             // on from 0.5
float eqCutHz (float v) noexcept;           // 0 (off) below 0.01, else 20 x 20^v Hz
float eqLowShelfHz (float v) noexcept;      // 40 x 10^v Hz
float eqGainDb (float v) noexcept;          // 30 (v - 0.5) dB
float eqMidHz (float v) noexcept;           // 200 x 40^v Hz
float eqMidQ (float v) noexcept;            // 0.4 x 15^v
float eqHighShelfHz (float v) noexcept;     // 2000 x 8^v Hz

// ---- back to normalised values, in single precision in the order written, clamped to 0..1 ----
float pitchFromHz (float hz) noexcept;
float decayFromSeconds (float seconds) noexcept;
float lengthFromSeconds (float seconds) noexcept;
float tensionFromSemitones (float semitones) noexcept;
float levelFromDb (float dB) noexcept;
float panFromPosition (float leftToRight) noexcept;

// One row per voice parameter, in the order of voiceParamTable.
struct VoiceParamUnitInfo
{
    ParamUnit unit;
    // The parameter is part of the sound model: changing it changes the body or the exciter,
    // so the voice's loudness must be measured again and a sounding voice redesigned. The
    // others (drive, sends, level, pan, equaliser) act after the calibrated voice.
    bool shapesModel;
    // The physical value in the unit (the percent rows give the value itself, 0..1).
    double (*toUnit) (float v) noexcept;
};

extern const VoiceParamUnitInfo voiceParamUnits[param::count];

// The physical value of parameter index at v; v itself for an index outside 0..31.
double paramToUnit (int index, float v) noexcept;

// Whether two settings of a voice differ in body, exciter or a parameter that shapes the
// model (a NaN on either side counts as a difference).
bool soundModelDiffers (const VoiceSettings& a, const VoiceSettings& b) noexcept;

} // namespace tambrel
