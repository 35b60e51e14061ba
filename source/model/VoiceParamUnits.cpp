/*
 * Converts voice parameters, stored as positions from 0 to 1, to the units they stand for, and
 * some of them back again. Frequencies, times and Q run along exponential curves, while levels,
 * gains, pan and tension run along straight lines. A table indexed by parameter number ties each
 * one to its unit, its conversion and a flag that says whether it shapes the sound model;
 * paramToUnit reads the conversion and soundModelDiffers reads the flag.
 */
#include "model/VoiceParamUnits.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

float clampToUnit (float v) noexcept
{
    // NaN fails the comparison and comes out as 0, so it never reaches the curves that clamp
    // through here.
    return v > 0.0f ? std::min (v, 1.0f) : 0.0f;
}

namespace
{
    // The exponential spans: low x ratio^v. The logarithms of the ratios are single-precision
    // constants, so the values the factory tools store do not depend on the maths library.
    struct ExpSpan
    {
        double low;
        double ratio;
        // Must stay the natural logarithm of ratio: at() uses one and position() the other, and
        // they are inverses only while the two agree.
        float lnRatio;

        // Equal steps of v multiply the result by equal factors: on the pitch span, v = 0.5 gives
        // 20 x sqrt(500), about 447 Hz, not the midpoint of the range.
        double at (float v) const noexcept { return low * std::pow (ratio, (double) clampToUnit (v)); }
        // A physical value of 0 gives minus infinity and a negative one NaN; the clamp turns both
        // into position 0.
        float position (float physical) const noexcept { return clampToUnit (std::log (physical / (float) low) / lnRatio); }
    };

    constexpr ExpSpan pitchSpan { 20.0, 500.0, 6.214608f };   // 20 Hz .. 10 kHz
    constexpr ExpSpan decaySpan { 0.02, 600.0, 6.3969297f };  // 0.02 s .. 12 s
    constexpr ExpSpan lengthSpan { 0.005, 400.0, 5.9914646f }; // 0.005 s .. 2 s

    // The equaliser's spans, computed in single precision like the rest of the strip.
    float expSpanF (float low, float ratio, float v) noexcept { return low * std::pow (ratio, clampToUnit (v)); }

    constexpr float levelSpanDb = 36.0f;
    // The 0 dB position follows from floor and span: 30 / 36 = 0.8333333. Changing either constant
    // shifts the level that stored positions stand for.
    constexpr float levelFloorDb = -30.0f; // 0.8333333 is 0 dB, 1 is +6 dB
    constexpr float tensionSpanSemitones = 12.0f;

    double identity (float v) noexcept { return v; }
}

double pitchHz (float v) noexcept { return pitchSpan.at (v); }
double decaySeconds (float v) noexcept { return decaySpan.at (v); }
double lengthSeconds (float v) noexcept { return lengthSpan.at (v); }
// Symmetric around the middle: 0 gives a factor of 0.5, 0.5 gives 1 and 1 gives 2. The input is
// not clamped here.
double inharmStretch (float v) noexcept { return std::pow (2.0, 2.0 * v - 1.0); }
float tensionBend (float v) noexcept { return 2.0f * v - 1.0f; }
float tensionSemitones (float v) noexcept { return tensionSpanSemitones * tensionBend (v); }
float levelDb (float v) noexcept { return levelSpanDb * v + levelFloorDb; }
float panPosition (float v) noexcept { return 2.0f * v - 1.0f; }
bool eqIsOn (float v) noexcept { return clampToUnit (v) >= 0.5f; }

float eqCutHz (float v) noexcept
{
    v = clampToUnit (v);
    // The bottom hundredth of the range returns 0 instead of a frequency; from there the curve
    // starts just above 20 Hz and reaches 400 Hz at 1.
    return v < 0.01f ? 0.0f : expSpanF (20.0f, 20.0f, v);
}

float eqLowShelfHz (float v) noexcept { return expSpanF (40.0f, 10.0f, v); }
// The middle position is flat and the ends are -15 and +15 dB; 0.75 gives +7.5 dB.
float eqGainDb (float v) noexcept { return (clampToUnit (v) - 0.5f) * 30.0f; }
float eqMidHz (float v) noexcept { return expSpanF (200.0f, 40.0f, v); }
float eqMidQ (float v) noexcept { return expSpanF (0.4f, 15.0f, v); }
float eqHighShelfHz (float v) noexcept { return expSpanF (2000.0f, 8.0f, v); }

// The inverses clamp their result, so a physical value outside the range lands on the nearer end.
float pitchFromHz (float hz) noexcept { return pitchSpan.position (hz); }
float decayFromSeconds (float seconds) noexcept { return decaySpan.position (seconds); }
float lengthFromSeconds (float seconds) noexcept { return lengthSpan.position (seconds); }
// Undoes tensionSemitones: +6 semitones gives (0.5 + 1) x 0.5 = 0.75, and no bend sits at 0.5.
float tensionFromSemitones (float st) noexcept { return clampToUnit ((st / tensionSpanSemitones + 1.0f) * 0.5f); }
float levelFromDb (float dB) noexcept { return clampToUnit ((dB - levelFloorDb) / levelSpanDb); }
float panFromPosition (float p) noexcept { return clampToUnit ((p + 1.0f) * 0.5f); }

// Rows are looked up by parameter index, so their order must match the parameter numbering. The
// lambdas widen conversions that return float to the double result the other rows give. The second
// column is false for drive, the sends, level, pan and the equaliser, whose changes
// soundModelDiffers ignores.
const VoiceParamUnitInfo voiceParamUnits[param::count] = {
    /* pitch      */ { ParamUnit::hertz,     true,  pitchHz },
    /* decay      */ { ParamUnit::seconds,   true,  decaySeconds },
    /* tone       */ { ParamUnit::percent,   true,  identity },
    /* inharm     */ { ParamUnit::stretch,   true,  inharmStretch },
    /* tension    */ { ParamUnit::semitones, true,  [] (float v) noexcept -> double { return tensionSemitones (v); } },
    /* clamp      */ { ParamUnit::percent,   true,  identity },
    /* position   */ { ParamUnit::percent,   true,  identity },
    /* hardness   */ { ParamUnit::percent,   true,  identity },
    /* click      */ { ParamUnit::percent,   true,  identity },
    /* length     */ { ParamUnit::seconds,   true,  lengthSeconds },
    /* density    */ { ParamUnit::percent,   true,  identity },
    /* wires      */ { ParamUnit::percent,   true,  identity },
    /* wireTone   */ { ParamUnit::percent,   true,  identity },
    /* couple     */ { ParamUnit::percent,   true,  identity },
    /* feedback   */ { ParamUnit::percent,   true,  identity },
    /* drive      */ { ParamUnit::percent,   false, identity },
    /* room       */ { ParamUnit::percent,   false, identity },
    /* level      */ { ParamUnit::decibels,  false, [] (float v) noexcept -> double { return levelDb (v); } },
    /* pan        */ { ParamUnit::pan,       false, [] (float v) noexcept -> double { return panPosition (v); } },
    /* vary       */ { ParamUnit::percent,   true,  identity },
    /* rivets     */ { ParamUnit::percent,   true,  identity },
    /* delaySend  */ { ParamUnit::percent,   false, identity },
    /* plateSend  */ { ParamUnit::percent,   false, identity },
    /* eqOn       */ { ParamUnit::onOff,     false, [] (float v) noexcept -> double { return eqIsOn (v) ? 1.0 : 0.0; } },
    /* eqCut      */ { ParamUnit::hertz,     false, [] (float v) noexcept -> double { return eqCutHz (v); } },
    /* eqLowFreq  */ { ParamUnit::hertz,     false, [] (float v) noexcept -> double { return eqLowShelfHz (v); } },
    /* eqLowGain  */ { ParamUnit::decibels,  false, [] (float v) noexcept -> double { return eqGainDb (v); } },
    /* eqMidFreq  */ { ParamUnit::hertz,     false, [] (float v) noexcept -> double { return eqMidHz (v); } },
    /* eqMidGain  */ { ParamUnit::decibels,  false, [] (float v) noexcept -> double { return eqGainDb (v); } },
    /* eqMidQ     */ { ParamUnit::q,         false, [] (float v) noexcept -> double { return eqMidQ (v); } },
    /* eqHighFreq */ { ParamUnit::hertz,     false, [] (float v) noexcept -> double { return eqHighShelfHz (v); } },
    /* eqHighGain */ { ParamUnit::decibels,  false, [] (float v) noexcept -> double { return eqGainDb (v); } },
};

double paramToUnit (int index, float v) noexcept
{
    // An index outside the table returns the stored value unconverted.
    return index >= 0 && index < param::count ? voiceParamUnits[index].toUnit (v) : (double) v;
}

// The choke group and the calibration gains are not compared, so settings that differ only there
// count as the same model.
bool soundModelDiffers (const VoiceSettings& a, const VoiceSettings& b) noexcept
{
    if (a.body != b.body || a.exciter != b.exciter)
        return true;

    for (int p = 0; p < param::count; ++p)
        // != is true for NaN on either side, which must count as a change.
        if (voiceParamUnits[p].shapesModel && ! (a.params[(size_t) p] == b.params[(size_t) p]))
            return true;

    return false;
}

} // namespace tambrel
