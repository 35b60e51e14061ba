/*
 * Turns a sound designer's notation into model data: physical units into normalised voice
 * parameters, and strings of characters into pattern steps. A voice row goes through
 * makeFactoryVoice, which applies its tweaks by way of the unit setters, and setKitVoices then
 * copies the finished rows into a kit. For patterns, setupPattern has to come before
 * parseLaneString, because it resets what the lanes hold.
 */
#include "model/factory/FactoryTools.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
    // The setters for entries of params end here. The index is used unchecked, so callers must
    // pass 0 to param::count - 1; returning s lets calls be chained.
    VoiceSettings& store (VoiceSettings& s, int index, float value) noexcept
    {
        s.params[(size_t) index] = clampToUnit (value);
        return s;
    }
}

FactoryVoice::FactoryVoice (const char* voiceName, BodyType body, ExciterType exciter)
    : name (voiceName)
{
    settings.body = body;
    settings.exciter = exciter;
}

// The inverse mapping runs before the clamp in store, so a value out of range lands on the nearest
// end: a decay of 24 s is stored as 1, which reads back as 12 s. A level of -6 dB becomes (-6 +
// 30) / 36 = 0.667.
VoiceSettings& setPitchHz (VoiceSettings& s, float hz) noexcept { return store (s, param::pitch, pitchFromHz (hz)); }
VoiceSettings& setDecaySeconds (VoiceSettings& s, float seconds) noexcept { return store (s, param::decay, decayFromSeconds (seconds)); }
VoiceSettings& setLengthSeconds (VoiceSettings& s, float seconds) noexcept { return store (s, param::length, lengthFromSeconds (seconds)); }
VoiceSettings& setTensionSemitones (VoiceSettings& s, float st) noexcept { return store (s, param::tension, tensionFromSemitones (st)); }
VoiceSettings& setLevelDb (VoiceSettings& s, float dB) noexcept { return store (s, param::level, levelFromDb (dB)); }
VoiceSettings& setPan (VoiceSettings& s, float p) noexcept { return store (s, param::pan, panFromPosition (p)); }

VoiceSettings& setWires (VoiceSettings& s, float wires, float wireTone) noexcept
{
    store (s, param::wires, wires);
    return store (s, param::wireTone, wireTone);
}

VoiceSettings& setTone (VoiceSettings& s, float v) noexcept { return store (s, param::tone, v); }
VoiceSettings& setInharm (VoiceSettings& s, float v) noexcept { return store (s, param::inharm, v); }
VoiceSettings& setClamp (VoiceSettings& s, float v) noexcept { return store (s, param::clamp, v); }
VoiceSettings& setPosition (VoiceSettings& s, float v) noexcept { return store (s, param::position, v); }
VoiceSettings& setHardness (VoiceSettings& s, float v) noexcept { return store (s, param::hardness, v); }
VoiceSettings& setClick (VoiceSettings& s, float v) noexcept { return store (s, param::click, v); }
VoiceSettings& setDensity (VoiceSettings& s, float v) noexcept { return store (s, param::density, v); }
VoiceSettings& setCouple (VoiceSettings& s, float v) noexcept { return store (s, param::couple, v); }
VoiceSettings& setFeedback (VoiceSettings& s, float v) noexcept { return store (s, param::feedback, v); }
VoiceSettings& setDrive (VoiceSettings& s, float v) noexcept { return store (s, param::drive, v); }
VoiceSettings& setRoom (VoiceSettings& s, float v) noexcept { return store (s, param::room, v); }
VoiceSettings& setRivets (VoiceSettings& s, float v) noexcept { return store (s, param::rivets, v); }

VoiceSettings& setParam (VoiceSettings& s, int index, float value) noexcept
{
    // store does not check its index, so a bad one has to be stopped here.
    if (index < 0 || index >= param::count)
        return s;

    return store (s, index, value);
}

VoiceSettings& setChoke (VoiceSettings& s) noexcept
{
    s.choke = 1;
    return s;
}

// Chooses the unit by key. Level -6 is stored as 0.667 here, while setParam would take it as a
// normalised value and clamp it to 0. A key outside the table reaches setParam and changes
// nothing.
VoiceSettings& applyTweak (VoiceSettings& s, VoiceTweak tweak) noexcept
{
    switch (tweak.param)
    {
        case param::pitch:   return setPitchHz (s, tweak.amount);
        case param::decay:   return setDecaySeconds (s, tweak.amount);
        case param::tension: return setTensionSemitones (s, tweak.amount);
        case param::length:  return setLengthSeconds (s, tweak.amount);
        case param::level:   return setLevelDb (s, tweak.amount);
        case param::pan:     return setPan (s, tweak.amount);
        default:             return setParam (s, tweak.param, tweak.amount);
    }
}

// Tweaks run last and in order, so a later one wins, even over the pitch and decay arguments.
// Those two parameters hide the functions pitchHz and decaySeconds of VoiceParamUnits.h inside
// this body.
FactoryVoice makeFactoryVoice (const char* voiceName, BodyType body, ExciterType exciter, Choke choke,
                               float pitchHz, float decaySeconds, std::initializer_list<VoiceTweak> tweaks)
{
    FactoryVoice voice (voiceName, body, exciter);

    if (choke == Choke::group1)
        setChoke (voice.settings);

    setPitchHz (voice.settings, pitchHz);
    setDecaySeconds (voice.settings, decaySeconds);

    for (const auto& tweak : tweaks)
        applyTweak (voice.settings, tweak);

    return voice;
}

void setKitVoices (Kit& kit, const char* kitName, const FactoryVoice* voices, int count)
{
    kit.name = kitName;

    // Both limits matter: numVoices protects the kit and count protects the caller's list. A count
    // of 0 or less changes just the kit's name.
    for (int i = 0; i < numVoices && i < count; ++i)
    {
        kit.voices[(size_t) i] = voices[i].settings;
        kit.voiceNames[(size_t) i] = voices[i].name;
    }
}

Pattern& setupPattern (Song& song, int index, int length, int resolution, int beatsPerBar)
{
    // The index is not checked. The reset must precede the header fields, or it would wipe them; a
    // second call for the same index also discards lanes already written. The reference points
    // into song, so later edits through it change the song itself.
    auto& pattern = song.patterns[(size_t) index];
    resetPattern (pattern);
    pattern.length = length;
    pattern.resolution = resolution;
    pattern.beatsPerBar = beatsPerBar;
    return pattern;
}

Step stepFromCharacter (char character) noexcept
{
    Step step; // off: velocity 0, chance 100, repeats 1, no nudge, own strike

    // Case matters: 'X' is an accent and 'x' a normal hit, but 'R' is off. An unknown character
    // such as a space still takes up one step.
    switch (character)
    {
        case 'X': step.velocity = 127; break;
        case 'x': step.velocity = 96; break;
        case 'o': step.velocity = 58; break;
        case 'g': step.velocity = 36; break;
        case 'r': step.velocity = 88; step.repeats = 2; break;
        case 't': step.velocity = 80; step.repeats = 3; break;
        case 'f': step.velocity = 96; step.flam = true; break;
        case 'd': step.velocity = 96; step.dead = true; break;
        default: break;
    }

    return step;
}

void parseLaneString (Pattern& pattern, int lane, const char* steps, int laneLength)
{
    auto& laneSteps = pattern.steps[(size_t) lane];
    // The length is stored even when steps is null, and it is not compared with the string.
    pattern.laneLength[(size_t) lane] = laneLength;

    if (steps == nullptr)
        return;

    // Each character replaces the whole step, so a '.' clears an earlier hit, whereas steps past
    // the string survive. "x..x." writes steps 0 to 4 and leaves step 5 alone.
    for (int i = 0; i < maxSteps && steps[i] != '\0'; ++i)
        laneSteps[(size_t) i] = stepFromCharacter (steps[i]);
}

} // namespace tambrel
