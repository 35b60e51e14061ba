#pragma once

#include "model/Song.h"
#include "model/VoiceParamUnits.h"

#include <initializer_list>

namespace tambrel
{

// Tools shared by the builders of the factory sets. The unit setters store the
// inverses of the engine's unit mappings (model/VoiceParamUnits.h: pitchFromHz,
// decayFromSeconds and the like), so that a sound designer's Hz, seconds and dB
// come out of the engine as written. Every setter but setChoke clamps what it
// stores to [0, 1].

// A builder's template for one voice: the table defaults with a body and an exciter.
struct FactoryVoice
{
    FactoryVoice (const char* voiceName, BodyType body, ExciterType exciter);

    VoiceSettings settings;
    juce::String name;
};

VoiceSettings& setPitchHz (VoiceSettings&, float hz) noexcept;
VoiceSettings& setDecaySeconds (VoiceSettings&, float seconds) noexcept;
VoiceSettings& setLengthSeconds (VoiceSettings&, float seconds) noexcept;
VoiceSettings& setTensionSemitones (VoiceSettings&, float semitones) noexcept; // positive falls after the hit
VoiceSettings& setLevelDb (VoiceSettings&, float dB) noexcept;
VoiceSettings& setPan (VoiceSettings&, float leftToRight) noexcept;            // -1 left .. +1 right
VoiceSettings& setWires (VoiceSettings&, float wires, float wireTone) noexcept;
VoiceSettings& setTone (VoiceSettings&, float) noexcept;
VoiceSettings& setInharm (VoiceSettings&, float) noexcept;
VoiceSettings& setClamp (VoiceSettings&, float) noexcept;
VoiceSettings& setPosition (VoiceSettings&, float) noexcept;
VoiceSettings& setHardness (VoiceSettings&, float) noexcept;
VoiceSettings& setClick (VoiceSettings&, float) noexcept;
VoiceSettings& setDensity (VoiceSettings&, float) noexcept;
VoiceSettings& setCouple (VoiceSettings&, float) noexcept;
VoiceSettings& setFeedback (VoiceSettings&, float) noexcept;
VoiceSettings& setDrive (VoiceSettings&, float) noexcept;
VoiceSettings& setRoom (VoiceSettings&, float) noexcept;
VoiceSettings& setRivets (VoiceSettings&, float) noexcept;
VoiceSettings& setParam (VoiceSettings&, int index, float value) noexcept; // index 0..31; others ignored
VoiceSettings& setChoke (VoiceSettings&) noexcept;                          // choke group 1

// One "other parameter" of a voice row, in the unit of its key: tension in
// semitones, length in seconds, level in dB, pan -1..+1, every other key
// normalised. It lets a builder list a voice as its sound designer wrote it.
struct VoiceTweak
{
    int param;
    float amount;
};

VoiceSettings& applyTweak (VoiceSettings&, VoiceTweak) noexcept;

enum class Choke { none, group1 };

// The builders' voice row: construct, choke, pitch, decay, then the tweaks in order.
FactoryVoice makeFactoryVoice (const char* voiceName, BodyType body, ExciterType exciter, Choke choke,
                               float pitchHz, float decaySeconds, std::initializer_list<VoiceTweak> tweaks);

// Names the kit and fills its voices from the start of the list; at most 16
// are used, and voices past the end of a shorter list keep what they held.
void setKitVoices (Kit& kit, const char* kitName, const FactoryVoice* voices, int count);

// Resets one pattern to the defaults and gives it its header.
Pattern& setupPattern (Song& song, int index, int length, int resolution, int beatsPerBar);

// The step alphabet: X accent 127, x normal 96, o soft 58, g ghost 36,
// r 88 twice, t 80 three times, f 96 flammed, d 96 dead; anything else is off.
Step stepFromCharacter (char character) noexcept;

// Writes one lane: its own length (0 = the pattern's), then one step per
// character from step 0, at most 64. Steps past the string are untouched.
void parseLaneString (Pattern& pattern, int lane, const char* steps, int laneLength);

} // namespace tambrel
