#pragma once

#include <cstdint>

namespace tambrel
{

// One row of the voice parameter table: the key stored in set files and moves,
// the caption under the knob, and the normalised default.
struct VoiceParamInfo
{
    const char* key;
    const char* label;
    float defaultValue;
};

// Parameter indices; the row order of voiceParamTable and of VoiceSettings::params.
namespace param
{
    enum Index : int
    {
        pitch, decay, tone, inharm, tension, clamp, position, hardness,
        click, length, density, wires, wireTone, couple, feedback, drive,
        room, level, pan, vary, rivets, delaySend, plateSend, eqOn,
        eqCut, eqLowFreq, eqLowGain, eqMidFreq, eqMidGain, eqMidQ, eqHighFreq, eqHighGain,
        count
    };
}

enum BodyType : int32_t
{
    bodyMembrane, bodyBar, bodyTunedBar, bodyPlate, bodyCymbal, bodyBell,
    bodyShell, bodyBlock, bodyTube, bodyString, bodyAirPocket, bodySpringRing,
    bodyCount
};

enum ExciterType : int32_t
{
    exciterStick, exciterHand, exciterBrush, exciterBow, exciterScrape,
    exciterShaker, exciterClap, exciterPluck, exciterNoise,
    exciterCount
};

extern const VoiceParamInfo voiceParamTable[param::count];
extern const char* const bodyNames[bodyCount];
extern const char* const exciterNames[exciterCount];

// Exact, case-sensitive lookups used by the set-file reader; -1 when nothing matches.
int findParamIndex (const char* key) noexcept;
int findBodyIndex (const char* name) noexcept;
int findExciterIndex (const char* name) noexcept;

} // namespace tambrel
